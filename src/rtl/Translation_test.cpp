#include "rtl/Translation.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

TEST(Translation, FormatTextPutsEachArgumentAtItsOrdinal) {
    const struct {
        String Pattern;
        String Expected;
    } Cases[] = {
        {u"設定１(%1$s)", u"設定１(first)"},
        {u"%2$s before %1$s", u"second before first"},
        {u"%1$s and %1$s", u"first and first"},
        // A placeholder without its argument, a "%" that starts none and "%%" stay readable.
        {u"%3$s", u"%3$s"},
        {u"100% %s %1$d %%1$s", u"100% %s %1$d %1$s"},
        {u"ends with %", u"ends with %"},
        {u"ends with %1$", u"ends with %1$"},
        // Arguments are inserted, never read as patterns in their turn.
        {u"\"%1$s\": %2$s", u"\"first\": second"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Pattern));
        EXPECT_EQ(FormatText(C.Pattern, {u"first", u"second"}), C.Expected);
    }
    EXPECT_EQ(FormatText(u"\"%1$s\": %2$s", {u"%2$s", u"x"}), u"\"%2$s\": x");
    EXPECT_EQ(FormatText(u"設定１(%1$s)", {u"7"}), u"設定１(7)");
}

} // namespace
} // namespace rtl

#include "rtl/BoolText.h"

#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

TEST(BoolText, Reading) {
    const struct {
        String Text;
        bool Value;
    } Cases[] = {
        {u"-1", true},   {u"0", false},     {u"1", true},      {u"2.5", true},
        {u"0.0", false}, {u"1E3", true},    {u"TRUE", true},   {u"true", true},
        {u"tRuE", true}, {u"False", false}, {u"FALSE", false}, {u" 0 ", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        EXPECT_EQ(StrToBool(C.Text, TFormatSettings()), C.Value);
    }
    EXPECT_EQ(BoolToStr(true), u"-1");
    EXPECT_EQ(BoolToStr(false), u"0");
}

TEST(BoolText, RefusedTextsRaiseTheBooleanError) {
    const TFormatSettings Dot;
    TFormatSettings Comma;
    Comma.DecimalSeparator = u',';
    const struct {
        String Text;
        const TFormatSettings& Settings;
    } Cases[] = {
        {u"yes", Dot}, {u"", Dot},    {u" true", Dot}, {u"T", Dot},    {u"2.5", Comma},
        {u"0x1", Dot}, {u"nan", Dot}, {u"inf", Dot},   {u"-INF", Dot}, // only StrToFloat takes those
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        try {
            StrToBool(C.Text, C.Settings);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), u"'" + C.Text + u"' は正しい論理型ではありません");
        }
    }
}

} // namespace
} // namespace rtl

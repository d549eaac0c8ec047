#include "ui/win32/CommandLine.h"

#include <gtest/gtest.h>

namespace ui::win32 {
namespace {

TEST(SplitCommandLine, WordsByTheProgramsRules) {
    const struct {
        const char16_t* Line;
        std::vector<rtl::String> Words;
    } Cases[] = {
        {u"", {}},
        {u"   \t ", {}},
        {u"Tavelko.exe", {u"Tavelko.exe"}},
        {u"Tavelko.exe /T", {u"Tavelko.exe", u"/T"}},
        {u"\"C:\\Program Files\\Tavelko.exe\" /T", {u"C:\\Program Files\\Tavelko.exe", u"/T"}},
        // Every character up to the blank separates, not just blanks and tabs.
        {u"a\x01/T\x1F"
         u"b\r\nc",
         {u"a", u"/T", u"b", u"c"}},
        // A quoted stretch is part of its word, without its quotes; blanks inside it stay.
        {u"a \"/T\"", {u"a", u"/T"}},
        {u"a \"/T \"", {u"a", u"/T "}},
        {u"a x\"y z\"w", {u"a", u"xy zw"}},
        {u"a \"\" b", {u"a", u"", u"b"}},
        {u"a \"open to the end", {u"a", u"open to the end"}},
        // Backslashes are ordinary characters, also before a quote.
        {u"a \\\"/T\\\"", {u"a", u"\\/T\\"}},
        // Characters beyond ASCII are kept as they are.
        {u"a \uFF0F\uFF34 \u8A2D\u5B9A", {u"a", u"\uFF0F\uFF34", u"\u8A2D\u5B9A"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(Case.Line));
        EXPECT_EQ(SplitCommandLine(Case.Line), Case.Words);
    }
}

} // namespace
} // namespace ui::win32

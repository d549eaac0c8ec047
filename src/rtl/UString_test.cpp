#include "rtl/UString.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

TEST(UString, Utf8RoundTrip) {
    const struct {
        std::string Utf8;
        String Utf16;
    } Cases[] = {
        {"", u""},
        {"Tavelko", u"Tavelko"},
        {"設定１(7)", u"設定１(7)"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Utf8);
        EXPECT_EQ(Utf8ToString(C.Utf8), C.Utf16);
        EXPECT_EQ(StringToUtf8(C.Utf16), C.Utf8);
    }
}

TEST(UString, MalformedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToString("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Utf8ToString("\xC3(b"), u"\uFFFD(b");
    EXPECT_EQ(Utf8ToString("\xC0\xAF"), u"\uFFFD");     // overlong "/"
    EXPECT_EQ(Utf8ToString("\xED\xA0\x80"), u"\uFFFD"); // encoded surrogate
    EXPECT_EQ(StringToUtf8(String(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(UString, IntToStr) {
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(IntToStr(-2), u"-2");
    EXPECT_EQ(IntToStr(35), u"35");
    EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
}

TEST(UString, ExtractQuotedReadsToTheClosingQuote) {
    struct TCase {
        const char16_t* Text;
        const char16_t* Out;
        std::size_t At;
        bool Closed;
    };
    const TCase Cases[] = {
        {u"\"ab\"c", u"ab", 4, true}, {u"\"a\"\"b\",", u"a\"b", 6, true}, {u"\"\"", u"", 2, true},
        {u"\"abc", u"abc", 4, false}, {u"\"a\"\"", u"a\"", 4, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        std::size_t At = 0;
        String Out;
        EXPECT_EQ(ExtractQuoted(C.Text, At, u'"', Out), C.Closed);
        EXPECT_EQ(Out, C.Out);
        EXPECT_EQ(At, C.At);
    }
}

} // namespace
} // namespace rtl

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

// Names on POSIX systems are bytes: a home folder written in Latin-1 or Shift_JIS must reach the system
// again as the same bytes.
TEST(UString, PathBytesSurviveTheTripThroughUtf16) {
    const struct {
        std::string Bytes;
        String Utf16;
    } Cases[] = {
        {"/home/tavelko", u"/home/tavelko"},
        {"/home/\xC3\xA8ve", u"/home/\u00E8ve"}, // well-formed UTF-8 as ever
        {"/home/\xE8ve", u"/home/\xDCE8ve"},     // Latin-1 e grave
        {"/\x83\x65\x83\x58", u"/\xDC83"
                              u"e\xDC83"
                              u"X"},             // Shift_JIS
        {"\xC3", u"\xDCC3"},                     // cut short
        {"\xC0\xAF", u"\xDCC0\xDCAF"},           // overlong "/"
        {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"}, // an encoded escape is no escape
        {"\xF0\x9F\x98\x80\xFF", u"\U0001F600\xDCFF"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Bytes));
        EXPECT_EQ(PathBytesToString(C.Bytes), C.Utf16);
        EXPECT_EQ(StringToPathBytes(C.Utf16), C.Bytes);
    }
    // Every byte value, after every byte value.
    for (int A = 1; A < 256; ++A) {
        for (int B = 1; B < 256; B += 7) {
            const std::string Bytes{static_cast<char>(A), static_cast<char>(B), 'x'};
            ASSERT_EQ(StringToPathBytes(PathBytesToString(Bytes)), Bytes) << A << " " << B;
        }
    }
    // A lone surrogate that stands for no byte has no byte form: it goes out as U+FFFD, as in UTF-8.
    EXPECT_EQ(StringToPathBytes(String(1, char16_t(0xDC20))), "\xEF\xBF\xBD");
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

/*
 * Checks the conversion between Currency and text in both directions, with amounts given as raw
 * counts of ten-thousandths: 125000 is 12.5. Writing and reading share one table, while rounding
 * and failure have tables of their own. Results are compared exactly, without tolerance, since a
 * detour through a double would lose digits near the ends of the range.
 */
#include "rtl/CurrencyText.h"

#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

TEST(CurrencyText, Writing) {
    const struct {
        std::int64_t Count;
        String Text;
    } Cases[] = {
        {0, u"0"},
        {30000, u"3"},
        {125000, u"12.5"},
        {-1, u"-0.0001"},
        {12345, u"1.2345"},
        {-10, u"-0.001"},
        {INT64_MAX, u"922337203685477.5807"},
        {INT64_MIN, u"-922337203685477.5808"},
        {10000000000000000, u"1000000000000"}, // never exponent notation
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        EXPECT_EQ(CurrToStr(Currency{C.Count}, TFormatSettings()), C.Text);
        EXPECT_EQ(StrToCurr(C.Text, TFormatSettings()), Currency{C.Count});
    }
    TFormatSettings Comma;
    Comma.DecimalSeparator = u',';
    EXPECT_EQ(CurrToStr(Currency{125000}, Comma), u"12,5");
    EXPECT_EQ(StrToCurr(u"12,5", Comma), Currency{125000});
}

TEST(CurrencyText, ReadingIsExactDecimal) {
    const struct {
        String Text;
        std::int64_t Count;
    } Cases[] = {
        {u"0.1", 1000}, // no binary fraction creeps in
        {u"1.005", 10050},
        {u"92233720368547.75807", 922337203685477581}, // more digits than a double holds
        {u" 1E3 ", 10000000},
        {u"1.5e-3", 15},
        {u"0.00005", 0}, // half rounds to even
        {u"0.00015", 2},
        {u"0.000151", 2},
        {u"-0.00025", -2},
        {u"0.000250001", 3},
        {u"0.00004999", 0},
        {u"1e-99999", 0},
        {u"0e99999", 0},
        {u"-0", 0},
        {u"922337203685477.58074", INT64_MAX},
        {u"-922337203685477.5808", INT64_MIN},
    };
    // With counts as the unit, 0.00015 is 1.5 and goes to the even 2, 0.00005 is 0.5 and goes to
    // 0, but 0.000250001 lies past the tie and goes up to 3.
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        EXPECT_EQ(StrToCurr(C.Text, TFormatSettings()).Value, C.Count);
    }
}

// Rounding comes before the range check: 922337203685477.58075 is a tie that goes to the even 5808
// and so out of range.
TEST(CurrencyText, OverflowAndBadTextRaiseTheConversionError) {
    const String Cases[] = {u"922337203685477.5808",
                            u"-922337203685477.5809",
                            u"922337203685477.58075",
                            u"1E15",
                            u"1e99999",
                            u"NAN",
                            u"INF",
                            u"",
                            u"1.2.3",
                            u"12,5"};
    for (const auto& Text : Cases) {
        SCOPED_TRACE(StringToUtf8(Text));
        try {
            StrToCurr(Text, TFormatSettings());
            // Without this a call that wrongly succeeds would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), u"'" + Text + u"' は浮動小数点数ではありません");
        }
    }
}

} // namespace
} // namespace rtl

/*
 * Checks date-time values first and their texts afterwards. The first two tests pin the encoding
 * and decoding functions to literal day numbers, limits and rounding; the text tests then rely on
 * At, which builds its values with those same functions. A failure in the early tests may
 * therefore bring down the later ones. Three settings builders start from the defaults and change
 * only what their format needs.
 */
#include "rtl/DateTimeText.h"

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rtl {
namespace {

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. A refused part is reported and counts as 0.
TDateTime At(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int Ms = 0) {
    TDateTime Date = 0, Time = 0;
    EXPECT_TRUE(TryEncodeDate(Y, M, D, Date));
    EXPECT_TRUE(TryEncodeTime(H, N, S, Ms, Time));
    return ComposeDateTime(Date, Time);
}

TEST(DateTime, CalendarAndClock) {
    const struct {
        int Y, M, D, H, N, S, Ms;
        TDateTime Value;
        int DayOfWeek;
    } Cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0, 6},      {1899, 12, 30, 12, 0, 0, 0, 0.5, 6},
        {1899, 12, 29, 6, 0, 0, 0, -1.25, 5}, // before the epoch the time still counts forward
        {1899, 12, 31, 0, 0, 0, 0, 1, 0},      {1900, 1, 1, 18, 0, 0, 0, 2.75, 1},
        {2000, 2, 29, 0, 0, 0, 0, 36585, 2},   {1600, 3, 1, 0, 0, 0, 0, -109511, 3},
        {1582, 10, 4, 0, 0, 0, 0, -115869, 1}, // proleptic: no calendar switch
        {100, 1, 1, 0, 0, 0, 0, -657434, 5},   {9999, 12, 31, 0, 0, 0, 0, 2958465, 5},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        // Exact comparison is sound here because the times used, such as 6:00 as 0.25 and 18:00 as
        // 0.75, are exact in binary.
        EXPECT_EQ(At(C.Y, C.M, C.D, C.H, C.N, C.S, C.Ms), C.Value);
        TDateTimeParts P;
        ASSERT_TRUE(TryDecodeDateTime(C.Value, P));
        // Comparing all parts as one array checks them together, the day of the week included.
        EXPECT_EQ((std::array{P.Year, P.Month, P.Day, P.Hour, P.Minute, P.Second, P.MSec, P.DayOfWeek}),
                  (std::array{C.Y, C.M, C.D, C.H, C.N, C.S, C.Ms, C.DayOfWeek}));
    }
    // The day part is cut towards zero, so -1.25 belongs to day -1 and not to -2.
    EXPECT_EQ(DateOf(-1.25), -1);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
}

TEST(DateTime, LimitsAndRounding) {
    TDateTime V = 0;
    // 1900 is divisible by 100 but not by 400 and so has no 29 February; 99 and 10000 lie just
    // outside the permitted years.
    for (const auto& [Y, M, D] :
         {std::array{1900, 2, 29}, std::array{2001, 2, 29}, std::array{2024, 13, 1}, std::array{2024, 4, 31},
          std::array{99, 12, 31}, std::array{10000, 1, 1}, std::array{2024, 0, 1}, std::array{2024, 1, 0}}) {
        SCOPED_TRACE(Y * 10000 + M * 100 + D);
        EXPECT_FALSE(TryEncodeDate(Y, M, D, V));
    }
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, V));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, V));

    TDateTimeParts P;
    // 2958466 and -657435 are the whole numbers right after the last day and right before the
    // first. NaN is refused because every comparison with it is false.
    for (const double Bad : {std::nan(""), HUGE_VAL, 2958466.0, -657435.0, 1e300}) {
        SCOPED_TRACE(Bad);
        EXPECT_FALSE(TryDecodeDateTime(Bad, P));
    }
    // A value a hair short of midnight rounds to the next day rather than showing 24:00.
    ASSERT_TRUE(TryDecodeDateTime(0.9999999999999, P));
    // The time rounds up to a full 86400000 milliseconds, which carries into 31 December at 0:00.
    EXPECT_EQ((std::array{P.Day, P.Hour, P.MSec}), (std::array{31, 0, 0}));
    ASSERT_TRUE(TryDecodeDateTime(-1.9999999999999, P));
    // The day part is -1, which is 29 December. The carry must go forward to the 30th, although
    // the value itself is negative.
    EXPECT_EQ((std::array{P.Month, P.Day, P.Hour}), (std::array{12, 30, 0}));
    // On the last day the clock stops just before the end of the range.
    ASSERT_TRUE(TryDecodeDateTime(2958465.999999999, P));
    // The value is less than a tenth of a millisecond short of midnight, so rounding would carry
    // into the year 10000.
    EXPECT_EQ((std::array{P.Year, P.Hour, P.Minute, P.Second, P.MSec}), (std::array{9999, 23, 59, 59, 999}));
}

TFormatSettings German() {
    TFormatSettings S;
    S.DecimalSeparator = u',';
    S.DateSeparator = u'.';
    // The slash stands for the settings' separator, so this pattern writes 09.03.2024.
    S.ShortDateFormat = u"dd/mm/yyyy";
    S.LongTimeFormat = u"hh:nn:ss";
    return S;
}

TFormatSettings Japanese() {
    TFormatSettings S;
    // The quoted signs are literal text, so the date separator plays no part in this format.
    S.ShortDateFormat = u"yyyy\"年\"mm\"月\"dd\"日\"";
    S.LongTimeFormat = u"hh\"時\"nn\"分\"ss\"秒\"";
    S.TimeAMString = u"午前";
    S.TimePMString = u"午後";
    return S;
}

// The only one of the three with a two-digit year and a 12-hour clock, so reading it back depends
// on the window for short years.
TFormatSettings American() {
    TFormatSettings S;
    S.DateSeparator = u'/';
    S.ShortDateFormat = u"mm/dd/yy";
    S.LongTimeFormat = u"hh:nn:ss tt";
    return S;
}

TEST(DateTimeText, Patterns) {
    // Single-digit month, day, minute and second and a two-digit millisecond make padding visible.
    // Morning falls in the hour after midnight, which a 12-hour clock must show as 12.
    const TDateTime Evening = At(2024, 3, 9, 21, 5, 7, 42);
    const TDateTime Morning = At(2007, 11, 30, 0, 4, 0);
    const struct {
        String Pattern;
        TDateTime Value;
        String Text;
    } Cases[] = {
        {u"yyyy/mm/dd", Evening, u"2024-03-09"},
        {u"d/m/yy", Evening, u"9-3-24"},
        {u"ddd dddd mmm mmmm", Evening, u"Sat Saturday Mar March"},
        {u"hh:nn:ss.zzz", Evening, u"21:05:07.042"},
        {u"h:n:s.z", Evening, u"21:5:7.42"},
        {u"h:mm", Evening, u"21:05"}, // m after an hour is minutes
        {u"h:mm:ss tt", Evening, u"9:05:07 PM"},
        {u"hh AMPM", Morning, u"12 AM"},
        {u"hh am/pm", Evening, u"09 pm"},
        {u"h A/P", Morning, u"12 A"},
        {u"h t", Evening, u"9 P"},
        {u"YYYY-MM-DD HH:NN", Evening, u"2024-03-09 21:05"},
        {u"yyyy\"年\"m\"月\"d\"日\"", Morning, u"2007年11月30日"},
        {u"'d/m' d", Evening, u"d/m 9"},
        {u"yyyy\"/", Evening, u"2024/"}, // an unclosed quote runs to the end
        {u"yyyy/mm/dd", -1.25, u"1899-12-29"},
        {u"yyyy/mm/dd", At(100, 1, 1), u"0100-01-01"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Pattern));
        EXPECT_EQ(FormatDateTime(C.Pattern, C.Value, TFormatSettings()), C.Text);
    }
}

TEST(DateTimeText, DateAndTimeWriters) {
    // With 999 milliseconds, a writer that rounded to seconds would show 8 instead of 7.
    const TDateTime Value = At(2024, 3, 9, 21, 5, 7, 999);
    const TDateTime Midnight = At(2024, 3, 9);
    const struct {
        const char* Name;
        TFormatSettings Settings;
        String Date, Time, DateTime, MidnightDateTime;
    } Cases[] = {
        {"default", TFormatSettings(), u"2024-03-09", u"21:05:07", u"2024-03-09 21:05:07", u"2024-03-09"},
        {"German", German(), u"09.03.2024", u"21:05:07", u"09.03.2024 21:05:07", u"09.03.2024"},
        {"Japanese", Japanese(), u"2024年03月09日", u"21時05分07秒", u"2024年03月09日 21時05分07秒",
         u"2024年03月09日"},
        {"American", American(), u"03/09/24", u"09:05:07 PM", u"03/09/24 09:05:07 PM", u"03/09/24"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(DateToStr(Value, C.Settings), C.Date);
        EXPECT_EQ(TimeToStr(Value, C.Settings), C.Time); // milliseconds are not shown, not rounded up
        EXPECT_EQ(DateTimeToStr(Value, C.Settings), C.DateTime);
        EXPECT_EQ(DateTimeToStr(Midnight, C.Settings), C.MidnightDateTime);
        // What the writers produce, the short date scan reads back.
        TDateTime Back = 0;
        ASSERT_TRUE(TryStrToDate(C.Date, Back, C.Settings));
        // The short date carries no time, so the result is midnight of that day. For the American
        // format this also proves that "24" comes back as 2024.
        EXPECT_EQ(Back, Midnight);
    }
    EXPECT_THROW(DateToStr(std::nan(""), TFormatSettings()), EConvertError);
    // 3e6 lies beyond 2958465, the last day; TimeToStr raises too, although it would show only the
    // time.
    EXPECT_THROW(TimeToStr(3e6, TFormatSettings()), EConvertError);
}

TEST(DateTimeText, Scanning) {
    const TFormatSettings Iso;
    // The rows cover accepted texts, years out of range and mismatches. "12:00:00" fails under
    // "tt" because the default settings have a text for both halves of the day, so the mark cannot
    // be left out.
    const struct {
        String Text;
        String Pattern;
        TDateScanResult Result;
        TDateTime Value;
    } Cases[] = {
        {u"2024-03-09", u"yyyy/mm/dd", TDateScanResult::Ok, At(2024, 3, 9)},
        {u"  2024-3-9  ", u"yyyy/mm/dd", TDateScanResult::Ok, At(2024, 3, 9)},
        {u"24-03-09", u"yyyy/mm/dd", TDateScanResult::Ok, At(2024, 3, 9)},
        {u"29-03-09", u"yy/mm/dd", TDateScanResult::Ok, At(2029, 3, 9)},
        {u"30-03-09", u"yy/mm/dd", TDateScanResult::Ok, At(1930, 3, 9)},
        {u"20240309", u"yyyymmdd", TDateScanResult::Ok, At(2024, 3, 9)},
        {u"21:05:07", u"hh:nn:ss", TDateScanResult::Ok, At(1899, 12, 30, 21, 5, 7)},
        {u"12:30:00 am", u"hh:nn:ss tt", TDateScanResult::Ok, At(1899, 12, 30, 0, 30)},
        {u"12:30:00 PM", u"hh:nn:ss tt", TDateScanResult::Ok, At(1899, 12, 30, 12, 30)},
        {u"1:00:00 pm", u"hh:nn:ss tt", TDateScanResult::Ok, At(1899, 12, 30, 13)},
        {u"21:05:07.5", u"hh:nn:ss.zzz", TDateScanResult::Ok, At(1899, 12, 30, 21, 5, 7, 500)},
        {u"1899-12-29 06:00:00", u"yyyy/mm/dd hh:nn:ss", TDateScanResult::Ok, -1.25},
        {u"2024-03-09    21:05:07", u"yyyy/mm/dd hh:nn:ss", TDateScanResult::Ok, At(2024, 3, 9, 21, 5, 7)},
        {u"sat, MARCH 9 2024", u"ddd, mmmm d yyyy", TDateScanResult::Ok, At(2024, 3, 9)},
        {u"10000-01-01", u"yyyy/mm/dd", TDateScanResult::OutOfRange, 0},
        {u"0099-01-01", u"yyyy/mm/dd", TDateScanResult::OutOfRange, 0},
        {u"4294969296-01-01", u"yyyy/mm/dd", TDateScanResult::OutOfRange, 0}, // 2000 modulo 2^32
        {u"2024-02-30", u"yyyy/mm/dd", TDateScanResult::NoMatch, 0},
        {u"2024-13-01", u"yyyy/mm/dd", TDateScanResult::NoMatch, 0},
        {u"2024/03/09", u"yyyy/mm/dd", TDateScanResult::NoMatch, 0}, // not the settings' separator
        {u"2024-03-09x", u"yyyy/mm/dd", TDateScanResult::NoMatch, 0},
        {u"2024-03", u"yyyy/mm/dd", TDateScanResult::NoMatch, 0},
        {u"", u"yyyy/mm/dd", TDateScanResult::NoMatch, 0},
        {u"24:00:00", u"hh:nn:ss", TDateScanResult::NoMatch, 0},
        {u"13:00:00 PM", u"hh:nn:ss tt", TDateScanResult::NoMatch, 0},
        {u"12:00:00", u"hh:nn:ss tt", TDateScanResult::NoMatch, 0},
        {u"", u"", TDateScanResult::NoMatch, 0},
        {u"abc", u"\"abc\"", TDateScanResult::NoMatch, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text + u" / " + C.Pattern));
        // 1234 is a marker that no accepted row yields; finding it again after a failure shows
        // that Value was left alone.
        TDateTime V = 1234;
        EXPECT_EQ(ScanDateTime(C.Text, C.Pattern, Iso, V), C.Result);
        EXPECT_EQ(V, C.Result == TDateScanResult::Ok ? C.Value : 1234);
    }
}

} // namespace
} // namespace rtl

#include "os/DateParser.h"

#include "rtl/DateTime.h"
#include "rtl/DateTimeText.h"

#include <gtest/gtest.h>

namespace os {
namespace {

rtl::TDateTime At(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int Ms = 0) {
    rtl::TDateTime Date = 0, Time = 0;
    EXPECT_TRUE(rtl::TryEncodeDate(Y, M, D, Date));
    EXPECT_TRUE(rtl::TryEncodeTime(H, N, S, Ms, Time));
    return rtl::ComposeDateTime(Date, Time);
}

struct TNamedSettings {
    const char* Name;
    rtl::TFormatSettings Settings;
};

std::vector<TNamedSettings> Regions() {
    std::vector<TNamedSettings> Out;
    Out.push_back({"ISO", rtl::TFormatSettings()});
    rtl::TFormatSettings S;
    S.DecimalSeparator = u',';
    S.DateSeparator = u'.';
    S.ShortDateFormat = u"dd/mm/yyyy";
    Out.push_back({"German", S});
    S = rtl::TFormatSettings();
    S.ShortDateFormat = u"yyyy\"年\"mm\"月\"dd\"日\"";
    S.LongTimeFormat = u"tth\"時\"nn\"分\"ss\"秒\"";
    S.TimeAMString = u"午前";
    S.TimePMString = u"午後";
    Out.push_back({"Japanese, 12-hour", S});
    S = rtl::TFormatSettings();
    S.DateSeparator = u'/';
    S.ShortDateFormat = u"m/d/yyyy";
    S.LongTimeFormat = u"h:nn:ss AM/PM";
    Out.push_back({"American", S});
    S = rtl::TFormatSettings();
    S.ShortDateFormat = u"dddd, d mmmm yyyy";
    S.LongTimeFormat = u"hh.nn.ss";
    Out.push_back({"names", S});
    return Out;
}

TEST(PosixDateParser, ReadsWhatTheWritersWrite) {
    const auto Parser = CreateSystemDateParser();
    // The date and the time of day of each value, as the readers give them back.
    const std::array<int, 6> Values[] = {{2024, 3, 9, 21, 5, 7},  {1999, 12, 31, 0, 0, 1},
                                         {2000, 1, 1, 12, 0, 0},  {1930, 6, 15, 11, 59, 59},
                                         {2029, 2, 28, 13, 0, 0}, {1899, 12, 29, 6, 0, 0}};
    for (const auto& R : Regions()) {
        SCOPED_TRACE(R.Name);
        for (const auto& [Y, M, D, H, N, S] : Values) {
            const rtl::TDateTime V = At(Y, M, D, H, N, S), Date = At(Y, M, D),
                                 Time = At(1899, 12, 30, H, N, S);
            const struct {
                rtl::String Text;
                rtl::TDateTime Expected;
            } Texts[] = {
                {rtl::DateToStr(V, R.Settings), Date},
                {rtl::TimeToStr(V, R.Settings), Time},
                {rtl::DateTimeToStr(V, R.Settings), V},
                {rtl::DateTimeToStr(Date, R.Settings), Date},
            };
            for (const auto& T : Texts) {
                SCOPED_TRACE(rtl::StringToUtf8(T.Text));
                rtl::TDateTime Got = -999;
                ASSERT_EQ(Parser->Parse(T.Text, R.Settings, Got), TDateParseStatus::Ok);
                EXPECT_EQ(Got, T.Expected);
            }
        }
    }
}

TEST(PosixDateParser, IsoFormsAndRefusals) {
    const auto Parser = CreateSystemDateParser();
    const rtl::TFormatSettings German = Regions()[1].Settings;
    const struct {
        rtl::String Text;
        TDateParseStatus Status;
        rtl::TDateTime Value;
    } Cases[] = {
        {u"2024-03-09", TDateParseStatus::Ok, At(2024, 3, 9)},
        {u"2024-03-09T21:05", TDateParseStatus::Ok, At(2024, 3, 9, 21, 5)},
        {u"2024-03-09 21:05:07", TDateParseStatus::Ok, At(2024, 3, 9, 21, 5, 7)},
        {u"2024-03-09T21:05:07.250", TDateParseStatus::Ok, At(2024, 3, 9, 21, 5, 7, 250)},
        {u"21:05", TDateParseStatus::Ok, At(1899, 12, 30, 21, 5)},
        {u"21:05:07.5", TDateParseStatus::Ok, At(1899, 12, 30, 21, 5, 7, 500)},
        {u"00:00:00", TDateParseStatus::Ok, 0},
        {u"10000-01-01", TDateParseStatus::Overflow, 0},
        {u"01.01.10000", TDateParseStatus::Overflow, 0},
        {u"0099-12-31T10:00", TDateParseStatus::Overflow, 0},
        {u"", TDateParseStatus::NotADate, 0},
        {u"abc", TDateParseStatus::NotADate, 0},
        {u"12,5", TDateParseStatus::NotADate, 0},
        {u"2024-02-30", TDateParseStatus::NotADate, 0},
        {u"2024-03-09Z", TDateParseStatus::NotADate, 0},
        {u"25:00", TDateParseStatus::NotADate, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        rtl::TDateTime Got = -999;
        EXPECT_EQ(Parser->Parse(C.Text, German, Got), C.Status);
        EXPECT_EQ(Got, C.Status == TDateParseStatus::Ok ? C.Value : -999);
    }
}

} // namespace
} // namespace os

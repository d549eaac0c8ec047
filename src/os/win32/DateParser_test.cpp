#include "os/DateParser.h"

#include <gtest/gtest.h>

namespace {

using os::TDateParseStatus;

TEST(Win32DateParser, ReadsDatesAndTimesAndRefusesTheRest) {
    struct Case {
        rtl::String Text;
        TDateParseStatus Status;
        double Value;
    };
    // Forms every locale's parser reads: ISO order with a four-digit year first, and times alone.
    const Case Cases[] = {
        {u"2024-01-02", TDateParseStatus::Ok, 45293.0},
        {u"2024/01/02 12:30:00", TDateParseStatus::Ok, 45293.0 + 12.5 / 24},
        {u"12:30:00", TDateParseStatus::Ok, 12.5 / 24},
        {u"1899-12-30", TDateParseStatus::Ok, 0.0},
        {u"abc", TDateParseStatus::NotADate, 0},
        {u"", TDateParseStatus::NotADate, 0},
        {u"25:00", TDateParseStatus::NotADate, 0},
        // The system parser stops at a null; what follows it must not be ignored.
        {rtl::String(u"2024-01-02\0junk", 15), TDateParseStatus::NotADate, 0},
    };
    const auto Parser = os::CreateSystemDateParser();
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        rtl::TDateTime Value = -1;
        EXPECT_EQ(Parser->Parse(C.Text, rtl::TFormatSettings{}, Value), C.Status);
        if (C.Status == TDateParseStatus::Ok) {
            EXPECT_NEAR(Value, C.Value, 1e-9);
        } else {
            EXPECT_EQ(Value, -1); // untouched
        }
    }
}

} // namespace

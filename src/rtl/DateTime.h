#pragma once
// Date-time values: days since midnight of 30 December 1899 on the proleptic Gregorian calendar, the fraction
// being the time of day. Before that day the integer part is the day and the fraction still counts the time
// forward from its midnight, so -1.25 is 29 December 1899, 06:00.

#include "rtl/Types.h"

namespace rtl {

// The dates a value may hold: 1 January 100 to 31 December 9999.
constexpr int MinYear = 100;
constexpr int MaxYear = 9999;

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 6; // 0 is Sunday
};

// The value of midnight of the given date; false for an invalid date or a year outside MinYear .. MaxYear.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
// The fraction of the given time of day; false unless 0-23, 0-59, 0-59, 0-999.
bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime& Value);
// A date (a whole number of days) and a time of day (a fraction) as one value, by the rule above.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);

// The calendar date and the time of day to the nearest millisecond. False when Value is no number or lies
// outside the dates above.
bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts);

// The whole-day part and the time-of-day part of a value, by the rule above (-1.25 gives -1 and 0.25).
TDateTime DateOf(TDateTime Value);
TDateTime TimeOf(TDateTime Value);

} // namespace rtl

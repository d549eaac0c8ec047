#include "rtl/DateTime.h"

#include <cmath>
#include <cstdint>

namespace rtl {

namespace {

constexpr std::int64_t MSecsPerDay = 86400000;
// Day numbers, counted from 30 December 1899, of the first and the last date a value may hold.
constexpr std::int64_t MinDay = -657434;
constexpr std::int64_t MaxDay = 2958465;

// The count of days since 30 December 1899 of a proleptic Gregorian date, reckoned in eras of 400 years that
// begin on 1 March so that the leap day falls at the end of each year.
std::int64_t DayNumber(std::int64_t Y, int M, int D) {
    Y -= M <= 2;
    const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const std::int64_t YearOfEra = Y - Era * 400;
    const std::int64_t DayOfYear = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const std::int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    // 719468 shifts the count from 1 March of year 0 to 1 January 1970, 25569 from there to 30 December 1899.
    return Era * 146097 + DayOfEra - 719468 + 25569;
}

void CivilDate(std::int64_t Day, TDateTimeParts& Parts) {
    const std::int64_t Z = Day - 25569 + 719468;
    const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const std::int64_t DayOfEra = Z - Era * 146097;
    const std::int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const std::int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const std::int64_t MP = (5 * DayOfYear + 2) / 153;
    Parts.Day = static_cast<int>(DayOfYear - (153 * MP + 2) / 5 + 1);
    Parts.Month = static_cast<int>(MP < 10 ? MP + 3 : MP - 9);
    Parts.Year = static_cast<int>(YearOfEra + Era * 400 + (Parts.Month <= 2));
    // 30 December 1899 was a Saturday.
    Parts.DayOfWeek = static_cast<int>(((Day % 7) + 7 + 6) % 7);
}

bool IsLeapYear(int Y) {
    return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
}

} // namespace

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
    static constexpr int DaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Year < MinYear || Year > MaxYear || Month < 1 || Month > 12 || Day < 1)
        return false;
    const int Last = DaysInMonth[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
    if (Day > Last)
        return false;
    Value = static_cast<TDateTime>(DayNumber(Year, Month, Day));
    return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime& Value) {
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MSec < 0 ||
        MSec > 999)
        return false;
    Value = static_cast<TDateTime>(((Hour * 60 + Minute) * 60 + Second) * 1000 + MSec) /
            static_cast<TDateTime>(MSecsPerDay);
    return true;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
    return Date < 0 ? Date - Time : Date + Time;
}

TDateTime DateOf(TDateTime Value) {
    return std::trunc(Value);
}

TDateTime TimeOf(TDateTime Value) {
    return std::fabs(Value - std::trunc(Value));
}

bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts) {
    if (!(Value > static_cast<double>(MinDay - 1) && Value < static_cast<double>(MaxDay + 1)))
        return false;
    std::int64_t Day = static_cast<std::int64_t>(std::trunc(Value));
    std::int64_t MSec = std::llround(std::fabs(Value - std::trunc(Value)) * MSecsPerDay);
    if (MSec >= MSecsPerDay) {
        // Rounding reached the next midnight; on the last day the clock stops just before it instead.
        if (Day < MaxDay) {
            ++Day;
            MSec -= MSecsPerDay;
        } else {
            MSec = MSecsPerDay - 1;
        }
    }
    CivilDate(Day, Parts);
    Parts.Hour = static_cast<int>(MSec / 3600000);
    Parts.Minute = static_cast<int>(MSec / 60000 % 60);
    Parts.Second = static_cast<int>(MSec / 1000 % 60);
    Parts.MSec = static_cast<int>(MSec % 1000);
    return true;
}

} // namespace rtl

#pragma once
// The process-wide number, date and time formats.
//
// Date and time patterns. Letters are case-insensitive:
//   d, dd          day of month, without / with a leading zero
//   ddd, dddd      short / long day name (ShortDayNames, LongDayNames)
//   m, mm          month, without / with a leading zero; minutes when it directly follows an hour field
//   mmm, mmmm      short / long month name (ShortMonthNames, LongMonthNames)
//   yy, yyyy       year in two digits / in four digits (a single y counts as yy, three or more as yyyy)
//   h, hh          hour, without / with a leading zero; on a 12-hour clock when the pattern holds an am/pm
//                  field
//   n, nn          minutes
//   s, ss          seconds
//   z, zzz         milliseconds
//   tt, ampm       TimeAMString or TimePMString
//   t              their first character
//   am/pm, a/p     the literal letters, in the letter case of the pattern
//   /              DateSeparator
//   :              TimeSeparator
//   "..." '...'    literal text; any other character that is no pattern letter stands for itself.
// Reading matches a text against a pattern field by field: numbers of one digit up to the field's width,
// names and literals ignoring ASCII letter case, and a blank in the pattern matches one or more blanks.

#include "rtl/UString.h"

#include <array>

namespace rtl {

struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t DateSeparator = u'-';
    char16_t TimeSeparator = u':';
    String ShortDateFormat = u"yyyy/mm/dd";
    String LongTimeFormat = u"hh:nn:ss";
    String TimeAMString = u"AM";
    String TimePMString = u"PM";
    std::array<String, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    std::array<String, 12> LongMonthNames{u"January",   u"February", u"March",    u"April",
                                          u"May",       u"June",     u"July",     u"August",
                                          u"September", u"October",  u"November", u"December"};
    // Sunday first.
    std::array<String, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    std::array<String, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                       u"Thursday", u"Friday", u"Saturday"};
};

// The record the whole process formats and reads with. Until the program loads the user's regional settings
// it holds the defaults above: ISO 8601 dates and times and a full stop as decimal separator.
const TFormatSettings& FormatSettings();
// Replaces the process-wide record (at start, and when the user changes the regional settings).
void SetFormatSettings(TFormatSettings Settings);

} // namespace rtl

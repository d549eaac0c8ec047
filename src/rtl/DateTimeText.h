#pragma once
// Date and time texts through the patterns of rtl/FormatSettings.h.

#include "rtl/FormatSettings.h"
#include "rtl/Types.h"

namespace rtl {

// Value written by Pattern. Raises EConvertError "'<value>' は正しい日付ではありません" when Value holds no
// date (no number, or outside the years 100 to 9999).
String FormatDateTime(StringView Pattern, TDateTime Value, const TFormatSettings& Settings);
// The date part in the short date format.
String DateToStr(TDateTime Value, const TFormatSettings& Settings);
// The time part in the long time format; what the format does not show (such as milliseconds) is left out.
String TimeToStr(TDateTime Value, const TFormatSettings& Settings);
// The short date form, then one blank and the long time form unless the time is midnight to the millisecond.
String DateTimeToStr(TDateTime Value, const TFormatSettings& Settings);

enum class TDateScanResult {
    Ok,
    NoMatch,    // the text does not follow the pattern, or names no valid date or time
    OutOfRange, // it follows the pattern, but its year lies outside 100 to 9999
};

// Reads Text by Pattern: blanks around the text are allowed, everything else must match (see
// rtl/FormatSettings.h for the matching of each field). Years of one or two digits fall into 1930 to 2029; a
// pattern without a year takes the current one; one without a date gives a time on 30 December 1899, one
// without a time gives midnight. On a 12-hour clock 12 (or 0) is the first hour of its half of the day.
// Value is set only when the result is Ok.
TDateScanResult ScanDateTime(StringView Text, StringView Pattern, const TFormatSettings& Settings,
                             TDateTime& Value);
// Text in the settings' short date format; false when it is not.
bool TryStrToDate(StringView Text, TDateTime& Value, const TFormatSettings& Settings);

} // namespace rtl

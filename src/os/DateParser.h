#pragma once
// The system's reading of date and time texts, and the text-to-date conversion built on it.

#include "rtl/FormatSettings.h"
#include "rtl/Types.h"

#include <memory>

namespace os {

enum class TDateParseStatus {
    Ok,       // Value holds the result
    NotADate, // the text is no date or time the parser knows
    Overflow, // a date the parser reads, but outside the range of date-time values
    Failed,   // any other failure the system reports
};

class IDateParser {
public:
    virtual ~IDateParser() = default;
    // Reads Text as a date, a time of day or both, as the user's locale writes them; a time alone gives a
    // value on 30 December 1899. Settings are the process's formats: a parser of ours must accept every text
    // the rtl date writers produce under them; a backend that asks the system's own parser may ignore them.
    // Value is set only when the result is Ok.
    virtual TDateParseStatus Parse(rtl::StringView Text, const rtl::TFormatSettings& Settings,
                                   rtl::TDateTime& Value) const = 0;
};

// The system's parser: VarDateFromStr for the user's default locale on Windows; on Linux a parser of ours
// that reads the settings' short date and long time forms and ISO 8601 dates, times and date-times.
std::unique_ptr<IDateParser> CreateSystemDateParser();
// One shared instance of the system's parser, made on first use.
const IDateParser& SystemDateParser();

// Text to date-time: Parser first; when it finds no date, the short date format of Settings; then a
// decimal number (no word for infinity or not-a-number) taken as the date-time itself. Raises
// rtl::EVariantTypeCastError when all three fail, rtl::EVariantOverflowError when Parser reports an overflow,
// rtl::EVariantError on other failures.
rtl::TDateTime TextToDateTime(rtl::StringView Text, const IDateParser& Parser,
                              const rtl::TFormatSettings& Settings);

} // namespace os

#pragma once
// The C library's locale data (nl_langinfo) turned into rtl's format settings.

#include "rtl/FormatSettings.h"

#include <array>
#include <string>

namespace os::posix {

// The items read from a locale, in UTF-8 as nl_langinfo gives them.
struct TLangInfo {
    std::string DecimalPoint;                            // RADIXCHAR
    std::string DateFormat;                              // D_FMT
    std::string TimeFormat;                              // T_FMT
    std::string TimeFormat12;                            // T_FMT_AMPM, for %r
    std::string Am, Pm;                                  // AM_STR, PM_STR
    std::array<std::string, 7> ShortDays, LongDays;      // ABDAY_1.., DAY_1.. (Sunday first)
    std::array<std::string, 12> ShortMonths, LongMonths; // ABMON_1.., MON_1..
};

// The settings for Info. A format with a conversion that has no pattern letter keeps the ISO 8601 default
// ("yyyy-mm-dd", "hh:nn:ss"); empty names and designators keep theirs. With IsoForms (the C and POSIX
// locales) the ISO 8601 forms are used whatever the locale's formats say.
rtl::TFormatSettings TranslateLangInfo(const TLangInfo& Info, bool IsoForms);

// A strftime format as a date pattern, its literals quoted where the pattern would read them; false when it
// holds a conversion that has no equivalent (such as %j or %Z). TimeFormat12 stands in for %r. A year of two
// digits (%y, and in %D) becomes one of four, so that no date changes on a round trip through its text.
bool TranslateStrftime(const std::string& Format, const std::string& TimeFormat12, rtl::String& Pattern);

} // namespace os::posix

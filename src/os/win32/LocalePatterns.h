#pragma once
// Windows date and time format pictures in rtl's pattern letters (rtl/FormatSettings.h).

#include "rtl/UString.h"

#include <string_view>

namespace os {

// Translates a picture of the locale (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT): d, M, y for day, month and
// year, h (12-hour) and H (24-hour), m, s and t for hour, minute, second and am/pm, '...' for literal text.
// Separator, where the picture holds it outside quotes, becomes SeparatorLetter ('/' for the date separator,
// ':' for the time separator); a separator of more than one character stays literal. Era fields (g) are left
// out. Every other character is kept as literal text, quoted where rtl would read it as a pattern letter.
rtl::String TranslateLocalePicture(std::wstring_view Picture, std::wstring_view Separator,
                                   char16_t SeparatorLetter);

} // namespace os

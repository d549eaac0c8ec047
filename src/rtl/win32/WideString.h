#pragma once
// Our UTF-16 strings at the edge of the Windows API, whose wchar_t is a 16-bit code unit as well.

#include "rtl/UString.h"

#include <string>
#include <string_view>

namespace rtl {

// A copy of Text as a wide string, null-terminated for the API; code units are kept as they are.
inline std::wstring ToWide(StringView Text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return std::wstring(Text.begin(), Text.end());
}

// A copy of Text as our string; code units are kept as they are.
inline String FromWide(std::wstring_view Text) {
    return String(Text.begin(), Text.end());
}

} // namespace rtl

#pragma once
// Integer texts, independent of the format settings.
//
// Read: blanks (U+0020) before the number are skipped, then an optional "+" or "-", then decimal digits or
// hexadecimal digits (either case) after "$", "0x", "0X", "x" or "X"; nothing may follow the digits. Decimal
// numbers must lie in the signed range; hexadecimal ones are the bit pattern of at most 8 (32-bit) or 16
// (64-bit) significant digits, so "$FFFFFFFF" is -1 for 32 bits. Leading zeros do not count as digits.
// Written by IntToStr (rtl/UString.h).

#include "rtl/UString.h"

#include <cstdint>

namespace rtl {

// False when Text breaks the rule above; Value is then untouched.
bool TryStrToInt(StringView Text, std::int32_t& Value);
bool TryStrToInt64(StringView Text, std::int64_t& Value);

// As the Try forms, raising EConvertError "'<Text>' は整数ではありません" on failure.
std::int32_t StrToInt(StringView Text);
std::int64_t StrToInt64(StringView Text);

} // namespace rtl

#pragma once
// Text as the program handles it: UTF-16 throughout, as on Windows.

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

using String = std::u16string;
using StringView = std::u16string_view;

// UTF-8 to UTF-16. Malformed sequences become U+FFFD.
String Utf8ToString(std::string_view Text);
// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string StringToUtf8(StringView Text);

// File names of systems whose names are bytes (POSIX): UTF-8 becomes UTF-16 as above, and every byte that
// is not part of well-formed UTF-8 becomes the lone surrogate U+DC80 + (byte - 0x80) (all such bytes are
// 0x80 and above), which no well-formed text holds. StringToPathBytes turns those surrogates back into
// their bytes, so any name survives the trip through UTF-16 unchanged.
String PathBytesToString(std::string_view Bytes);
std::string StringToPathBytes(StringView Text);

// Plain signed decimal, "-" before negative numbers, no padding or grouping.
String IntToStr(std::int64_t Value);

// Case-insensitive comparison for the ASCII letters only; other characters compare exactly.
bool SameTextAscii(StringView A, StringView B);

// Reads the quoted text that opens at Text[At] (the quote character Quote) up to its closing quote; two
// quotes inside stand for one. Appends the text to Out and moves At past the closing quote, or to the end
// of Text when the quote is never closed, which it reports with false.
bool ExtractQuoted(StringView Text, std::size_t& At, char16_t Quote, String& Out);

} // namespace rtl

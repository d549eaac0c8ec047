#pragma once
// The INI file rules of Qt 5's QSettings, for the few values the pointer stores read and write. LXQt's
// settings are QSettings files of Qt 5.
//
// A key is a "/"-separated path. In the file, its first part is the section ("[Touchpad]"; none is
// "[General]") and the rest the key, "/" written as "\", and any byte but A-Z, a-z, 0-9, "_", "-" and "."
// as %XX (a character beyond U+00FF as %UXXXX). A value is text with C-like escapes (\0, \a, \b, \f, \n, \r,
// \t, \v, \xhh, \", \\), in double quotes when it holds ";", "," or "=" or starts or ends with a space; a
// value of another type than text, such as a float, is "@Variant(...)" around the bytes of QDataStream
// (version 4.0).

#include <optional>
#include <string>
#include <string_view>

namespace os::qsettings {

// A key (one part of a path, or the part after the section) as QSettings writes it in the file.
std::string EscapeKey(std::string_view Key);
// A value's text as QSettings writes it.
std::string EscapeValue(std::string_view Text);
// The value text of a float, as QSettings writes a QVariant holding one.
std::string FloatValue(float Value);
// The number a value holds: a float or double "@Variant", or a number written as text; none for others.
std::optional<double> NumberFrom(std::string_view Written);

// The value of Key (the whole path, unescaped) as written in Text; none when there is none.
std::optional<std::string> ReadValue(std::string_view Text, std::string_view Key);
// Text with Key set to the written value Written: every line that holds Key now holds it, else a line is
// added to the end of the last section of Key's first part, else that section is added at the end. Every
// other byte stays. Lines are QSettings' logical lines: a backslash before a line break, or a double quote
// left open, carries a line on into the next. None when the line would have to be added after one that
// runs to the end of the file that way, where QSettings would read it as part of that one.
std::optional<std::string> WriteValue(std::string_view Text, std::string_view Key, std::string_view Written);

} // namespace os::qsettings

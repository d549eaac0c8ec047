#pragma once
// The file rules of KDE's KConfig (KDE Frameworks 5), for the few entries the pointer stores read and
// write. KConfig itself is a Qt 5 library and cannot be loaded into a Qt 6 program.
//
// A file is lines: "[Group]" headers (nested groups as "[A][B]"), "Key=Value" entries with optional
// "[locale]" and "[$flags]" after the key, and comments ("#") or blank lines. "[$i]" marks the file (alone
// on a line) or a group (after its header) or an entry (after its key) immutable: KConfig refuses to write
// those, and so do we. Keys and values carry KConfig's escapes: \s for a leading or trailing space, \t, \n,
// \r, \\, \xNN for other bytes, and \; and \, kept as they are. A group's outer spaces are escaped only in a
// part that holds another escape, the one case where KConfig's reader, which trims such a part, would lose
// them. An invalid escape keeps its backslash and drops the character after it, as KConfig reads it.

#include <optional>
#include <string>
#include <string_view>

namespace os::kconfig {

enum class TTextKind { Group, Key, Value };

// Text as KConfig writes it for Kind (its stringToPrintable).
std::string Escape(std::string_view Text, TTextKind Kind);
// Text as KConfig reads it (its printableToString).
std::string Unescape(std::string_view Text);

// The value of Key in Group (the names unescaped, nested groups joined by '\x1d' as KConfig keeps them),
// the last one in the file that is not localised; none when there is none or it is marked deleted.
std::optional<std::string> ReadEntry(std::string_view Text, std::string_view Group, std::string_view Key);

// Whether Text marks Key of Group immutable: the whole file, the group or the entry. In a system-wide file
// (below $XDG_CONFIG_DIRS) that keeps the user's own file from changing it.
bool Immutable(std::string_view Text, std::string_view Group, std::string_view Key);

// Text with Key of Group set to Value: the lines that set it now set Value, else one line is added at the
// end of the group's last section, else the group is added at the end of the file. Every other byte stays.
// None when KConfig would refuse the write: the file, the group or the entry is marked immutable.
std::optional<std::string> WriteEntry(std::string_view Text, std::string_view Group, std::string_view Key,
                                      std::string_view Value);

} // namespace os::kconfig

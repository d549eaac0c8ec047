#pragma once
// The INI rules of Wayfire's configuration library (wf-config, src/file.cpp), for the few values the
// Wayfire store reads and writes.
//
// A line is cut at the first "#" not preceded by "\" (a comment; "\#" stands for "#"), then trailing
// white space goes; a line that then ends in a "\" not itself escaped goes on in the next one. Empty lines
// count for nothing. "[name]" opens a section; any other line is "name = value", split at the first "=",
// both sides trimmed. Where a key is repeated the last one holds.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os::wayfireini {

// A line that wf-config takes for an error: an option before the first section, or one without "=".
// The message names the line.
class TParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of Key in Section (the last one written); none when there is none. Raises TParseError.
std::optional<std::string> ReadValue(std::string_view Text, std::string_view Section, std::string_view Key);

// Text with each of Values (key, value) set in Section: every line that holds the key holds the value in
// place of the old one, its spacing and comment kept; a missing key is added as "key = value" after the
// last option of the last such section; a missing section is added at the end. Every other byte stays;
// added lines end as the file's first line does. Raises TParseError.
std::string WriteValues(std::string_view Text, std::string_view Section,
                        const std::vector<std::pair<std::string, std::string>>& Values);

} // namespace os::wayfireini

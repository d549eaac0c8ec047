#pragma once
// An edit of another program's file as replacements of byte ranges, so that every byte outside them stays
// as the file has it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

struct TTextChange {
    std::size_t Begin, End; // the range of the text replaced; Begin == End inserts
    std::string Bytes;
};

// Text with the range of each change replaced by its bytes; the ranges do not overlap, in any order.
std::string ApplyTextChanges(std::string_view Text, std::vector<TTextChange> Changes);

// What lines an edit adds take from the file, so that they look like its own.
// The line end the file uses, by its first line; "\n" for a file of one line or none.
std::string LineEnd(std::string_view Text);
// The blanks at the start of the line that holds Pos, when only blanks stand before Pos on it; none otherwise.
std::optional<std::string> IndentBefore(std::string_view Text, std::size_t Pos);

} // namespace os

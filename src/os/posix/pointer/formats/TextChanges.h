#pragma once
// An edit of another program's file as replacements of byte ranges, so that every byte outside them stays
// as the file has it.

#include <cstddef>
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

} // namespace os

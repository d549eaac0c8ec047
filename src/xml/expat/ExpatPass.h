#pragma once
// A bare expat pass, the yardstick of loading: the parser with empty handlers and no DOM.

#include <string_view>

namespace xml {

// Parses Bytes with expat alone; returns whether they are well-formed.
bool BareExpatPass(std::string_view Bytes);

} // namespace xml

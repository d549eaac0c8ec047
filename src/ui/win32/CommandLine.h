#pragma once
// The program's reading of a Windows command line.

#include "rtl/UString.h"

#include <vector>

namespace ui::win32 {

// Splits CommandLine into its words, the program's name first: words are separated by characters up to
// and including the blank (code 32 and below), and a double-quoted stretch belongs to its word without
// its quotes (an unclosed one runs to the end). No other character is special.
std::vector<rtl::String> SplitCommandLine(rtl::StringView CommandLine);

} // namespace ui::win32

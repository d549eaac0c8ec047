#pragma once
// Writes a date or time pattern (rtl/FormatSettings.h) from the pieces of a platform's own format, for the
// regional-settings backends.

#include "rtl/UString.h"

namespace rtl {

class TPatternWriter {
public:
    // One character of literal text. It is quoted where a pattern would give it a meaning of its own (a
    // letter, the separators "/" and ":", a quote), and neighbouring quoted characters share one run: "de",
    // not "d""e". A double quote gets apostrophes of its own.
    void Literal(char16_t C);
    // Pattern letters (or a separator letter), written as they are.
    void Field(StringView Letters);
    String Take();

private:
    void Close();

    String FOut;
    bool FOpen = false;
};

} // namespace rtl

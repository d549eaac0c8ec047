#include "rtl/PatternWriter.h"

#include <utility>

namespace rtl {

namespace {

bool NeedsQuotes(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'/' || C == u':' || C == u'\'';
}

} // namespace

void TPatternWriter::Literal(char16_t C) {
    if (C == u'"') {
        // A double quote cannot stand inside a double-quoted run.
        Close();
        FOut += u"'\"'";
    } else if (NeedsQuotes(C)) {
        if (!FOpen) {
            FOut += u'"';
        }
        FOpen = true;
        FOut += C;
    } else {
        Close();
        FOut += C;
    }
}

void TPatternWriter::Field(StringView Letters) {
    Close();
    FOut += Letters;
}

String TPatternWriter::Take() {
    Close();
    return std::move(FOut);
}

void TPatternWriter::Close() {
    if (FOpen) {
        FOut += u'"';
    }
    FOpen = false;
}

} // namespace rtl

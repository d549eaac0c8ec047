#include "os/posix/pointer/formats/TextChanges.h"

#include <algorithm>

namespace os {

std::string ApplyTextChanges(std::string_view Text, std::vector<TTextChange> Changes) {
    std::sort(Changes.begin(), Changes.end(),
              [](const TTextChange& A, const TTextChange& B) { return A.Begin < B.Begin; });
    std::string Out;
    std::size_t At = 0;
    for (const TTextChange& Change : Changes) {
        Out.append(Text.substr(At, Change.Begin - At));
        Out += Change.Bytes;
        At = Change.End;
    }
    Out.append(Text.substr(At));
    return Out;
}

std::string LineEnd(std::string_view Text) {
    const std::size_t Newline = Text.find('\n');
    return Newline != std::string_view::npos && Newline > 0 && Text[Newline - 1] == '\r' ? "\r\n" : "\n";
}

std::optional<std::string> IndentBefore(std::string_view Text, std::size_t Pos) {
    std::size_t Start = Pos;
    while (Start > 0 && (Text[Start - 1] == ' ' || Text[Start - 1] == '\t'))
        --Start;
    if (Start > 0 && Text[Start - 1] != '\n')
        return std::nullopt;
    return std::string(Text.substr(Start, Pos - Start));
}

} // namespace os

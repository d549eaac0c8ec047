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

} // namespace os

#include "rtl/Translation.h"

namespace rtl {

String FormatText(StringView Pattern, std::initializer_list<StringView> Args) {
    String Out;
    Out.reserve(Pattern.size());
    for (std::size_t I = 0; I < Pattern.size(); ++I) {
        if (Pattern[I] == u'%' && I + 1 < Pattern.size() && Pattern[I + 1] == u'%') {
            Out += u'%';
            ++I;
            continue;
        }
        if (Pattern[I] == u'%' && I + 3 < Pattern.size() && Pattern[I + 1] >= u'1' &&
            Pattern[I + 1] <= u'9' && Pattern[I + 2] == u'$' && Pattern[I + 3] == u's') {
            const auto N = static_cast<std::size_t>(Pattern[I + 1] - u'1');
            if (N < Args.size()) {
                Out += Args.begin()[N];
                I += 3;
                continue;
            }
        }
        Out += Pattern[I];
    }
    return Out;
}

String TrFormat(const char* Id, std::initializer_list<StringView> Args) {
    return FormatText(Tr(Id), Args);
}

} // namespace rtl

#include "os/win32/LocalePatterns.h"

#include "rtl/PatternWriter.h"

namespace os {

rtl::String TranslateLocalePicture(std::wstring_view Picture, std::wstring_view Separator,
                                   char16_t SeparatorLetter) {
    const bool MapSeparator = Separator.size() == 1;
    rtl::TPatternWriter Out;
    std::size_t I = 0;
    while (I < Picture.size()) {
        const wchar_t C = Picture[I];
        if (C == L'\'') {
            // Quoted literal text; two apostrophes stand for one, inside quotes or out.
            ++I;
            if (I < Picture.size() && Picture[I] == L'\'') {
                Out.Literal(u'\'');
                ++I;
                continue;
            }
            while (I < Picture.size()) {
                if (Picture[I] == L'\'') {
                    if (I + 1 < Picture.size() && Picture[I + 1] == L'\'') {
                        Out.Literal(u'\'');
                        I += 2;
                        continue;
                    }
                    ++I;
                    break;
                }
                Out.Literal(static_cast<char16_t>(Picture[I]));
                ++I;
            }
            continue;
        }
        std::size_t Run = 1;
        while (I + Run < Picture.size() && Picture[I + Run] == C)
            ++Run;
        switch (C) {
        case L'd':
            Out.Field(rtl::String(Run > 4 ? 4 : Run, u'd'));
            break;
        case L'M':
            Out.Field(rtl::String(Run > 4 ? 4 : Run, u'm'));
            break;
        case L'y':
            Out.Field(Run <= 2 ? u"yy" : u"yyyy");
            break;
        case L'g':
            break;
        case L'h':
        case L'H':
            Out.Field(rtl::String(Run > 2 ? 2 : Run, u'h'));
            break;
        case L'm':
            // Always the minutes letter, so that no month is read where the picture meant minutes.
            Out.Field(rtl::String(Run > 2 ? 2 : Run, u'n'));
            break;
        case L's':
            Out.Field(rtl::String(Run > 2 ? 2 : Run, u's'));
            break;
        case L't':
            Out.Field(rtl::String(Run > 2 ? 2 : Run, u't'));
            break;
        default:
            for (std::size_t K = 0; K < Run; ++K) {
                if (MapSeparator && C == Separator[0])
                    Out.Field(rtl::StringView(&SeparatorLetter, 1));
                else
                    Out.Literal(static_cast<char16_t>(C));
            }
            break;
        }
        I += Run;
    }
    return Out.Take();
}

} // namespace os

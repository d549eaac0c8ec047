#include "os/win32/LocalePatterns.h"

namespace os {

namespace {

bool IsAsciiLetter(wchar_t C) {
    return (C >= L'a' && C <= L'z') || (C >= L'A' && C <= L'Z');
}

// One literal character, quoted when rtl would give it a meaning of its own.
void AppendLiteral(rtl::String& Out, wchar_t C) {
    if (C == L'"') {
        Out += u"'\"'";
    } else if (IsAsciiLetter(C) || C == L'/' || C == L':' || C == L'\'') {
        Out += u'"';
        Out += static_cast<char16_t>(C);
        Out += u'"';
    } else {
        Out += static_cast<char16_t>(C);
    }
}

} // namespace

rtl::String TranslateLocalePicture(std::wstring_view Picture, std::wstring_view Separator,
                                   char16_t SeparatorLetter) {
    const bool MapSeparator = Separator.size() == 1;
    rtl::String Out;
    std::size_t I = 0;
    while (I < Picture.size()) {
        const wchar_t C = Picture[I];
        if (C == L'\'') {
            // Quoted literal text; two apostrophes stand for one, inside quotes or out.
            ++I;
            if (I < Picture.size() && Picture[I] == L'\'') {
                AppendLiteral(Out, L'\'');
                ++I;
                continue;
            }
            while (I < Picture.size()) {
                if (Picture[I] == L'\'') {
                    if (I + 1 < Picture.size() && Picture[I + 1] == L'\'') {
                        AppendLiteral(Out, L'\'');
                        I += 2;
                        continue;
                    }
                    ++I;
                    break;
                }
                AppendLiteral(Out, Picture[I]);
                ++I;
            }
            continue;
        }
        std::size_t Run = 1;
        while (I + Run < Picture.size() && Picture[I + Run] == C)
            ++Run;
        switch (C) {
        case L'd':
            Out.append(Run > 4 ? 4 : Run, u'd');
            break;
        case L'M':
            Out.append(Run > 4 ? 4 : Run, u'm');
            break;
        case L'y':
            Out += Run <= 2 ? u"yy" : u"yyyy";
            break;
        case L'g':
            break;
        case L'h':
        case L'H':
            Out.append(Run > 2 ? 2 : Run, u'h');
            break;
        case L'm':
            // Always the minutes letter, so that no month is read where the picture meant minutes.
            Out.append(Run > 2 ? 2 : Run, u'n');
            break;
        case L's':
            Out.append(Run > 2 ? 2 : Run, u's');
            break;
        case L't':
            Out.append(Run > 2 ? 2 : Run, u't');
            break;
        default:
            for (std::size_t K = 0; K < Run; ++K) {
                if (MapSeparator && C == Separator[0])
                    Out += SeparatorLetter;
                else
                    AppendLiteral(Out, C);
            }
            break;
        }
        I += Run;
    }
    // Neighbouring quoted characters become one quoted run: "W""k" reads better as "Wk". A literal double
    // quote is written in apostrophes, so two double quotes in a row never stand for anything else.
    for (std::size_t At = Out.find(u"\"\""); At != rtl::String::npos; At = Out.find(u"\"\"", At))
        Out.erase(At, 2);
    return Out;
}

} // namespace os

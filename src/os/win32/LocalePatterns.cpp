#include "os/win32/LocalePatterns.h"

#include "rtl/PatternWriter.h"

namespace os {

namespace {

// A letter of a Windows date or time picture, the pattern letter it becomes and the longest run of it that
// the pattern knows; a longer run of the picture is cut to that.
struct TPictureField {
    wchar_t Picture;
    char16_t Letter; // none: the field is left out
    std::size_t Longest;
};

constexpr TPictureField PictureFields[] = {
    {L'd', u'd', 4},
    {L'M', u'm', 4},
    // The era is left out.
    {L'g', u'\0', 0},
    {L'h', u'h', 2},
    {L'H', u'h', 2},
    // Always the minutes letter, so that no month is read where the picture meant minutes.
    {L'm', u'n', 2},
    {L's', u's', 2},
    {L't', u't', 2},
};

const TPictureField* FindField(wchar_t Picture) {
    for (const TPictureField& F : PictureFields)
        if (F.Picture == Picture)
            return &F;
    return nullptr;
}

} // namespace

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
        if (C == L'y') {
            // Two digits or four, as the picture asks.
            Out.Field(Run <= 2 ? u"yy" : u"yyyy");
        } else if (const TPictureField* Found = FindField(C)) {
            if (Found->Letter != u'\0')
                Out.Field(rtl::String(Run > Found->Longest ? Found->Longest : Run, Found->Letter));
        } else {
            for (std::size_t K = 0; K < Run; ++K) {
                if (MapSeparator && C == Separator[0])
                    Out.Field(rtl::StringView(&SeparatorLetter, 1));
                else
                    Out.Literal(static_cast<char16_t>(C));
            }
        }
        I += Run;
    }
    return Out.Take();
}

} // namespace os

// The Windows side of the catalog: the catalogs built into the executable, chosen by the first of the
// user's preferred display languages. The choice goes beyond the original program, whose texts were
// Japanese for everyone: Japanese still shows the ids, the texts as they always were, any other language
// its own catalog or English.

#include "rtl/Translation.h"
#include "rtl/win32/BuiltInCatalogs.h"

#include <windows.h>

#include <string>

namespace rtl {

namespace {

// None until ChooseLanguage: a program that never chooses (the unit tests) shows the ids.
const TMessageCatalog* Chosen = nullptr;

// The first of the user's display languages in the order of preference ("ja-JP"), empty when Windows
// does not say.
std::wstring FirstPreferredLanguage() {
    ULONG Count = 0;
    ULONG Size = 0;
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &Count, nullptr, &Size) || Size == 0)
        return {};
    // A list of names, each ending with a zero, and a zero after the last.
    std::wstring Names(Size, L'\0');
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &Count, Names.data(), &Size) || Count == 0)
        return {};
    return std::wstring(Names.c_str());
}

} // namespace

String Tr(const char* Id) {
    if (Chosen != nullptr)
        if (const auto Text = Chosen->Find(Id))
            return Utf8ToString(*Text);
    return Utf8ToString(Id);
}

void ChooseLanguage() {
    Chosen = CatalogForLanguage(FirstPreferredLanguage());
}

} // namespace rtl

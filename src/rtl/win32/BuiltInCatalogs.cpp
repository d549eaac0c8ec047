#include "rtl/win32/BuiltInCatalogs.h"

#include <string>
#include <vector>

namespace rtl {

namespace {

struct TLoaded {
    std::string Language;
    TMessageCatalog Catalog;
};

const std::vector<TLoaded>& Loaded() {
    static const std::vector<TLoaded> Catalogs = [] {
        std::vector<TLoaded> Out;
        for (const TBuiltInCatalog& C : BuiltInCatalogData())
            Out.push_back({C.Language, TMessageCatalog({reinterpret_cast<const char*>(C.Bytes), C.Size})});
        return Out;
    }();
    return Catalogs;
}

const TMessageCatalog* ByLanguage(std::string_view Language) {
    for (const TLoaded& L : Loaded())
        if (L.Language == Language && L.Catalog.Valid())
            return &L.Catalog;
    return nullptr;
}

// "pt-BR" as po/LINGUAS writes it, "pt_BR"; the language part in lower case. Only ASCII names are ours.
std::string LinguasName(std::wstring_view Name) {
    std::string Out;
    for (const wchar_t C : Name) {
        if (C > 0x7f)
            return {};
        Out += C == L'-' ? '_' : static_cast<char>(C);
    }
    for (char& C : Out) {
        if (C == '_')
            break;
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    }
    return Out;
}

} // namespace

const TMessageCatalog* CatalogForLanguage(std::wstring_view Name) {
    const std::string Whole = LinguasName(Name);
    const std::string Language = Whole.substr(0, Whole.find('_'));
    if (Language == "ja")
        return nullptr;
    if (const TMessageCatalog* Own = ByLanguage(Whole))
        return Own;
    if (const TMessageCatalog* Own = ByLanguage(Language))
        return Own;
    return ByLanguage("en");
}

} // namespace rtl

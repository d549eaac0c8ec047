#pragma once
// The catalogs that the Windows program carries inside itself: each language of po/LINGUAS but Japanese,
// compiled by msgfmt at build time (EmbedCatalogs.cmake). Japanese needs none: its texts are the ids.

#include "rtl/win32/MessageCatalog.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace rtl {

struct TBuiltInCatalog {
    const char* Language; // as po/LINGUAS names it: "en", "pt_BR"
    const unsigned char* Bytes;
    std::size_t Size;
};

// Every built-in catalog, as the build made them (BuiltInCatalogData.cpp, generated).
std::span<const TBuiltInCatalog> BuiltInCatalogData();

// The catalog for the user-interface language Name, as Windows names it ("ja-JP", "en-US", "pt-BR"): none
// for Japanese, which shows the ids; otherwise the language's own catalog, by its whole name or its
// language alone, and failing both, or for an empty name, English.
const TMessageCatalog* CatalogForLanguage(std::wstring_view Name);

} // namespace rtl

#include "xml/XMLNames.h"

namespace xml {

namespace {

bool IsNameStartChar(char32_t C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || C == ':' ||
           (C >= 0xC0 && C <= 0xD6) || (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) ||
           (C >= 0x370 && C <= 0x37D) || (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) ||
           (C >= 0x2070 && C <= 0x218F) || (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) ||
           (C >= 0xF900 && C <= 0xFDCF) || (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C) {
    return IsNameStartChar(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
           (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

// Decodes the code point at I and advances I; a lone surrogate yields 0xFFFFFFFF.
char32_t Next(rtl::StringView S, std::size_t& I) {
    const char16_t C = S[I++];
    if (C >= 0xD800 && C <= 0xDBFF) {
        if (I < S.size() && S[I] >= 0xDC00 && S[I] <= 0xDFFF) {
            return 0x10000 + ((char32_t(C) - 0xD800) << 10) + (char32_t(S[I++]) - 0xDC00);
        }
        return 0xFFFFFFFF;
    }
    if (C >= 0xDC00 && C <= 0xDFFF) {
        return 0xFFFFFFFF;
    }
    return C;
}

} // namespace

bool IsXMLName(rtl::StringView S) {
    if (S.empty()) {
        return false;
    }
    std::size_t I = 0;
    if (!IsNameStartChar(Next(S, I))) {
        return false;
    }
    while (I < S.size()) {
        if (!IsNameChar(Next(S, I))) {
            return false;
        }
    }
    return true;
}

bool IsQName(rtl::StringView S) {
    if (!IsXMLName(S)) {
        return false;
    }
    const auto Colon = S.find(u':');
    if (Colon == rtl::StringView::npos) {
        return true;
    }
    // The local part must itself start a name: "p:1x" is a Name but no QName.
    return Colon != 0 && S.find(u':', Colon + 1) == rtl::StringView::npos && IsXMLName(S.substr(Colon + 1));
}

bool IsXMLText(rtl::StringView S) {
    std::size_t I = 0;
    while (I < S.size()) {
        const char32_t C = Next(S, I);
        const bool Ok = C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) ||
                        (C >= 0xE000 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0x10FFFF);
        if (!Ok) {
            return false;
        }
    }
    return true;
}

rtl::StringView PrefixOf(rtl::StringView QName) {
    const auto Colon = QName.find(u':');
    return Colon == rtl::StringView::npos ? rtl::StringView() : QName.substr(0, Colon);
}

rtl::StringView LocalNameOf(rtl::StringView QName) {
    const auto Colon = QName.find(u':');
    return Colon == rtl::StringView::npos ? QName : QName.substr(Colon + 1);
}

} // namespace xml

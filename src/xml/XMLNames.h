#pragma once
// Character and name classes of XML 1.0 (fifth edition) and of namespaces in XML.

#include "rtl/UString.h"

namespace xml {

// The namespace that the prefix "xml" is bound to, always and without a declaration.
inline const rtl::String XmlNamespace = u"http://www.w3.org/XML/1998/namespace";

// A Name: NameStartChar NameChar*, colons allowed. The empty string is none.
bool IsXMLName(rtl::StringView S);
// A Name with at most one colon, neither first nor last (prefix:local or local).
bool IsQName(rtl::StringView S);
// Whether every code point of S is a Char of XML 1.0 (no lone surrogates, no U+FFFE/FFFF, only TAB, LF and
// CR below U+0020).
bool IsXMLText(rtl::StringView S);

// The part before the colon of a qualified name, or empty.
rtl::StringView PrefixOf(rtl::StringView QName);
// The part after the colon, or the whole name.
rtl::StringView LocalNameOf(rtl::StringView QName);

} // namespace xml

#pragma once
// Writes a document as the file holds it.
//
// The form is ours to choose and fixed here: UTF-8 without byte-order mark; each child of the document
// node (declaration, comments, document type, document element) followed by one LF, so the declaration
// stands on line 1, the document element starts on line 2 and the file ends with a line feed; no other
// white space but what text nodes hold; empty elements as <name/>; attributes in double quotes.
// A declaration naming another encoding is written naming UTF-8, since the bytes are UTF-8. CDATA whose
// data a section cannot carry ("]]>", CR) is written as escaped text.

#include "xml/XMLNode.h"

#include <string>

namespace xml {

// The document under DocumentNode as UTF-8 bytes. Raises rtl::EXMLDocError for content that XML cannot
// hold (characters outside XML's set, "--" in a comment, "?>" in processing instruction data), so that
// nothing is saved that would not load again.
std::string WriteXML(const IXMLNode& DocumentNode);

// Text with "&", "<", ">" and CR escaped; attribute values also with the double quote, TAB and LF, so that
// they read back unchanged.
rtl::String EscapeText(rtl::StringView S);
rtl::String EscapeAttribute(rtl::StringView S);

} // namespace xml

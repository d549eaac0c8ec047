#pragma once
// The shared reasons (xml/XMLParser.h) for the error codes of XmlLite's reader.

#include "rtl/UString.h"

namespace xml {

// Where in the document the reader stopped: XmlLite's codes say less than expat's, and the place tells
// "no document element" and "content after it" from a plain syntax error or a text cut short.
enum class TXmlLitePlace {
    Prolog,          // before the document element, every item so far complete
    PrologCutShort,  // before the document element, in a text that ends inside markup
    DocumentElement, // inside the document element
    AfterDocumentElement,
};

// The reason for Code, an HRESULT of XmlLite's reader, met at Place. A code of no shared kind is a syntax
// error with the code as its detail.
rtl::String XmlLiteReason(long Code, TXmlLitePlace Place);

} // namespace xml

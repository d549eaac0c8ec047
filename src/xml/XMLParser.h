#pragma once
// Parsing: a parser backend (xml/expat, xml/xmllite) reads the bytes of a document and reports what it
// finds to a builder, which makes the DOM out of it. Both backends report the same events for one file.

#include "rtl/Exceptions.h"
#include "rtl/UString.h"
#include "xml/XMLNode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

// Deepest element nesting a document may have, the document element counting 1; deeper files do not load
// and deeper elements cannot be added, so that every document that can be saved can be loaded again.
constexpr int MaxElementDepth = 256;

// Receives the content of a document in document order. A builder may raise an rtl::Exception; the parser
// then stops and reports it as a parse error at the current line.
class IXMLBuilder {
public:
    virtual ~IXMLBuilder() = default;
    // QName as written; NamespaceURI the one bound to its prefix (or the default namespace), or empty.
    // Attributes as written, in document order, namespace declarations included.
    virtual void StartElement(const rtl::String& QName, const rtl::String& NamespaceURI,
                              std::vector<TXMLAttribute> Attributes) = 0;
    virtual void EndElement() = 0;
    // Character data with entities expanded and line ends normalised; may come in several pieces, which
    // belong to one text node until the next other event.
    virtual void Text(rtl::StringView Data) = 0;
    virtual void CData(const rtl::String& Data) = 0;
    virtual void Comment(const rtl::String& Data) = 0;
    // The XML declaration comes as the target "xml" with its items as data: version="..." encoding="..."
    // standalone="...", those present, in that order, separated by one blank.
    virtual void ProcessingInstruction(const rtl::String& Target, const rtl::String& Data) = 0;
    // InternalSubset is the text between "[" and "]" as written, empty without one.
    virtual void DocumentType(const rtl::String& Name, const rtl::String& PublicId,
                              const rtl::String& SystemId, const rtl::String& InternalSubset) = 0;
};

// Parses a whole document (UTF-8, or UTF-16 LE/BE with a byte-order mark) into Builder. External entities
// are never loaded and entity expansion is bounded. ChunkSize > 0 feeds the parser that many bytes at a
// time. Raises rtl::EDOMParseError (see MakeParseError).
void ParseXML(std::string_view Bytes, IXMLBuilder& Builder, std::size_t ChunkSize = 0);

// Why a document does not parse. Each backend maps its parser's own codes onto these, so that one file is
// refused for the same reason, in the same words, on every platform.
enum class TParseErrorKind {
    NoElement,
    Syntax,
    Truncated,
    TagMismatch,
    DuplicateAttribute,
    JunkAfterElement,
    UndefinedEntity,
    ExternalEntity,
    EntityExpansion,
    TooDeep,
    UndeclaredPrefix,
    BadNamespaceDeclaration,
    BadName,
    Encoding,
};

// The reason a user reads: the kind's text, and " (Detail)" after it when there is a detail (a name, a
// limit, the parser's own code).
rtl::String ParseErrorReason(TParseErrorKind Kind, const rtl::String& Detail = {});

// The kind of a reason that ParseErrorReason made; false for any other text.
bool ParseErrorKindOf(rtl::StringView Reason, TParseErrorKind& Kind);

// The kind's name in the fixture table, e.g. "tag-mismatch".
std::string_view ParseErrorKindName(TParseErrorKind Kind);

// The error of a document that does not parse: Reason, CR LF, "行", ": ", Line, CR LF, and the first 40
// characters of the offending line's text.
rtl::EDOMParseError MakeParseError(const rtl::String& Reason, int Line, const rtl::String& LineText);

// The text of the 1-based line Line of Utf8 text (without its line end), or empty.
rtl::String SourceLine(std::string_view Utf8, int Line);

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points beyond U+10FFFF included), or npos.
std::size_t FirstMalformedUtf8(std::string_view Text);

// The document as UTF-8 without byte-order mark. A UTF-16 byte-order mark selects UTF-16 (LE or BE), and
// so does a NUL among the first two bytes of a text without mark (BE when the first is NUL); malformed
// UTF-16 becomes bytes that no UTF-8 parser accepts. Utf16 tells whether UTF-16 was read.
std::string SourceAsUtf8(std::string_view Bytes, bool& Utf16);

} // namespace xml

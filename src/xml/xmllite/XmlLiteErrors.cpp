#include "xml/xmllite/XmlLiteErrors.h"

#include "xml/XMLParser.h"

#include <windows.h>

#include <xmllite.h>

#include <cstdio>

namespace xml {

rtl::String XmlLiteReason(long Code, TXmlLitePlace Place) {
    using enum TParseErrorKind;
    switch (static_cast<unsigned long>(Code)) {
    case MX_E_INPUTEND:
        return ParseErrorReason(Place == TXmlLitePlace::Prolog ? NoElement : Truncated);
    case WC_E_ROOTELEMENT:
    case WC_E_SYNTAX:
        if (Place == TXmlLitePlace::AfterDocumentElement) {
            return ParseErrorReason(JunkAfterElement);
        }
        if (Code == static_cast<long>(WC_E_ROOTELEMENT)) {
            return ParseErrorReason(NoElement);
        }
        break;
    case WC_E_ELEMENTMATCH:
        return ParseErrorReason(TagMismatch);
    case WC_E_UNIQUEATTRIBUTE:
        return ParseErrorReason(DuplicateAttribute);
    case WC_E_UNDECLAREDENTITY:
        return ParseErrorReason(UndefinedEntity);
    case WC_E_NOEXTERNALENTITYREF:
    case WC_E_PARSEDENTITY:
        return ParseErrorReason(ExternalEntity);
    case SC_E_MAXENTITYEXPANSION:
        return ParseErrorReason(EntityExpansion);
    case SC_E_MAXELEMENTDEPTH:
        return ParseErrorReason(TooDeep);
    case NC_E_UNDECLAREDPREFIX:
        return ParseErrorReason(UndeclaredPrefix);
    case NC_E_EMPTYURI:
    case NC_E_XMLPREFIXRESERVED:
    case NC_E_XMLNSPREFIXRESERVED:
    case NC_E_XMLURIRESERVED:
    case NC_E_XMLNSURIRESERVED:
        return ParseErrorReason(BadNamespaceDeclaration);
    // Names that are XML names but no qualified names; a character that no name may hold is a syntax error,
    // as it is for expat.
    case NC_E_QNAMECHARACTER:
    case NC_E_QNAMECOLON:
    case NC_E_NAMECOLON:
        return ParseErrorReason(BadName);
    case MX_E_ENCODING:
    case MX_E_ENCODINGSWITCH:
    case MX_E_ENCODINGSIGNATURE:
    case XML_E_INVALIDENCODING:
        return ParseErrorReason(Encoding);
    default:
        break;
    }
    char Hex[16] = {};
    std::snprintf(Hex, sizeof Hex, "0x%08lX", static_cast<unsigned long>(Code));
    return ParseErrorReason(Syntax, rtl::Utf8ToString(Hex));
}

} // namespace xml

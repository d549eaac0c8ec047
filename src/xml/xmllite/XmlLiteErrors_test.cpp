// XmlLite's error codes onto the shared kinds. Wine's reader lets some documents pass that Windows' refuses
// (an undeclared prefix, a duplicate attribute), so the fixture table alone would not see this mapping
// drift under Wine: the codes are held to their kinds here.

#include "xml/xmllite/XmlLiteErrors.h"

#include "xml/XMLParser.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <xmllite.h>

#include <string>

namespace xml {
namespace {

struct TCodeCase {
    unsigned long Code;
    TXmlLitePlace Place;
    TParseErrorKind Kind;
};

TEST(XmlLiteErrors, EveryCodeAFixtureMeetsMapsOntoItsSharedKind) {
    using enum TParseErrorKind;
    constexpr auto Prolog = TXmlLitePlace::Prolog;
    constexpr auto Cut = TXmlLitePlace::PrologCutShort;
    constexpr auto Inside = TXmlLitePlace::DocumentElement;
    constexpr auto After = TXmlLitePlace::AfterDocumentElement;
    const TCodeCase Cases[] = {
        {MX_E_INPUTEND, Prolog, NoElement}, // nothing but blanks, a declaration or comments
        {MX_E_INPUTEND, Cut, Truncated},
        {MX_E_INPUTEND, Inside, Truncated},
        {MX_E_INPUTEND, After, Truncated},
        {WC_E_ROOTELEMENT, Prolog, NoElement},
        {WC_E_ROOTELEMENT, After, JunkAfterElement},
        {WC_E_SYNTAX, After, JunkAfterElement}, // a second element or text after the first
        {WC_E_SYNTAX, Inside, Syntax},
        {WC_E_SYNTAX, Prolog, Syntax},
        {WC_E_ELEMENTMATCH, Inside, TagMismatch},
        {WC_E_UNIQUEATTRIBUTE, Inside, DuplicateAttribute},
        {WC_E_UNDECLAREDENTITY, Inside, UndefinedEntity},
        {WC_E_NOEXTERNALENTITYREF, Inside, ExternalEntity},
        {WC_E_PARSEDENTITY, Inside, ExternalEntity},
        {SC_E_MAXENTITYEXPANSION, Inside, EntityExpansion},
        {SC_E_MAXELEMENTDEPTH, Inside, TooDeep},
        {NC_E_UNDECLAREDPREFIX, Prolog, UndeclaredPrefix},
        {NC_E_UNDECLAREDPREFIX, Inside, UndeclaredPrefix},
        {NC_E_EMPTYURI, Inside, BadNamespaceDeclaration},
        {NC_E_XMLPREFIXRESERVED, Inside, BadNamespaceDeclaration},
        {NC_E_XMLNSPREFIXRESERVED, Inside, BadNamespaceDeclaration},
        {NC_E_XMLURIRESERVED, Inside, BadNamespaceDeclaration},
        {NC_E_XMLNSURIRESERVED, Inside, BadNamespaceDeclaration},
        {NC_E_QNAMECHARACTER, Inside, BadName},
        {NC_E_QNAMECOLON, Inside, BadName},
        {NC_E_NAMECOLON, Inside, BadName},
        {MX_E_ENCODING, Prolog, Encoding},
        {MX_E_ENCODINGSWITCH, Prolog, Encoding},
        {MX_E_ENCODINGSIGNATURE, Prolog, Encoding},
        {XML_E_INVALIDENCODING, Inside, Encoding},
        {WC_E_NAMECHARACTER, Inside, Syntax},
        {WC_E_XMLCHARACTER, Inside, Syntax},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Code) + " at place " + std::to_string(static_cast<int>(C.Place)));
        const rtl::String Reason = XmlLiteReason(static_cast<long>(C.Code), C.Place);
        TParseErrorKind Kind{};
        ASSERT_TRUE(ParseErrorKindOf(Reason, Kind)) << rtl::StringToUtf8(Reason);
        EXPECT_EQ(ParseErrorKindName(Kind), ParseErrorKindName(C.Kind));
    }
}

TEST(XmlLiteErrors, ASyntaxErrorNamesTheCode) {
    EXPECT_EQ(XmlLiteReason(static_cast<long>(WC_E_SYNTAX), TXmlLitePlace::DocumentElement),
              ParseErrorReason(TParseErrorKind::Syntax, u"0xC00CEE2D"));
    EXPECT_EQ(XmlLiteReason(static_cast<long>(WC_E_GREATERTHAN), TXmlLitePlace::Prolog),
              ParseErrorReason(TParseErrorKind::Syntax, u"0xC00CEE23"));
}

} // namespace
} // namespace xml

#include "xml/XMLWriter.h"

#include "rtl/Exceptions.h"
#include "xml/XMLDocument.h"

#include <gtest/gtest.h>

namespace xml {
namespace {

IXMLDocumentPtr Loaded(std::string_view Text) {
    auto Doc = NewXMLDocument();
    Doc->SetActive(true);
    Doc->LoadFromBytes(Text);
    return Doc;
}

TEST(XMLWriter, TextAndAttributeValuesReadBackUnchanged) {
    const rtl::String Values[] = {
        u"a<b&c>d",   u"&amp; already",       u"]]> inside", u"cr\r\nlf\nlone\rcr",
        u"tab\there", u"\"quoted\" 'single'", u"  padded  ", u"日本語 😀",
    };
    for (const auto& V : Values) {
        SCOPED_TRACE(rtl::StringToUtf8(V));
        auto Doc = Loaded("<r><v/></r>");
        const IXMLNodePtr E = Doc->DocumentElement()->ChildNodes().Get(0);
        E->SetText(V);
        E->SetAttribute(u"a", V);
        auto Again = Loaded(Doc->SaveToBytes());
        const IXMLNodePtr E2 = Again->DocumentElement()->ChildNodes().Get(0);
        EXPECT_EQ(E2->Text(), V);
        EXPECT_EQ(E2->GetAttribute(u"a"), V);
    }
}

TEST(XMLWriter, EscapedForms) {
    EXPECT_EQ(EscapeText(u"a<b&c>\r\n\t\""), u"a&lt;b&amp;c&gt;&#13;\n\t\"");
    EXPECT_EQ(EscapeAttribute(u"a<b&c>\r\n\t\"'"), u"a&lt;b&amp;c&gt;&#13;&#10;&#9;&quot;'");
}

TEST(XMLWriter, CDataThatNoSectionCarriesBecomesText) {
    auto Doc = Loaded("<r><![CDATA[x]]></r>");
    const IXMLNodePtr R = Doc->DocumentElement();
    EXPECT_EQ(Doc->SaveToBytes(), "<r><![CDATA[x]]></r>\n");
    R->SetText(u"a]]>b\r");
    EXPECT_EQ(Doc->SaveToBytes(), "<r>a]]&gt;b&#13;</r>\n");
    EXPECT_EQ(Loaded(Doc->SaveToBytes())->DocumentElement()->Text(), u"a]]>b\r");
}

TEST(XMLWriter, ContentXMLCannotHoldIsRefused) {
    const struct {
        const char* Name;
        std::string Source;
        rtl::String Value; // set as text of the document element's first child
    } Cases[] = {
        {"control character in text", "<r><v/></r>", u"a\x01"},
        {"lone surrogate in text", "<r><v/></r>", rtl::String(1, char16_t(0xD800))},
        {"U+FFFF", "<r><v/></r>", u"\uFFFF"},
        {"double hyphen in a comment", "<r><!--c--></r>", u"a--b"},
        {"hyphen ending a comment", "<r><!--c--></r>", u"a-"},
        {"end of a processing instruction in its data", "<r><?pi d?></r>", u"a?>b"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Doc = Loaded(C.Source);
        Doc->DocumentElement()->ChildNodes().Get(0)->SetText(C.Value);
        EXPECT_THROW(Doc->SaveToBytes(), rtl::EXMLDocError);
    }
    auto Doc = Loaded("<r/>");
    Doc->DocumentElement()->SetAttribute(u"a", u"\x1F");
    EXPECT_THROW(Doc->SaveToBytes(), rtl::EXMLDocError);
}

} // namespace
} // namespace xml

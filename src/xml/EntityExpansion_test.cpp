#include "xml/EntityExpansion.h"

#include "rtl/Exceptions.h"
#include "xml/XMLDocument.h"
#include "xml/XMLParser.h"

#include <gtest/gtest.h>

namespace xml {
namespace {

// Entities e0 .. e<Count - 1>, each but e0 referring to the one before, written as Link writes a reference.
std::string Chain(
    int Count, std::string (*Link)(int) = [](int I) { return "&e" + std::to_string(I) + ";"; }) {
    std::string Text = "<!ENTITY e0 \"x\">\n";
    for (int I = 1; I < Count; ++I) {
        Text += "<!ENTITY e" + std::to_string(I) + " \"" + Link(I - 1) + "\">\n";
    }
    return Text;
}

std::string Repeat(const std::string& S, int Count) {
    std::string Out;
    for (int I = 0; I < Count; ++I) {
        Out += S;
    }
    return Out;
}

TEST(EntityExpansion, TheFirstReferencePastABoundIsFound) {
    const std::string Big = "<!ENTITY big \"" + std::string(MaxEntityExpansion / 16, 'x') + "\">";
    const std::string Deep = std::to_string(MaxEntityDepth);        // the last entity of a chain at the bound
    const std::string TooDeep = std::to_string(MaxEntityDepth + 1); // and of one a level deeper
    const struct {
        const char* Name;
        std::string Text;
        const char* At; // the last occurrence of this marks the reference past a bound; none: none is
        bool Recursive;
    } Cases[] = {
        {"no internal subset", "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&e1;</r>", nullptr, false},
        {"a chain at the depth bound", "<!DOCTYPE r [" + Chain(MaxEntityDepth) + "]><r>&e" + Deep + ";</r>",
         nullptr, false},
        {"one level deeper", "<!DOCTYPE r [" + Chain(MaxEntityDepth + 1) + "]><r>&e" + Deep + ";</r>", "&e",
         false},
        {"a chain of 30,000", "<!DOCTYPE r [" + Chain(30000) + "]><r>a&amp;&e29999;</r>", "&e", false},
        {"in an attribute value", "<!DOCTYPE r [" + Chain(30000) + "]><r a='&e29999;'/>", "&e", false},
        {"in an attribute-list default",
         "<!DOCTYPE r [" + Chain(30000) + "<!ATTLIST r a CDATA '&e29999;'>]><r/>", "&e29999;'", false},
        {"links made of character references",
         "<!DOCTYPE r [" +
             Chain(MaxEntityDepth + 1, [](int I) { return "&#38;e" + std::to_string(I) + ";"; }) + "]><r>&e" +
             Deep + ";</r>",
         "&e", false},
        {"references that expand nothing",
         "<!DOCTYPE r [" + Chain(MaxEntityDepth + 1) + "]><r><!-- &e" + Deep + "; --><![CDATA[&e" + Deep +
             ";]]><?pi &e" + Deep + ";?>&#38;e" + Deep + ";&amp;e" + Deep + ";</r>",
         nullptr, false},
        {"brackets and declarations in literals and comments",
         "<!DOCTYPE r [<!ENTITY a ']>'><!-- ]> --><?pi ]>?><!ENTITY % p '<!ENTITY e0 \"y\">'>" +
             Chain(MaxEntityDepth + 1) + "]><r>&a;&e" + Deep + ";</r>",
         "&e", false},
        {"the first declaration of a name counts",
         "<!DOCTYPE r [<!ENTITY e1 'flat'>" + Chain(MaxEntityDepth + 1) + "]><r>&e" + Deep + ";</r>", nullptr,
         false},
        {"expansion at the bound", "<!DOCTYPE r [" + Big + "]><r>" + Repeat("&big;", 16) + "</r>", nullptr,
         false},
        {"one reference more", "<!DOCTYPE r [" + Big + "]><r>" + Repeat("&big;", 17) + "</r>", "&big;",
         false},
        {"billion laughs",
         "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
         "<!ENTITY f '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]>"
         "<r>&g;</r>",
         "&g;", false},
        {"a recursion", "<!DOCTYPE r [<!ENTITY a 'x&b;'><!ENTITY b '&c;'><!ENTITY c '&a;'>]><r>&a;</r>",
         "&a;", true},
        {"a recursion that nothing refers to", "<!DOCTYPE r [<!ENTITY a '&a;'><!ENTITY b 'x'>]><r>&b;</r>",
         nullptr, false},
        {"a subset that never ends", "<!DOCTYPE r [" + Chain(30000) + "<r>&e29999;</r>", nullptr, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Overrun = FindEntityOverrun(C.Text, 0);
        if (C.At == nullptr) {
            EXPECT_FALSE(Overrun) << Overrun->Offset;
            continue;
        }
        ASSERT_TRUE(Overrun);
        EXPECT_EQ(Overrun->Offset, C.Text.rfind(C.At));
        EXPECT_EQ(Overrun->Recursive, C.Recursive);
    }
}

// The parser stops at the bound with the box's text and line; within it, the document type and its
// entities survive a load and a save.
TEST(EntityExpansion, TheParserKeepsTheBounds) {
    const std::string Flat = "<!DOCTYPE r [\n" + Chain(MaxEntityDepth) + "]>\n<r a='&e" +
                             std::to_string(MaxEntityDepth - 1) + ";'>&e" +
                             std::to_string(MaxEntityDepth - 1) + ";</r>";
    auto Doc = NewXMLDocument();
    Doc->SetActive(true);
    Doc->LoadFromBytes(Flat);
    EXPECT_EQ(rtl::StringToUtf8(Doc->DocumentElement()->Text()), "x");
    EXPECT_EQ(rtl::StringToUtf8(Doc->DocumentElement()->GetAttribute(u"a")), "x");
    const std::string Saved = Doc->SaveToBytes();
    EXPECT_NE(Saved.find("<!ENTITY e15 \"&e14;\">"), std::string::npos) << Saved;
    auto Again = NewXMLDocument();
    Again->SetActive(true);
    Again->LoadFromBytes(Saved);
    EXPECT_EQ(Again->SaveToBytes(), Saved);

    const std::string Default(MaxEntityExpansion / 16, 'x');
    const struct {
        const char* Name;
        std::string Text;
        std::string Reason;
        int Line;
    } Cases[] = {
        {"too deep", "<!DOCTYPE r [\n" + Chain(MaxEntityDepth + 1) + "]>\n<r>&e16;</r>",
         "エンティティの展開が大きすぎます", MaxEntityDepth + 4},
        {"recursive", "<!DOCTYPE r [\n<!ENTITY a '&b;'>\n<!ENTITY b '&a;'>\n]>\n<r>\n&b;</r>",
         "エンティティの展開が大きすぎます", 6},
        {"defaulted attributes beyond the bound",
         "<!DOCTYPE r [<!ATTLIST a x CDATA '" + Default + "'>]>\n<r>\n" + Repeat("<a/>", 16) + "\n<a/></r>",
         "エンティティの展開が大きすぎます", 4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const std::size_t Chunk : {0u, 1u}) {
            try {
                auto D = NewXMLDocument();
                D->SetActive(true);
                D->LoadFromBytes(C.Text, Chunk);
                ADD_FAILURE() << "loaded";
            } catch (const rtl::EDOMParseError& E) {
                EXPECT_EQ(rtl::StringToUtf8(E.Reason()), C.Reason);
                EXPECT_EQ(E.Line(), C.Line);
            }
        }
    }
}

} // namespace
} // namespace xml

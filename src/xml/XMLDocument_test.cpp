/*
 * Exercises XML documents through their public interfaces, without touching the disk: text is
 * loaded from memory, edited through nodes and child lists, then saved back to bytes or queried.
 * Parse builds the active document that nearly all tests start from, and Body gives the saved form
 * without its final line end. Several tests run a table of cases, with SCOPED_TRACE naming the
 * failing one. No state is shared between tests, but within a test later steps often rely on the
 * edits made by earlier ones.
 */
#include "xml/XMLDocument.h"

#include "rtl/Exceptions.h"
#include "xml/XMLParser.h"

#include <gtest/gtest.h>

#include <random>

namespace xml {
namespace {

// The document must be active before it is loaded. Options and the indent unit are set after the
// load, so the source is read with a new document's settings and they apply to the edits a test
// makes afterwards. A malformed Text raises EDOMParseError out of this helper.
IXMLDocumentPtr Parse(std::string_view Text, TXMLDocOptions Options = 0, const rtl::String& Indent = u"\t") {
    auto Doc = NewXMLDocument();
    Doc->SetActive(true);
    Doc->LoadFromBytes(Text);
    Doc->SetOptions(Options);
    Doc->SetNodeIndentStr(Indent);
    return Doc;
}

// The document as written, without the line end the writer puts after the document element.
std::string Body(const IXMLDocumentPtr& Doc) {
    std::string S = Doc->SaveToBytes();
    // The empty check must come first, since back() on an empty string is undefined. One line end
    // at most is removed, so "<root/>\n" becomes "<root/>".
    if (!S.empty() && S.back() == '\n') {
        S.pop_back();
    }
    return S;
}

// Expected strings show the white space each insertion adds. In the nested case A, B and C sit at
// depths 1, 2 and 3, so they follow one, two and three tabs, and each closing tag returns to its
// own element's depth. The cases on loaded elements show that existing content is not reformatted:
// only the surroundings of the new node change.
TEST(XMLDocument, AutoIndentInsertionRule) {
    struct Step {
        const char16_t* Parent; // path of element names from the document element, "" for itself
        const char16_t* Name;
        // Position among the parent's child nodes, or -1 to append.
        int Index;
    };
    const struct {
        const char* Name;
        std::string Source;
        std::vector<Step> Steps;
        std::string Want;
    } Cases[] = {
        {"first and second child of the document element",
         "<root/>",
         {{u"", u"A", -1}, {u"", u"B", -1}},
         "<root>\n\t<A/>\n\t<B/>\n</root>"},
        {"nested children indent by depth",
         "<root/>",
         {{u"", u"A", -1}, {u"A", u"B", -1}, {u"A/B", u"C", -1}},
         "<root>\n\t<A>\n\t\t<B>\n\t\t\t<C/>\n\t\t</B>\n\t</A>\n</root>"},
        {"element loaded from a file: same line after one unit",
         "<root><A/></root>",
         {{u"", u"B", -1}},
         "<root><A/>\t<B/>\n</root>"},
        {"loaded element with text after its last child gets no trailing text",
         "<root><A/>x</root>",
         {{u"", u"B", 1}},
         "<root><A/><B/>x</root>"},
        {"insertion at an index into an empty element",
         "<root><A/></root>",
         {{u"A", u"B", 0}},
         "<root><A><B/>\n\t</A></root>"},
        {"insertion at an index before an element",
         "<root><A/></root>",
         {{u"", u"B", 0}},
         "<root><B/>\n\t<A/></root>"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Doc = Parse(C.Source, doNodeAutoIndent);
        for (const auto& S : C.Steps) {
            IXMLNodePtr P = Doc->DocumentElement();
            rtl::String Path = S.Parent;
            // Walks down one name per turn. For "A/B", Slash is 1, so the step goes to A and
            // leaves "B"; then Slash is npos, substr takes the whole rest and Path becomes empty,
            // ending the loop. An empty path leaves P at the document element.
            while (!Path.empty()) {
                const auto Slash = Path.find(u'/');
                P = P->ChildNodes().NodeByName(Path.substr(0, Slash));
                Path = Slash == rtl::String::npos ? rtl::String() : Path.substr(Slash + 1);
            }
            P->AddChild(S.Name, S.Index);
        }
        EXPECT_EQ(Body(Doc), C.Want);
    }
}

TEST(XMLDocument, IndentationUsesTheDocumentsUnitOnlyWhenSwitchedOn) {
    auto Doc = Parse("<root/>", doNodeAutoIndent, u"  ");
    // AddChild returns the new node, so B becomes a child of A at depth 2 and is preceded by two
    // units, four spaces.
    Doc->DocumentElement()->AddChild(u"A")->AddChild(u"B");
    EXPECT_EQ(Body(Doc), "<root>\n  <A>\n    <B/>\n  </A>\n</root>");

    auto Plain = Parse("<root/>", 0);
    Plain->DocumentElement()->AddChild(u"A")->AddChild(u"B");
    EXPECT_EQ(Body(Plain), "<root><A><B/></A></root>");
}

// The two sources differ in the parent's namespace. With r in none, "Set1" matches p:Set1 by local
// name although that element is in urn:b. With r in urn:a, the same element is skipped and the
// lookup gives the second child, n='2'. The processing instruction comes first to show that its
// target never counts as a match.
TEST(XMLDocument, ChildLookupRule) {
    const std::string NoNamespace = "<r xmlns:p='urn:b'><?Set1 a PI is no element?>"
                                    "<p:Set1 n='1'/><Set1 n='2'/><set2 n='3'/><Set2 n='4'/></r>";
    const std::string WithNamespace = "<r xmlns='urn:a' xmlns:p='urn:b'><p:Set1 n='1'/><Set1 n='2'/>"
                                      "<Other xmlns='urn:other' n='3'/><Other xmlns='URN:A' n='4'/></r>";
    const struct {
        // A reference, so the source strings must be declared before the table and outlive it.
        const std::string& Source;
        const char16_t* Name;
        const char* WantN; // the n attribute of the match, nullptr for none
    } Cases[] = {
        {NoNamespace, u"Set1", "1"},   // local name, first in document order
        {NoNamespace, u"p:Set1", "1"}, // qualified name
        {NoNamespace, u"q:Set1", nullptr},
        {NoNamespace, u"Set2", "4"}, // case-sensitive
        {NoNamespace, u"SET2", nullptr},
        {NoNamespace, u"", nullptr},
        {WithNamespace, u"Set1", "2"}, // a child in another namespace than its parent does not match
        {WithNamespace, u"p:Set1", nullptr},
        {WithNamespace, u"Other", "4"}, // the namespace URI compares ignoring ASCII case
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Name));
        auto Doc = Parse(C.Source);
        const IXMLNodePtr N = Doc->DocumentElement()->ChildNodes().FindNode(C.Name);
        if (!C.WantN) {
            EXPECT_EQ(N, nullptr);
        } else {
            // ASSERT leaves the test on a null result, which keeps the next line from
            // dereferencing it.
            ASSERT_NE(N, nullptr);
            EXPECT_EQ(N->GetAttribute(u"n"), rtl::Utf8ToString(C.WantN));
        }
    }
}

TEST(XMLDocument, NameIndexAgreesWithAScanUnderInsertAndDelete) {
    // Long child lists are looked up through an index; it must give what a scan in document order gives.
    auto Doc = Parse("<root/>");
    IXMLNodePtr Root = Doc->DocumentElement();
    // The fixed seed makes each run repeat the same edits, so a failing round can be reproduced.
    std::mt19937 Rng(7);
    std::vector<rtl::String> Names = {u"p:a"};
    for (int I = 0; I < 40; ++I) {
        Names.push_back(rtl::String(1, static_cast<char16_t>(u'a' + I % 26)) + rtl::IntToStr(I / 26));
    }
    // The prefix must be declared before p:a is first added, because an undeclared prefix is
    // refused.
    Root->SetAttribute(u"xmlns:p", u"urn:p");
    int Serial = 0;
    for (int Round = 0; Round < 3000; ++Round) {
        IXMLNodeList& L = Root->ChildNodes();
        // Growing first, then shrinking, so that names disappear from the index too.
        const bool Grow = Round < 1500 ? Rng() % 3 != 0 : Rng() % 3 == 0;
        // An empty list always grows; otherwise the deletion below would take a remainder by zero.
        // About two rounds in three add a child in the first half, and one in three in the second.
        if (Grow || L.Count() == 0) {
            // Mostly appends, which keep the index; now and then an insertion elsewhere, which drops it.
            const int Index = Rng() % 8 ? -1 : static_cast<int>(Rng() % (L.Count() + 1));
            // An explicit index may equal Count(), which inserts at the end.
            Root->AddChild(Names[Rng() % Names.size()], Index)->SetAttribute(u"n", Serial++);
        } else {
            L.Delete(static_cast<int>(Rng() % L.Count()));
        }
        // Looks up a random name, the qualified p:a and the fixed a0, after every single edit, so
        // a stale index shows up in the round that caused it.
        for (const auto& Name : {Names[Rng() % Names.size()], Names[0], rtl::String(u"a0")}) {
            IXMLNodePtr Scan;
            for (int I = 0; I < L.Count() && !Scan; ++I) {
                const IXMLNodePtr C = L.Get(I);
                // This plain comparison of names is enough as the reference because the root has
                // no namespace, so no child is ruled out by its own.
                if (C->NodeName() == Name || C->LocalName() == Name) {
                    Scan = C;
                }
            }
            // Compares the nodes themselves, not their names, so finding a later duplicate fails.
            // Both sides are null when the name is absent.
            ASSERT_EQ(L.FindNode(Name), Scan) << "round " << Round;
        }
    }
}

TEST(XMLDocument, NewChildTakesParentsPrefixAndNamespace) {
    auto Doc = Parse("<p:root xmlns:p='urn:p' xmlns:q='urn:q'><plain xmlns='urn:d'/></p:root>");
    const IXMLNodePtr Root = Doc->DocumentElement();
    const IXMLNodePtr A = Root->AddChild(u"A");
    EXPECT_EQ(A->NodeName(), u"p:A");
    EXPECT_EQ(A->NamespaceURI(), u"urn:p");
    const IXMLNodePtr Q = Root->AddChild(u"q:B");
    EXPECT_EQ(Q->NamespaceURI(), u"urn:q");
    // Child 0 is still the loaded plain element, since the two calls above append. It has a
    // default namespace and no prefix, so C gets none either.
    const IXMLNodePtr D = Root->ChildNodes().Get(0)->AddChild(u"C");
    EXPECT_EQ(D->NodeName(), u"C");
    EXPECT_EQ(D->NamespaceURI(), u"urn:d");
    // The written document reads back with the same names and namespaces.
    auto Again = Parse(Doc->SaveToBytes());
    // The unprefixed name finds p:A because the child shares its parent's namespace.
    const IXMLNodePtr A2 = Again->DocumentElement()->ChildNodes().NodeByName(u"A");
    EXPECT_EQ(A2->NodeName(), u"p:A");
    EXPECT_EQ(A2->NamespaceURI(), u"urn:p");
}

TEST(XMLDocument, InvalidElementNamesAreRefusedAndChangeNothing) {
    const char16_t* Names[] = {u"", u"1a", u"a b", u"-a", u"a:", u":a", u"a:b:c", u"a<", u"u:x", u"xmlns:x"};
    // Indentation is on so that white space inserted before the name is checked would show up in
    // the child count.
    auto Doc = Parse("<root/>", doNodeAutoIndent);
    const IXMLNodePtr Root = Doc->DocumentElement();
    for (const char16_t* Name : Names) {
        SCOPED_TRACE(rtl::StringToUtf8(Name));
        EXPECT_THROW(Root->AddChild(Name), rtl::EXMLDocError);
        EXPECT_EQ(Root->ChildNodes().Count(), 0);
        EXPECT_FALSE(Doc->Modified());
    }
    EXPECT_NO_THROW(Root->AddChild(u"設定_1.x-y"));
    // The xml prefix is bound by the XML standard and needs no declaration here, unlike u:x above.
    EXPECT_NO_THROW(Root->AddChild(u"xml:lang-ok"));
}

TEST(XMLDocument, AcceptedNamesAlwaysLoadAgain) {
    // Editions of XML disagree on letters outside ASCII; whatever the facility accepts, its parser reads.
    const rtl::String Names[] = {u"\uFFFD",  u"\u0E01",   u"a\u0E33",    u"\u00B7a", u"a\u00B7", u"\u3000",
                                 u"\u30FCx", u"x:\uFFFD", u"\U00010000", u"\u2070",  u"設定"};
    for (const auto& Name : Names) {
        SCOPED_TRACE(rtl::StringToUtf8(Name));
        auto Doc = Parse("<root xmlns:x='urn:x'/>");
        try {
            Doc->DocumentElement()->AddChild(Name);
            // A name refused here or in the line before ends the case; one that both calls accept
            // must survive saving and loading.
            Doc->DocumentElement()->SetAttribute(Name, u"v");
        } catch (const rtl::EXMLDocError&) {
            continue;
        }
        EXPECT_NO_THROW(Parse(Doc->SaveToBytes()));
    }
}

// Text is defined for an element with no child or with a single text or CDATA child. An element
// child, or several children such as the text, comment and text of "a<!--c-->b", makes both getter
// and setter raise.
TEST(XMLDocument, TextGetterAndSetterRule) {
    const struct {
        const char* Source;
        const char16_t* Want; // nullptr: the getter and the setter raise the document error
    } Cases[] = {
        {"<v/>", u""},
        {"<v>10</v>", u"10"},
        {"<v><![CDATA[<x>]]></v>", u"<x>"},
        {"<v><a/></v>", nullptr},
        {"<v>a<!--c-->b</v>", nullptr},
        {"<v><![CDATA[a]]>b</v>", nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Source);
        auto Doc = Parse(C.Source);
        const IXMLNodePtr V = Doc->DocumentElement();
        if (!C.Want) {
            try {
                (void)V->Text();
                ADD_FAILURE() << "no error";
            } catch (const rtl::EXMLDocError& E) {
                EXPECT_NE(E.Message().find(u"\"v\""), rtl::String::npos) << "the message names the element";
            }
            // The saved bytes are compared before and after to show that a refused SetText leaves
            // the content as it was.
            const std::string Before = Doc->SaveToBytes();
            EXPECT_THROW(V->SetText(u"x"), rtl::EXMLDocError);
            EXPECT_EQ(Doc->SaveToBytes(), Before);
            EXPECT_FALSE(Doc->Modified());
            continue;
        }
        EXPECT_EQ(V->Text(), C.Want);
        // -1 marks an empty element, which has no child type to preserve.
        const int Kind = V->HasChildNodes() ? static_cast<int>(V->ChildNodes().Get(0)->NodeType()) : -1;
        V->SetText(u"a<b");
        EXPECT_EQ(V->Text(), u"a<b");
        EXPECT_EQ(V->ChildNodes().Count(), 1);
        if (Kind >= 0) {
            EXPECT_EQ(static_cast<int>(V->ChildNodes().Get(0)->NodeType()), Kind)
                << "a CDATA child stays one";
        }
        EXPECT_TRUE(Doc->Modified());
    }
}

TEST(XMLDocument, WhichCallsSetModified) {
    auto Doc = Parse("<root a='1'><v>1</v></root>");
    const IXMLNodePtr Root = Doc->DocumentElement();
    const IXMLNodePtr V = Root->ChildNodes().Get(0);
    // Clears the flag before each call, so every check stands alone in that respect. The edits
    // themselves accumulate: the w appended in one check is deleted in the next.
    const auto Check = [&](const char* What, bool Want, auto&& Call) {
        SCOPED_TRACE(What);
        Doc->SetModified(false);
        Call();
        EXPECT_EQ(Doc->Modified(), Want);
    };
    Check("reading text, attributes and children", false, [&] {
        (void)V->Text();
        (void)Root->GetAttribute(u"a");
        (void)Root->ChildNodes().FindNode(u"v");
        (void)Doc->SaveToBytes();
    });
    // The flag follows the call and not a difference in value, so writing the same text still sets
    // it.
    Check("setting the same text", true, [&] { V->SetText(u"1"); });
    Check("setting the same attribute", true, [&] { Root->SetAttribute(u"a", u"1"); });
    Check("setting an integer attribute", true, [&] { V->SetAttribute(u"Type", 9); });
    Check("removing an attribute", true, [&] { Root->RemoveAttribute(u"a"); });
    Check("appending a child", true, [&] { Root->AddChild(u"w"); });
    Check("deleting a child by name", true, [&] { EXPECT_EQ(Root->ChildNodes().Delete(u"w"), 1); });
    Check("deleting a name that is not there", false,
          [&] { EXPECT_EQ(Root->ChildNodes().Delete(u"zz"), -1); });
    EXPECT_EQ(V->GetAttribute(u"Type"), u"9");
    EXPECT_EQ(V->GetAttribute(u"missing"), u"");
}

TEST(XMLDocument, LookupAndIndexErrorsCarryTheirTexts) {
    auto Doc = Parse("<root><a/></root>");
    IXMLNodeList& L = Doc->DocumentElement()->ChildNodes();
    try {
        L.NodeByName(u"設定");
        ADD_FAILURE();
    } catch (const rtl::EXMLDocError& E) {
        EXPECT_EQ(E.Message(), u"ノード \"設定\" が見つかりません");
    }
    // With a single child the only valid index is 0, so these are the nearest values outside on
    // either side.
    for (const int Index : {-1, 1}) {
        try {
            L.Get(Index);
            ADD_FAILURE();
        } catch (const rtl::EListError& E) {
            EXPECT_EQ(E.Message(),
                      u"リストのインデックスが範囲を超えています (" + rtl::IntToStr(Index) + u")");
        }
    }
    EXPECT_THROW(L.Delete(5), rtl::EListError);
    EXPECT_EQ(L.Count(), 1);
}

TEST(XMLDocument, DeclarationItems) {
    auto Doc = NewXMLDocument();
    Doc->SetActive(true);
    // Encoding is set before version on purpose of the check below: the declaration is written
    // with version first whatever the order of the calls.
    Doc->SetEncoding(u"utf-8");
    Doc->SetVersion(u"1.0");
    Doc->AddChild(u"root");
    EXPECT_EQ(Doc->SaveToBytes(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root/>\n");
    // The declaration counts as a child node of the document, next to the root.
    EXPECT_EQ(Doc->ChildNodes().Count(), 2);
    EXPECT_THROW(Doc->AddChild(u"second"), rtl::EXMLDocError);

    auto Loaded = Parse("<?xml version='1.0' standalone='yes'?><r/>");
    // The new item goes between version and standalone, and the existing items are kept.
    Loaded->SetEncoding(u"UTF-8");
    EXPECT_EQ(Loaded->ChildNodes().Get(0)->NodeValue(),
              u"version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"");
    EXPECT_EQ(Loaded->Version(), u"1.0");
}

TEST(XMLDocument, DepthIsBoundedSoEverySavedDocumentLoads) {
    auto Doc = Parse("<a/>");
    IXMLNodePtr N = Doc->DocumentElement();
    // The document element is depth 1, so the loop starts at 2 and leaves N at exactly
    // MaxElementDepth. One more level must raise, while the document at the limit must still load.
    for (int Depth = 2; Depth <= MaxElementDepth; ++Depth) {
        N = N->AddChild(u"a");
    }
    EXPECT_THROW(N->AddChild(u"a"), rtl::EXMLDocError);
    EXPECT_NO_THROW(Parse(Doc->SaveToBytes()));
}

TEST(XMLDocument, NodesOutliveTheirDocumentSafely) {
    IXMLNodePtr Kept;
    {
        auto Doc = Parse("<root><a>1</a></root>");
        Kept = Doc->DocumentElement()->ChildNodes().Get(0);
        // Deactivating detaches the nodes, and the document itself is released at the end of the
        // block; Kept alone keeps its node alive.
        Doc->SetActive(false);
    }
    EXPECT_EQ(Kept->ParentNode(), nullptr);
    Kept->SetText(u"2"); // no document to mark any more
    EXPECT_EQ(Kept->Text(), u"2");
}

TEST(XMLDocument, FailedLoadKeepsTheContent) {
    auto Doc = Parse("<root/>");
    // The unclosed element makes parsing fail, and the earlier root must still be in place
    // afterwards.
    EXPECT_THROW(Doc->LoadFromBytes("<root>"), rtl::EDOMParseError);
    EXPECT_EQ(Doc->DocumentElement()->NodeName(), u"root");
}

} // namespace
} // namespace xml

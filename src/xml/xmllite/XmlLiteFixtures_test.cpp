// The shared fixture table (tests/fixtures/xml) held against the XmlLite backend: every NAME.xml gives the
// DOM of NAME.dom, or the error line of NAME.err, fed whole and one byte at a time, and what the writer
// makes of a loaded document loads back the same.
//
// Wine 8's xmllite falls short of Windows' own in ways listed under WineDifferences; under Wine those
// fixtures are reported and not compared. On Windows every fixture is compared.

#include "rtl/Exceptions.h"
#include "rtl/win32/Wine.h"
#include "xml/XMLDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace xml {
namespace {

const std::filesystem::path FixtureDir = std::filesystem::path(TAVELKO_SOURCE_DIR) / "tests/fixtures/xml";

struct TWineDifference {
    std::string_view Fixture;
    std::string_view What;
};

// Known differences of Wine 8's xmllite from Windows, for a document fed whole.
constexpr TWineDifference WineDifferences[] = {
    {"attributes.xml", "character references to TAB and LF in attribute values come out as blanks"},
    {"bad-billion-laughs.xml", "no internal DTD subset (E_NOTIMPL): refused at line 1, not at the reference"},
    {"bad-external-entity.xml",
     "no internal DTD subset (E_NOTIMPL): refused at line 1, not at the reference"},
    {"foreign-content.xml", "no internal DTD subset (E_NOTIMPL): the document does not load"},
    {"bad-duplicate-attribute.xml", "duplicate attributes are accepted"},
    {"bad-undeclared-prefix.xml", "an undeclared prefix is accepted, with no namespace"},
    {"bad-undefined-entity.xml", "an undefined entity reference is kept as text"},
};

std::string ReadBytes(const std::filesystem::path& P) {
    std::ifstream In(P, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

std::string Quote(const rtl::String& S) {
    std::string Out = "\"";
    for (const char C : rtl::StringToUtf8(S)) {
        switch (C) {
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        default:
            Out += C;
        }
    }
    return Out + "\"";
}

// The fixtures' dump format: one line per node, two blanks of indentation per level.
void Dump(const IXMLNode& N, int Depth, std::string& Out) {
    Out.append(static_cast<std::size_t>(Depth) * 2, ' ');
    const std::string Name = rtl::StringToUtf8(N.NodeName());
    switch (N.NodeType()) {
    case TNodeType::ntElement:
        Out += "element " + Name;
        if (!N.NamespaceURI().empty())
            Out += " {" + rtl::StringToUtf8(N.NamespaceURI()) + "}";
        for (const auto& A : N.Attributes())
            Out += " @" + rtl::StringToUtf8(A.Name) + "=" + Quote(A.Value);
        break;
    case TNodeType::ntText:
        Out += "text " + Quote(N.NodeValue());
        break;
    case TNodeType::ntCData:
        Out += "cdata " + Quote(N.NodeValue());
        break;
    case TNodeType::ntComment:
        Out += "comment " + Quote(N.NodeValue());
        break;
    case TNodeType::ntProcessingInstr:
        Out += "pi " + Name + " " + Quote(N.NodeValue());
        break;
    case TNodeType::ntDocType:
        Out += "doctype " + Name + " public " + Quote(N.PublicId()) + " system " + Quote(N.SystemId()) +
               " subset " + Quote(N.NodeValue());
        break;
    case TNodeType::ntDocument:
        Out += "document";
        break;
    }
    Out += '\n';
    for (int I = 0; I < N.ChildNodes().Count(); ++I)
        Dump(*N.ChildNodes().Get(I), Depth + 1, Out);
}

std::string Load(std::string_view Bytes, std::size_t ChunkSize, IXMLDocumentPtr* Keep = nullptr) {
    auto Doc = NewXMLDocument();
    Doc->SetActive(true);
    try {
        Doc->LoadFromBytes(Bytes, ChunkSize);
    } catch (const rtl::EDOMParseError& E) {
        return "error line " + std::to_string(E.Line()) + "\n";
    }
    std::string Out;
    for (int I = 0; I < Doc->ChildNodes().Count(); ++I)
        Dump(*Doc->ChildNodes().Get(I), 0, Out);
    if (Keep)
        *Keep = Doc;
    return Out;
}

TEST(XmlLiteFixtures, EveryFixtureGivesItsDomOrError) {
    const bool Wine = rtl::RunningUnderWine();
    std::vector<std::filesystem::path> Files;
    for (const auto& E : std::filesystem::directory_iterator(FixtureDir))
        if (E.path().extension() == ".xml")
            Files.push_back(E.path());
    std::sort(Files.begin(), Files.end());
    ASSERT_GE(Files.size(), 20u);

    for (const auto& F : Files) {
        const std::string Name = F.filename().string();
        SCOPED_TRACE(Name);
        if (Wine) {
            const auto* Known = std::find_if(std::begin(WineDifferences), std::end(WineDifferences),
                                             [&](const TWineDifference& D) { return D.Fixture == Name; });
            if (Known != std::end(WineDifferences)) {
                std::cout << "known Wine difference, not compared: " << Name << ": " << Known->What << "\n";
                continue;
            }
        }
        auto Expected = std::filesystem::path(F).replace_extension(".dom");
        if (!std::filesystem::exists(Expected))
            Expected.replace_extension(".err");
        ASSERT_TRUE(std::filesystem::exists(Expected)) << "no .dom or .err beside the fixture";
        const std::string Want = ReadBytes(Expected);
        const std::string Bytes = ReadBytes(F);
        IXMLDocumentPtr Doc;
        EXPECT_EQ(Load(Bytes, 0, &Doc), Want);
        // Wine's reader cannot take a stream that hands out fewer bytes than it asks for: it stops at the
        // first short read (MX_E_INPUTEND), misreads split characters or fails an assertion. Windows' reader
        // takes any short read.
        if (!Wine) {
            EXPECT_EQ(Load(Bytes, 1), Want) << "fed one byte at a time";
        }
        if (Doc) {
            std::string Rewritten = Want;
            const std::string Utf16 = "encoding=\\\"UTF-16\\\"";
            if (const auto P = Rewritten.find(Utf16); P != std::string::npos)
                Rewritten.replace(P, Utf16.size(), "encoding=\\\"UTF-8\\\"");
            EXPECT_EQ(Load(Doc->SaveToBytes(), 0), Rewritten) << Doc->SaveToBytes();
        }
    }
}

} // namespace
} // namespace xml

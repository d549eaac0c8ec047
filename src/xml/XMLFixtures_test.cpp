// The shared table of fixture files: every tests/fixtures/xml/NAME.xml has NAME.dom, the DOM it must give in
// the dump format below, or NAME.err, "error line N" for a file that must fail to parse at line N. Every
// parser backend is held to the same table, fed whole and one byte at a time.

#include "rtl/Exceptions.h"
#include "xml/XMLDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace xml {
namespace {

const std::filesystem::path FixtureDir = std::filesystem::path(TAVELKO_SOURCE_DIR) / "tests/fixtures/xml";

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

// One line per node, two blanks of indentation per level:
//   element NAME {URI} @NAME="VALUE"...   text "..."   cdata "..."   comment "..."   pi TARGET "DATA"
//   doctype NAME public "..." system "..." subset "..."
void Dump(const IXMLNode& N, int Depth, std::string& Out) {
    Out.append(static_cast<std::size_t>(Depth) * 2, ' ');
    const std::string Name = rtl::StringToUtf8(N.NodeName());
    switch (N.NodeType()) {
    case TNodeType::ntElement:
        Out += "element " + Name;
        if (!N.NamespaceURI().empty()) {
            Out += " {" + rtl::StringToUtf8(N.NamespaceURI()) + "}";
        }
        for (const auto& A : N.Attributes()) {
            Out += " @" + rtl::StringToUtf8(A.Name) + "=" + Quote(A.Value);
        }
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
    for (int I = 0; I < N.ChildNodes().Count(); ++I) {
        Dump(*N.ChildNodes().Get(I), Depth + 1, Out);
    }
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
    const IXMLNodeList& Children = Doc->ChildNodes();
    for (int I = 0; I < Children.Count(); ++I) {
        Dump(*Children.Get(I), 0, Out);
    }
    if (Keep) {
        *Keep = Doc;
    }
    return Out;
}

TEST(XMLFixtures, EveryFixtureGivesItsDomOrError) {
    std::vector<std::filesystem::path> Files;
    for (const auto& E : std::filesystem::directory_iterator(FixtureDir)) {
        if (E.path().extension() == ".xml") {
            Files.push_back(E.path());
        }
    }
    std::sort(Files.begin(), Files.end());
    ASSERT_GE(Files.size(), 20u);
    for (const auto& F : Files) {
        SCOPED_TRACE(F.filename().string());
        auto Expected = std::filesystem::path(F).replace_extension(".dom");
        if (!std::filesystem::exists(Expected)) {
            Expected.replace_extension(".err");
        }
        ASSERT_TRUE(std::filesystem::exists(Expected)) << "no .dom or .err beside the fixture";
        const std::string Want = ReadBytes(Expected);
        const std::string Bytes = ReadBytes(F);
        IXMLDocumentPtr Doc;
        EXPECT_EQ(Load(Bytes, 0, &Doc), Want);
        EXPECT_EQ(Load(Bytes, 1, nullptr), Want) << "fed one byte at a time";
        if (Doc) {
            // What the writer makes of it loads back as the same DOM; the writer writes UTF-8 and says so.
            std::string Rewritten = Want;
            const std::string Utf16 = "encoding=\\\"UTF-16\\\"";
            if (const auto P = Rewritten.find(Utf16); P != std::string::npos) {
                Rewritten.replace(P, Utf16.size(), "encoding=\\\"UTF-8\\\"");
            }
            EXPECT_EQ(Load(Doc->SaveToBytes(), 0), Rewritten) << Doc->SaveToBytes();
        }
    }
}

} // namespace
} // namespace xml

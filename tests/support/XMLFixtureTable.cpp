#include "support/XMLFixtureTable.h"

#include "rtl/Exceptions.h"
#include "support/FileBytes.h"
#include "xml/XMLParser.h"

#include <algorithm>

namespace xml::fixtures {

namespace {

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

//   element NAME {URI} @NAME="VALUE"...   text "..."   cdata "..."   comment "..."   pi TARGET "DATA"
//   doctype NAME public "..." system "..." subset "..."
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

} // namespace

std::vector<TFixture> ReadFixtureTable() {
    const std::filesystem::path Dir = std::filesystem::path(TAVELKO_SOURCE_DIR) / "tests/fixtures/xml";
    std::vector<TFixture> Table;
    for (const auto& E : std::filesystem::directory_iterator(Dir)) {
        const auto& P = E.path();
        if (P.extension() != ".xml")
            continue;
        auto Expected = std::filesystem::path(P).replace_extension(".dom");
        if (!std::filesystem::exists(Expected))
            Expected.replace_extension(".err");
        Table.push_back(
            {P.filename().string(), testsupport::FileBytes(P),
             std::filesystem::exists(Expected) ? testsupport::FileBytes(Expected) : std::string()});
    }
    std::sort(Table.begin(), Table.end(),
              [](const TFixture& A, const TFixture& B) { return A.Name < B.Name; });
    return Table;
}

std::string DumpLoaded(std::string_view Bytes, std::size_t ChunkSize, IXMLDocumentPtr* Keep) {
    auto Doc = NewXMLDocument();
    Doc->SetActive(true);
    try {
        Doc->LoadFromBytes(Bytes, ChunkSize);
    } catch (const rtl::EDOMParseError& E) {
        TParseErrorKind Kind{};
        const std::string Why = ParseErrorKindOf(E.Reason(), Kind) ? std::string(ParseErrorKindName(Kind))
                                                                   : "?" + rtl::StringToUtf8(E.Reason());
        return "error line " + std::to_string(E.Line()) + " " + Why + "\n";
    }
    std::string Out;
    for (int I = 0; I < Doc->ChildNodes().Count(); ++I)
        Dump(*Doc->ChildNodes().Get(I), 0, Out);
    if (Keep)
        *Keep = Doc;
    return Out;
}

std::string ExpectedAfterRewrite(const std::string& Expected) {
    std::string Rewritten = Expected;
    const std::string Utf16 = "encoding=\\\"UTF-16\\\"";
    if (const auto P = Rewritten.find(Utf16); P != std::string::npos)
        Rewritten.replace(P, Utf16.size(), "encoding=\\\"UTF-8\\\"");
    return Rewritten;
}

} // namespace xml::fixtures

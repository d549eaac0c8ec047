#pragma once
// The shared table of fixture files that every parser backend is held to: each tests/fixtures/xml/NAME.xml
// has NAME.dom, the DOM it must give in the dump format of DumpLoaded, or NAME.err, "error line N KIND" for
// a file that must fail to parse at line N for the reason of that kind (ParseErrorKindName).

#include "xml/XMLDocument.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace xml::fixtures {

struct TFixture {
    std::string Name;     // the file name, e.g. "attributes.xml"
    std::string Bytes;    // the file as it stands
    std::string Expected; // the .dom or .err text; empty when neither exists
};

// Every fixture, sorted by name.
std::vector<TFixture> ReadFixtureTable();

// Loads Bytes (ChunkSize bytes at a time, 0 for all at once) and dumps the DOM one line per node, two blanks
// of indentation per level; a parse error gives "error line N KIND", or the reason itself after a "?" when it
// is of no kind. Keep, when given, receives the loaded
// document.
std::string DumpLoaded(std::string_view Bytes, std::size_t ChunkSize, IXMLDocumentPtr* Keep = nullptr);

// What a fixture's document must dump as once the writer has written it again: the same DOM, but the writer
// writes UTF-8 and says so in the declaration.
std::string ExpectedAfterRewrite(const std::string& Expected);

} // namespace xml::fixtures

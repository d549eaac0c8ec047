// The shared fixture table (tests/fixtures/xml) held against the XmlLite backend: every NAME.xml gives the
// DOM of NAME.dom, or the error line of NAME.err, fed whole and one byte at a time, and what the writer
// makes of a loaded document loads back the same.
//
// Wine 8's xmllite falls short of Windows' own in ways listed under WineDifferences; under Wine those
// fixtures are reported and not compared. On Windows every fixture is compared.

#include "rtl/Exceptions.h"
#include "rtl/win32/Wine.h"
#include "xml/XMLFixtureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace xml {
namespace {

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

TEST(XmlLiteFixtures, EveryFixtureGivesItsDomOrError) {
    const bool Wine = rtl::RunningUnderWine();
    const auto Table = fixtures::ReadFixtureTable();
    ASSERT_GE(Table.size(), 20u);

    for (const auto& F : Table) {
        SCOPED_TRACE(F.Name);
        if (Wine) {
            const auto* Known = std::find_if(std::begin(WineDifferences), std::end(WineDifferences),
                                             [&](const TWineDifference& D) { return D.Fixture == F.Name; });
            if (Known != std::end(WineDifferences)) {
                std::cout << "known Wine difference, not compared: " << F.Name << ": " << Known->What << "\n";
                continue;
            }
        }
        ASSERT_FALSE(F.Expected.empty()) << "no .dom or .err beside the fixture";
        IXMLDocumentPtr Doc;
        EXPECT_EQ(fixtures::DumpLoaded(F.Bytes, 0, &Doc), F.Expected);
        // Wine's reader cannot take a stream that hands out fewer bytes than it asks for: it stops at the
        // first short read (MX_E_INPUTEND), misreads split characters or fails an assertion. Windows' reader
        // takes any short read.
        if (!Wine) {
            EXPECT_EQ(fixtures::DumpLoaded(F.Bytes, 1), F.Expected) << "fed one byte at a time";
        }
        if (Doc) {
            EXPECT_EQ(fixtures::DumpLoaded(Doc->SaveToBytes(), 0), fixtures::ExpectedAfterRewrite(F.Expected))
                << Doc->SaveToBytes();
        }
    }
}

} // namespace
} // namespace xml

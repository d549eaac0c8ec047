// The shared fixture table (XMLFixtureTable.h) against the platform's parser, fed whole and one byte at a
// time, and what the writer makes of each loaded document loads back the same.

#include "xml/XMLFixtureTable.h"

#include <gtest/gtest.h>

namespace xml::fixtures {
namespace {

TEST(XMLFixtures, EveryFixtureGivesItsDomOrError) {
    const auto Table = ReadFixtureTable();
    ASSERT_GE(Table.size(), 20u);
    for (const auto& F : Table) {
        SCOPED_TRACE(F.Name);
        ASSERT_FALSE(F.Expected.empty()) << "no .dom or .err beside the fixture";
        IXMLDocumentPtr Doc;
        EXPECT_EQ(DumpLoaded(F.Bytes, 0, &Doc), F.Expected);
        EXPECT_EQ(DumpLoaded(F.Bytes, 1), F.Expected) << "fed one byte at a time";
        if (Doc) {
            EXPECT_EQ(DumpLoaded(Doc->SaveToBytes(), 0), ExpectedAfterRewrite(F.Expected))
                << Doc->SaveToBytes();
        }
    }
}

} // namespace
} // namespace xml::fixtures

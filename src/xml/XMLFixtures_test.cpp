// The shared fixture table (XMLFixtureTable.h) against the platform's parser backend, one case per fixture:
// each gives its DOM or its error fed whole and fed one byte at a time, and what the writer makes of a
// loaded document loads back the same. Under Wine the cases that meet a gap of Wine's parser are left out
// by cmake/WineDifferences.cmake; Windows itself runs them all.

#include "support/XMLFixtureTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace xml::fixtures {

// A failing case names its fixture, not its bytes.
void PrintTo(const TFixture& F, std::ostream* Out) {
    *Out << F.Name;
}

namespace {

class XMLFixtures : public testing::TestWithParam<TFixture> {
protected:
    void SetUp() override {
        ASSERT_FALSE(GetParam().Expected.empty()) << "no .dom or .err beside the fixture";
    }
};

TEST_P(XMLFixtures, GivesItsDomOrError) {
    EXPECT_EQ(DumpLoaded(GetParam().Bytes, 0), GetParam().Expected);
}

TEST_P(XMLFixtures, GivesTheSameFedOneByteAtATime) {
    EXPECT_EQ(DumpLoaded(GetParam().Bytes, 1), GetParam().Expected);
}

TEST_P(XMLFixtures, LoadsBackTheSameOnceWritten) {
    IXMLDocumentPtr Doc;
    DumpLoaded(GetParam().Bytes, 0, &Doc);
    if (Doc) {
        EXPECT_EQ(DumpLoaded(Doc->SaveToBytes(), 0), ExpectedAfterRewrite(GetParam().Expected))
            << Doc->SaveToBytes();
    }
}

// "bad-utf8.xml" runs as Table/XMLFixtures.GivesItsDomOrError/bad_utf8.
std::string CaseName(const testing::TestParamInfo<TFixture>& Info) {
    std::string Name = Info.param.Name.substr(0, Info.param.Name.rfind('.'));
    for (char& C : Name) {
        if (!std::isalnum(static_cast<unsigned char>(C))) {
            C = '_';
        }
    }
    return Name;
}

INSTANTIATE_TEST_SUITE_P(Table, XMLFixtures, testing::ValuesIn(ReadFixtureTable()), CaseName);

TEST(XMLFixtureTable, IsReadFromTheSourceTree) {
    EXPECT_GE(ReadFixtureTable().size(), 20u);
}

} // namespace
} // namespace xml::fixtures

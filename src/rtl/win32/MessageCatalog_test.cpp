#include "rtl/win32/BuiltInCatalogs.h"
#include "rtl/win32/MessageCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtl {
namespace {

// The ids of po/tavelko.pot, which xgettext made from the sources: every text the program can show.
std::vector<std::string> MessageIds() {
    std::ifstream Pot(std::filesystem::path(TAVELKO_SOURCE_DIR) / "po/tavelko.pot");
    std::vector<std::string> Ids;
    std::string Line;
    std::string* Open = nullptr; // the id whose continuation lines follow
    const auto Unquoted = [](const std::string& Quoted) {
        std::string Out;
        for (std::size_t I = Quoted.find('"') + 1; I + 1 < Quoted.size(); ++I) {
            if (Quoted[I] == '\\' && I + 2 < Quoted.size()) {
                const char C = Quoted[++I];
                Out += C == 'n' ? '\n' : C == 't' ? '\t' : C;
            } else {
                Out += Quoted[I];
            }
        }
        return Out;
    };
    while (std::getline(Pot, Line)) {
        if (Line.starts_with("msgid ")) {
            Ids.push_back(Unquoted(Line));
            Open = &Ids.back();
        } else if (Open != nullptr && Line.starts_with("\"")) {
            *Open += Unquoted(Line);
        } else {
            Open = nullptr;
        }
    }
    std::erase(Ids, std::string()); // the header
    return Ids;
}

std::vector<std::string> Placeholders(std::string_view Text) {
    static const std::regex Placeholder("%[1-9]\\$s");
    std::vector<std::string> Found;
    const std::string S(Text);
    for (std::sregex_iterator It(S.begin(), S.end(), Placeholder), End; It != End; ++It)
        Found.push_back(It->str());
    std::sort(Found.begin(), Found.end());
    return Found;
}

const TBuiltInCatalog& English() {
    for (const TBuiltInCatalog& C : BuiltInCatalogData())
        if (std::string_view(C.Language) == "en")
            return C;
    throw std::runtime_error("no English catalog built in");
}

std::string_view Bytes(const TBuiltInCatalog& C) {
    return {reinterpret_cast<const char*>(C.Bytes), C.Size};
}

// Every text of the sources goes through the English catalog that the executable carries: none is missing
// or empty, and each keeps the placeholders of its id.
TEST(BuiltInCatalog, EnglishHasEveryMessageWithItsPlaceholders) {
    const TMessageCatalog Catalog(Bytes(English()));
    ASSERT_TRUE(Catalog.Valid());
    const std::vector<std::string> Ids = MessageIds();
    ASSERT_FALSE(Ids.empty());
    for (const std::string& Id : Ids) {
        SCOPED_TRACE(Id);
        const auto Text = Catalog.Find(Id);
        ASSERT_TRUE(Text.has_value()) << "no English text";
        EXPECT_FALSE(Text->empty());
        EXPECT_EQ(Placeholders(*Text), Placeholders(Id));
    }
}

// The binary search finds each message of the catalog, and nothing between or beside them.
TEST(BuiltInCatalog, EveryMessageIsFoundAndNothingElse) {
    const TMessageCatalog Catalog(Bytes(English()));
    for (std::size_t I = 0; I < Catalog.Count(); ++I) {
        const std::string Id(Catalog.Original(I));
        SCOPED_TRACE(Id);
        ASSERT_EQ(Catalog.Find(Id), Catalog.Translation(I));
        EXPECT_FALSE(Catalog.Find(Id + " ").has_value());
        if (!Id.empty()) {
            EXPECT_FALSE(Catalog.Find(Id.substr(0, Id.size() - 1)).has_value());
        }
    }
}

// Japanese shows the ids; every other language English, unless a catalog of its own is built in.
TEST(BuiltInCatalog, TheFirstDisplayLanguageChoosesTheCatalog) {
    const TMessageCatalog* EnglishCatalog = CatalogForLanguage(L"en-US");
    ASSERT_NE(EnglishCatalog, nullptr);
    const struct {
        const wchar_t* Language;
        const TMessageCatalog* Chosen;
    } Cases[] = {
        {L"ja-JP", nullptr},
        {L"ja", nullptr},
        {L"JA-jp", nullptr},
        {L"en-US", EnglishCatalog},
        {L"en-GB", EnglishCatalog},
        {L"de-DE", EnglishCatalog},
        {L"zh-Hans-CN", EnglishCatalog},
        {L"", EnglishCatalog},
        {L"jav-ID", EnglishCatalog},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Language, C.Language + std::wcslen(C.Language)));
        EXPECT_EQ(CatalogForLanguage(C.Language), C.Chosen);
    }
}

// A catalog cut short anywhere, or with a table pointing past its end, is refused whole rather than read
// beyond its bytes: a cut that keeps every table and string still finds what the whole one finds.
TEST(MessageCatalog, DamagedBytesGiveAnEmptyCatalog) {
    const std::string Whole(Bytes(English()));
    const TMessageCatalog Intact(Whole);
    const std::string Id(Intact.Original(Intact.Count() - 1));
    for (std::size_t Size = 0; Size < Whole.size(); ++Size) {
        const std::string Cut = Whole.substr(0, Size);
        const TMessageCatalog Catalog(Cut);
        if (Catalog.Valid()) {
            ASSERT_EQ(Catalog.Find(Id), Intact.Find(Id)) << "cut to " << Size << " bytes";
        } else {
            ASSERT_FALSE(Catalog.Find(Id).has_value());
        }
    }
    EXPECT_FALSE(TMessageCatalog(Whole.substr(0, Whole.size() / 2)).Valid());
    std::string Wrong = Whole;
    Wrong[0] = 0;
    EXPECT_FALSE(TMessageCatalog(Wrong).Valid()) << "no .mo magic";
    std::string Past = Whole;
    Past[16] = Past[17] = Past[18] = Past[19] = '\x7f'; // the translations' table
    EXPECT_FALSE(TMessageCatalog(Past).Valid());
}

} // namespace
} // namespace rtl

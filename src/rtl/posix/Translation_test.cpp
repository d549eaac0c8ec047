// The language choice of the Linux program and the catalogs it reads: this program lies beside the
// build's "locale" folder, as the program does, and takes its locales from the build's own (LOCPATH).

#include "rtl/Translation.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

namespace rtl {
namespace {

using Env = std::optional<std::string>;

// The environment of one session, set around ChooseLanguage; the locale goes back to "C" afterwards.
class TSession {
public:
    // Other, when given, is one more variable as "NAME=value" (LC_TIME, LC_CTYPE); the others stay unset.
    TSession(Env Lang, Env LcMessages, Env Language, Env LcAll = std::nullopt, const char* Other = nullptr) {
        FEnvironment.Set("LOCPATH", TAVELKO_TEST_LOCPATH);
        FEnvironment.Set("LANG", Lang);
        FEnvironment.Set("LC_MESSAGES", LcMessages);
        FEnvironment.Set("LANGUAGE", Language);
        FEnvironment.Set("LC_ALL", LcAll);
        for (const char* Name : {"LC_CTYPE", "LC_TIME"}) {
            const std::string_view Entry = Other != nullptr ? Other : "";
            FEnvironment.Set(Name, Entry.starts_with(std::string(Name) + "=")
                                       ? Env(Entry.substr(std::string_view(Name).size() + 1))
                                       : std::nullopt);
        }
        ChooseLanguage();
    }
    ~TSession() { std::setlocale(LC_ALL, "C"); }

private:
    testsupport::TScopedEnvironment FEnvironment;
};

std::string LanguageVariable() {
    const char* Value = std::getenv("LANGUAGE");
    return Value != nullptr ? Value : "(unset)";
}

TEST(TranslationChoice, TheMessagesLocaleAndLanguageChooseTheCatalog) {
    const struct {
        const char* Case;
        Env Lang, LcMessages, Language, LcAll;
        const char16_t* Apply; // what "更新" shows
        const char* LanguageAfter;
        const char* Other = nullptr; // one more variable, "NAME=value"
    } Cases[] = {
        {"no language", std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"更新", "(unset)"},
        {"C ignores LANGUAGE", "C", std::nullopt, "en", std::nullopt, u"更新", "(unset)"},
        {"POSIX", "POSIX", std::nullopt, "en", std::nullopt, u"更新", "(unset)"},
        {"C.UTF-8 ignores LANGUAGE", "C.UTF-8", std::nullopt, "en", std::nullopt, u"更新", "(unset)"},
        {"the tests' own", "en_US.UTF-8", "C", "en", std::nullopt, u"更新", "(unset)"},
        {"English", "en_US.UTF-8", std::nullopt, std::nullopt, std::nullopt, u"Apply", "en_US.UTF-8:en"},
        {"Japanese", "ja_JP.UTF-8", std::nullopt, std::nullopt, std::nullopt, u"更新", "ja_JP.UTF-8:en"},
        {"Japanese, LANGUAGE too", "ja_JP.UTF-8", std::nullopt, "ja:en", std::nullopt, u"更新", "ja:en:en"},
        {"no catalog: English", "de_DE.UTF-8", std::nullopt, std::nullopt, std::nullopt, u"Apply",
         "de_DE.UTF-8:en"},
        {"LANGUAGE first", "ja_JP.UTF-8", std::nullopt, "en", std::nullopt, u"Apply", "en:en"},
        {"LC_MESSAGES over LANG", "en_US.UTF-8", "ja_JP.UTF-8", std::nullopt, std::nullopt, u"更新",
         "ja_JP.UTF-8:en"},
        {"LC_ALL over both", "ja_JP.UTF-8", "ja_JP.UTF-8", std::nullopt, "en_US.UTF-8", u"Apply",
         "en_US.UTF-8:en"},
        {"empty LANGUAGE", "en_US.UTF-8", std::nullopt, "", std::nullopt, u"Apply", "en_US.UTF-8:en"},
        // An empty list counts as unset: ":" once made "::en", English for a Japanese user.
        {"LANGUAGE of colons", "ja_JP.UTF-8", std::nullopt, "::", std::nullopt, u"更新", "ja_JP.UTF-8:en"},
        {"LANGUAGE=:", "en_US.UTF-8", std::nullopt, ":", std::nullopt, u"Apply", "en_US.UTF-8:en"},
        // A locale that is not installed failed the whole setlocale and left LC_MESSAGES "C": the ids, in
        // Japanese, for English users. The categories are set one by one, and the language named counts.
        {"LC_TIME not installed", "en_US.UTF-8", std::nullopt, std::nullopt, std::nullopt, u"Apply",
         "en_US.UTF-8:en", "LC_TIME=en_DK.UTF-8"},
        {"LC_CTYPE=UTF-8 from ssh", "en_US.UTF-8", std::nullopt, std::nullopt, std::nullopt, u"Apply",
         "en_US.UTF-8:en", "LC_CTYPE=UTF-8"},
        {"LANG not installed", "fr_FR.UTF-8", std::nullopt, std::nullopt, std::nullopt, u"Apply",
         "fr_FR.UTF-8:en"},
        {"not installed, LANGUAGE first", "fr_FR.UTF-8", std::nullopt, "ja", std::nullopt, u"更新", "ja:en"},
        {"not installed, LANGUAGE empty", "fr_FR.UTF-8", std::nullopt, ":", std::nullopt, u"Apply",
         "fr_FR.UTF-8:en"},
        {"LC_MESSAGES not installed", "ja_JP.UTF-8", "fr_FR.UTF-8", std::nullopt, std::nullopt, u"Apply",
         "fr_FR.UTF-8:en"},
        {"LC_ALL not installed", "ja_JP.UTF-8", std::nullopt, std::nullopt, "fr_FR.UTF-8", u"Apply",
         "fr_FR.UTF-8:en"},
        {"C named, another category not installed", "C", std::nullopt, "en", std::nullopt, u"更新", "(unset)",
         "LC_TIME=en_DK.UTF-8"},
        {"C.UTF-8 in LC_MESSAGES, LANG not installed", "fr_FR.UTF-8", "C.UTF-8", "en", std::nullopt, u"更新",
         "(unset)"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        const TSession Session(C.Lang, C.LcMessages, C.Language, C.LcAll, C.Other);
        EXPECT_EQ(StringToUtf8(Tr("更新")), StringToUtf8(C.Apply));
        EXPECT_EQ(LanguageVariable(), C.LanguageAfter);
    }
}

// The message ids of po/tavelko.pot, unescaped, the header left out.
std::vector<std::string> MessageIds() {
    std::ifstream Pot(TAVELKO_SOURCE_DIR "/po/tavelko.pot");
    std::vector<std::string> Ids;
    std::optional<std::string> Id;
    std::string Line;
    const auto Close = [&] {
        if (Id && !Id->empty())
            Ids.push_back(*Id);
        Id.reset();
    };
    const auto Unquote = [](const std::string& Quoted) {
        std::string Out;
        for (std::size_t I = Quoted.find('"') + 1; I + 1 < Quoted.size(); ++I) {
            if (Quoted[I] == '\\') {
                const char E = Quoted[++I];
                Out += E == 'n' ? '\n' : E == 't' ? '\t' : E == 'r' ? '\r' : E;
            } else {
                Out += Quoted[I];
            }
        }
        return Out;
    };
    while (std::getline(Pot, Line)) {
        if (Line.starts_with("msgid ")) {
            Id = Unquote(Line);
        } else if (Line.starts_with("\"") && Id) {
            *Id += Unquote(Line);
        } else if (Line.starts_with("msgstr")) {
            Close();
        }
    }
    return Ids;
}

std::multiset<std::string> Placeholders(const std::string& Text) {
    static const std::regex Placeholder("%[1-9]\\$s");
    std::multiset<std::string> Found;
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Placeholder); It != std::sregex_iterator();
         ++It)
        Found.insert(It->str());
    return Found;
}

bool IsAscii(const std::string& Text) {
    for (const char C : Text)
        if (static_cast<unsigned char>(C) >= 0x80)
            return false;
    return true;
}

bool HasJapanese(const std::u16string& Text) {
    for (const char16_t C : Text)
        if ((C >= 0x3000 && C <= 0x9FFF) || (C >= 0xFF00 && C <= 0xFFEF))
            return true;
    return false;
}

TEST(TranslationCatalog, EveryMessageHasItsEnglishWithTheSamePlaceholders) {
    const std::vector<std::string> Ids = MessageIds();
    ASSERT_GT(Ids.size(), 50U) << "po/tavelko.pot lost its messages";
    const TSession English("en_US.UTF-8", std::nullopt, std::nullopt);
    for (const std::string& Id : Ids) {
        SCOPED_TRACE(Id);
        const String Text = Tr(Id.c_str());
        ASSERT_FALSE(Text.empty());
        // The ids are Japanese except --help's, which is English already.
        if (!IsAscii(Id)) {
            EXPECT_NE(StringToUtf8(Text), Id) << "no English";
        }
        EXPECT_FALSE(HasJapanese(Text));
        EXPECT_EQ(Placeholders(StringToUtf8(Text)), Placeholders(Id));
    }
}

TEST(TranslationCatalog, JapaneseShowsEveryIdAsItStands) {
    // A message that ja.po lacks would show in English, the language after Japanese.
    const TSession Japanese("ja_JP.UTF-8", std::nullopt, std::nullopt);
    for (const std::string& Id : MessageIds()) {
        SCOPED_TRACE(Id);
        const std::string Text = StringToUtf8(Tr(Id.c_str()));
        if (IsAscii(Id)) {
            EXPECT_TRUE(HasJapanese(Utf8ToString(Text))) << "--help has its Japanese";
            EXPECT_EQ(Placeholders(Text), Placeholders(Id));
        } else {
            EXPECT_EQ(Text, Id);
        }
    }
}

} // namespace
} // namespace rtl

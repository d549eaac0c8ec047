#include "support/Orvin.h"

#include "os/Directories.h"
#include "os/ShellFolders.h"
#include "support/FakeShellFolders.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

namespace support {
namespace {

namespace fs = std::filesystem;
using rtl::String;

// The real file system, with a record of creations and the means to refuse chosen ones.
class TRecordingDirectories : public os::IDirectories {
public:
    bool DirectoryExists(const String& Path) override { return FReal->DirectoryExists(Path); }
    bool CreateDir(const String& Path) override {
        Created.push_back(Path);
        return Refused.contains(Path) ? false : FReal->CreateDir(Path);
    }
    std::vector<String> Created;
    std::set<String> Refused;

private:
    std::unique_ptr<os::IDirectories> FReal = os::CreateSystemDirectories();
};

// A fresh folder tree below the temporary folder with an application data folder of each kind.
class OrvinTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(FRoot / "appdata");
        fs::create_directory(FRoot / "common");
        Shell.Paths[os::CsidlAppData] = At({u"appdata"});
        Shell.Paths[os::CsidlCommonAppData] = At({u"common"});
        SetOrvinServices(&Shell, &Dirs);
    }
    void TearDown() override { SetOrvinServices(nullptr, nullptr); }

    // The path of Parts below the tree, joined as the module joins them.
    String At(std::initializer_list<rtl::StringView> Parts) const {
        String Path = FRoot.u16string();
        for (rtl::StringView Part : Parts)
            (Path += os::PathDelim) += Part;
        return Path;
    }
    static String Dir(const String& Path) { return Path + os::PathDelim; }

    testsupport::TScratchFolder FScratch{"orvin-test"};
    fs::path FRoot = FScratch.Path();
    testsupport::TFakeShellFolders Shell;
    TRecordingDirectories Dirs;
};

TEST_F(OrvinTest, SpecialFoldersAskTheShellForTheirIdentifiers) {
    static_assert(sizeof(TSpecialFolder) == 1);
    const std::int32_t Expected[] = {0x05, 0x1A, 0x1C, 0x23, 0x27, 0x2E};
    Shell.Paths[0x27] = u"pictures";
    for (int Ordinal = 0; Ordinal < 6; ++Ordinal) {
        SCOPED_TRACE(Ordinal);
        Shell.Asked.clear();
        GetSpecialFolder(static_cast<TSpecialFolder>(Ordinal));
        EXPECT_EQ(Shell.Asked, std::vector<std::int32_t>{Expected[Ordinal]});
    }
    EXPECT_EQ(GetSpecialFolder(sfMyPictures), u"pictures");
    EXPECT_EQ(GetSpecialFolder(sfPersonal), u""); // the shell gave none
}

TEST_F(OrvinTest, CreatesWhatIsMissingAndKeepsThePath) {
    const String Maker = At({u"appdata", u"Orvin Project"});
    const String App = At({u"appdata", u"Orvin Project", u"Tavelko"});
    struct {
        const char* Name;
        bool MakerPresent;
        bool AppPresent;
        std::vector<String> Created;
    } Cases[] = {
        {"both missing", false, false, {Maker, App}},
        {"maker folder only", true, false, {App}},
        {"both present", true, true, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(fs::path(Maker));
        if (C.MakerPresent)
            fs::create_directory(fs::path(Maker));
        if (C.AppPresent)
            fs::create_directory(fs::path(App));
        Dirs.Created.clear();

        EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
        EXPECT_EQ(Dirs.Created, C.Created);
        EXPECT_TRUE(fs::is_directory(fs::path(App)));
        EXPECT_EQ(UserAppDataDir(), Dir(App));
    }
}

TEST_F(OrvinTest, KeptPathTakesAFileNameDirectly) {
    ASSERT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    ASSERT_EQ(UserAppDataDir().back(), os::PathDelim);
    std::ofstream(fs::path(UserAppDataDir() + u"Config.xml")) << "<root/>";
    EXPECT_TRUE(fs::is_regular_file(FRoot / "appdata" / "Orvin Project" / "Tavelko" / "Config.xml"));
}

TEST_F(OrvinTest, FileWhereAFolderBelongsGivesFalseAndTheWouldBePath) {
    const fs::path Maker = FRoot / "appdata" / "Orvin Project";
    for (bool MakerIsFile : {true, false}) {
        SCOPED_TRACE(MakerIsFile ? "in place of the maker folder" : "in place of the application folder");
        fs::remove_all(Maker);
        if (!MakerIsFile)
            fs::create_directory(Maker);
        std::ofstream(MakerIsFile ? Maker : Maker / "Tavelko") << "x";

        EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
        EXPECT_EQ(UserAppDataDir(), Dir(At({u"appdata", u"Orvin Project", u"Tavelko"})));
        EXPECT_FALSE(fs::is_directory(Maker / "Tavelko"));
    }
}

TEST_F(OrvinTest, LinksCountByTheirTargets) {
    const fs::path Maker = FRoot / "appdata" / "Orvin Project";
    std::error_code Error;
    fs::create_directory_symlink(FRoot / "gone", Maker, Error);
    if (Error)
        GTEST_SKIP() << "no symbolic links here: " << Error.message();

    // A link to nowhere stands where the maker folder belongs.
    EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_EQ(UserAppDataDir(), Dir(At({u"appdata", u"Orvin Project", u"Tavelko"})));

    // The same link, once its target exists, is followed.
    fs::create_directory(FRoot / "gone");
    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(fs::is_directory(FRoot / "gone" / "Tavelko"));

    // A link to nowhere in place of the application folder.
    fs::remove(FRoot / "gone" / "Tavelko");
    fs::create_directory_symlink(FRoot / "also-gone", FRoot / "gone" / "Tavelko");
    EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
}

// Tests run as root, so a refusing file system stands in for a folder without write rights.
TEST_F(OrvinTest, MakerFolderRefusedMeansNoApplicationFolder) {
    Dirs.Refused.insert(At({u"appdata", u"Orvin Project"}));
    EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_EQ(UserAppDataDir(), Dir(At({u"appdata", u"Orvin Project", u"Tavelko"})));
    EXPECT_TRUE(fs::is_empty(FRoot / "appdata"));
}

TEST_F(OrvinTest, EachCaseKeepsItsOwnString) {
    ASSERT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    const String User = UserAppDataDir();

    EXPECT_TRUE(PrepareAppDataFolder(u"Other", true));
    EXPECT_EQ(CommonAppDataDir(), Dir(At({u"common", u"Orvin Project", u"Other"})));
    EXPECT_TRUE(fs::is_directory(FRoot / "common" / "Orvin Project" / "Other"));
    EXPECT_EQ(UserAppDataDir(), User);

    EXPECT_TRUE(PrepareAppDataFolder(u"設定", false));
    EXPECT_EQ(UserAppDataDir(), Dir(At({u"appdata", u"Orvin Project", u"設定"})));
    EXPECT_TRUE(fs::is_directory(fs::path(At({u"appdata", u"Orvin Project", u"設定"}))));
    EXPECT_EQ(CommonAppDataDir(), Dir(At({u"common", u"Orvin Project", u"Other"})));
}

// A new account on Linux has no application data folder yet; the system's rules say who makes it.
TEST_F(OrvinTest, AMissingBaseFolderIsLeftToTheSystemBeforeTheMakerFolder) {
    for (const bool SystemCreates : {true, false}) {
        SCOPED_TRACE(SystemCreates ? "the system creates it" : "the system leaves it missing");
        fs::remove_all(FRoot / "appdata");
        Shell.BasesAsked.clear();
        Shell.CreatedBases.clear();
        if (SystemCreates)
            Shell.CreatedBases.insert(os::CsidlAppData);
        EXPECT_EQ(PrepareAppDataFolder(u"Tavelko", false), SystemCreates);
        EXPECT_EQ(Shell.BasesAsked, std::vector<std::int32_t>{os::CsidlAppData});
        EXPECT_EQ(fs::is_directory(FRoot / "appdata" / "Orvin Project" / "Tavelko"), SystemCreates);
    }
    Shell.BasesAsked.clear();
    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", true));
    EXPECT_EQ(Shell.BasesAsked, std::vector<std::int32_t>{os::CsidlCommonAppData});
}

// Without an application data folder the path would name the root of the file system (on Windows of
// the current drive).
TEST_F(OrvinTest, NoShellFolderCreatesNothing) {
    Shell.Paths.erase(os::CsidlAppData);
    EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(Dirs.Created.empty());
    EXPECT_TRUE(Shell.BasesAsked.empty());
    const String WouldBe =
        String(1, os::PathDelim) + u"Orvin Project" + os::PathDelim + u"Tavelko" + os::PathDelim;
    EXPECT_EQ(UserAppDataDir(), WouldBe);
}

} // namespace
} // namespace support

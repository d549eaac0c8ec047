#include "support/Orvin.h"

#include "os/Directories.h"
#include "os/ShellFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace support {
namespace {

namespace fs = std::filesystem;
using rtl::String;

// Shell folders as the test decides them; unknown identifiers give no path.
class TFakeShellFolders : public os::IShellFolders {
public:
    String GetFolderPath(std::int32_t Csidl) override {
        Asked.push_back(Csidl);
        auto Found = Paths.find(Csidl);
        return Found == Paths.end() ? String() : Found->second;
    }
    std::map<std::int32_t, String> Paths;
    std::vector<std::int32_t> Asked;
};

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

class OrvinTest : public testing::Test {
protected:
    void SetUp() override {
        char Template[] = "/tmp/orvin-XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        FRoot = Template;
        fs::create_directory(FRoot + "/appdata");
        fs::create_directory(FRoot + "/common");
        Shell.Paths[os::CsidlAppData] = Native("appdata");
        Shell.Paths[os::CsidlCommonAppData] = Native("common");
        SetOrvinServices(&Shell, &Dirs);
    }
    void TearDown() override {
        SetOrvinServices(nullptr, nullptr);
        fs::remove_all(FRoot);
    }

    // A path below the test's root, as the module's strings hold it.
    String Native(const std::string& Relative) const { return rtl::Utf8ToString(FRoot + "/" + Relative); }
    static String Dir(const String& Path) { return Path + os::PathDelim; }

    std::string FRoot;
    TFakeShellFolders Shell;
    TRecordingDirectories Dirs;
};

TEST_F(OrvinTest, SpecialFoldersAskTheShellForTheirIdentifiers) {
    static_assert(sizeof(TSpecialFolder) == 1);
    const std::int32_t Expected[] = {0x05, 0x1A, 0x1C, 0x23, 0x27, 0x2E};
    Shell.Paths[0x27] = u"/pictures";
    for (int Ordinal = 0; Ordinal < 6; ++Ordinal) {
        SCOPED_TRACE(Ordinal);
        Shell.Asked.clear();
        GetSpecialFolder(static_cast<TSpecialFolder>(Ordinal));
        EXPECT_EQ(Shell.Asked, std::vector<std::int32_t>{Expected[Ordinal]});
    }
    EXPECT_EQ(GetSpecialFolder(sfMyPictures), u"/pictures");
    EXPECT_EQ(GetSpecialFolder(sfPersonal), u""); // the shell gave none
}

TEST_F(OrvinTest, CreatesWhatIsMissingAndKeepsThePath) {
    struct {
        const char* Name;
        bool MakerPresent;
        bool AppPresent;
        std::vector<String> Created;
    } Cases[] = {
        {"both missing",
         false,
         false,
         {Native("appdata/Orvin Project"), Native("appdata/Orvin Project/Tavelko")}},
        {"maker folder only", true, false, {Native("appdata/Orvin Project/Tavelko")}},
        {"both present", true, true, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(FRoot + "/appdata/Orvin Project");
        if (C.MakerPresent)
            fs::create_directory(FRoot + "/appdata/Orvin Project");
        if (C.AppPresent)
            fs::create_directory(FRoot + "/appdata/Orvin Project/Tavelko");
        Dirs.Created.clear();

        EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
        EXPECT_EQ(Dirs.Created, C.Created);
        EXPECT_TRUE(fs::is_directory(FRoot + "/appdata/Orvin Project/Tavelko"));
        EXPECT_EQ(UserAppDataDir(), Dir(Native("appdata/Orvin Project/Tavelko")));
    }
}

TEST_F(OrvinTest, KeptPathTakesAFileNameDirectly) {
    ASSERT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    ASSERT_EQ(UserAppDataDir().back(), os::PathDelim);
    std::ofstream(rtl::StringToUtf8(UserAppDataDir() + u"Config.xml")) << "<root/>";
    EXPECT_TRUE(fs::is_regular_file(FRoot + "/appdata/Orvin Project/Tavelko/Config.xml"));
}

TEST_F(OrvinTest, FolderThatCannotBeMadeGivesFalseAndTheWouldBePath) {
    const std::string Maker = FRoot + "/appdata/Orvin Project";
    const std::string App = Maker + "/Tavelko";
    struct {
        const char* Name;
        void (*Arrange)(const std::string& Maker, const std::string& App);
    } Cases[] = {
        {"file in place of the maker folder",
         [](auto& M, auto&) {
             std::ofstream(M) << "x";
         }},
        {"dangling link in place of the maker folder",
         [](auto& M, auto&) {
             fs::create_directory_symlink(M + ".gone", M);
         }},
        {"file in place of the application folder",
         [](auto& M, auto& A) {
             fs::create_directory(M);
             std::ofstream(A) << "x";
         }},
        {"dangling link in place of the application folder",
         [](auto& M, auto& A) {
             fs::create_directory(M);
             fs::create_directory_symlink(M + "/gone", A);
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Maker);
        C.Arrange(Maker, App);
        EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
        EXPECT_EQ(UserAppDataDir(), Dir(Native("appdata/Orvin Project/Tavelko")));
        EXPECT_FALSE(fs::is_directory(App));
    }
}

// Tests run as root, so a refusing file system stands in for a folder without write rights.
TEST_F(OrvinTest, MakerFolderRefusedMeansNoApplicationFolder) {
    Dirs.Refused.insert(Native("appdata/Orvin Project"));
    EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_EQ(UserAppDataDir(), Dir(Native("appdata/Orvin Project/Tavelko")));
    EXPECT_TRUE(fs::is_empty(FRoot + "/appdata"));
}

TEST_F(OrvinTest, LinkedMakerFolderIsFollowed) {
    fs::create_directory(FRoot + "/elsewhere");
    fs::create_directory_symlink(FRoot + "/elsewhere", FRoot + "/appdata/Orvin Project");
    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(fs::is_directory(FRoot + "/elsewhere/Tavelko"));
}

TEST_F(OrvinTest, EachCaseKeepsItsOwnString) {
    ASSERT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    const String User = UserAppDataDir();

    EXPECT_TRUE(PrepareAppDataFolder(u"Other", true));
    EXPECT_EQ(CommonAppDataDir(), Dir(Native("common/Orvin Project/Other")));
    EXPECT_TRUE(fs::is_directory(FRoot + "/common/Orvin Project/Other"));
    EXPECT_EQ(UserAppDataDir(), User);

    EXPECT_TRUE(PrepareAppDataFolder(u"設定", false));
    EXPECT_EQ(UserAppDataDir(), Dir(Native("appdata/Orvin Project/設定")));
    EXPECT_EQ(CommonAppDataDir(), Dir(Native("common/Orvin Project/Other")));
}

// Without an application data folder the path would name the root of the file system.
TEST_F(OrvinTest, NoShellFolderCreatesNothing) {
    Shell.Paths.erase(os::CsidlAppData);
    EXPECT_FALSE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(Dirs.Created.empty());
    const String WouldBe =
        String(1, os::PathDelim) + u"Orvin Project" + os::PathDelim + u"Tavelko" + os::PathDelim;
    EXPECT_EQ(UserAppDataDir(), WouldBe);
}

TEST(OrvinSystemTest, PreparesTheFolderBelowTheUsersConfiguration) {
    char Template[] = "/tmp/orvin-system-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    const std::string Root = Template;
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    const std::string Saved = Old ? Old : "";
    ::setenv("XDG_CONFIG_HOME", Root.c_str(), 1);

    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(fs::is_directory(Root + "/Orvin Project/Tavelko"));
    EXPECT_EQ(UserAppDataDir(), rtl::Utf8ToString(Root + "/Orvin Project/Tavelko/"));

    Old ? ::setenv("XDG_CONFIG_HOME", Saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(Root);
}

} // namespace
} // namespace support

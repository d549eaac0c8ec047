#include "os/ShellFolders.h"

#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

namespace fs = std::filesystem;

class ShellFoldersTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("HOME", FRoot + "/home");
        for (const char* Name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"})
            Env.Set(Name, std::nullopt);
    }

    void WriteUserDirs(const std::string& ConfigHome, const std::string& Text) {
        fs::create_directories(ConfigHome);
        std::ofstream(ConfigHome + "/user-dirs.dirs") << Text;
    }

    std::string Path(std::int32_t Csidl) { return rtl::StringToUtf8(Folders->GetFolderPath(Csidl)); }

    testsupport::TScratchFolder FScratch{"shellfolders"};
    std::string FRoot = FScratch.Path().string();
    TScopedEnvironment Env;
    std::unique_ptr<IShellFolders> Folders = CreateSystemShellFolders();
};

TEST_F(ShellFoldersTest, DefaultsBelowTheHomeFolder) {
    const std::string Home = FRoot + "/home";
    struct {
        std::int32_t Csidl;
        std::string Expected;
    } Cases[] = {
        {CsidlPersonal, Home + "/Documents"},
        {CsidlAppData, Home + "/.config"},
        {CsidlLocalAppData, Home + "/.local/share"},
        {CsidlCommonAppData, "/etc/xdg"},
        {CsidlMyPictures, Home + "/Pictures"},
        {CsidlCommonDocuments, Home + "/Public"},
        {0x00, ""}, // the desktop: none here
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Csidl);
        EXPECT_EQ(Path(C.Csidl), C.Expected);
    }
}

TEST_F(ShellFoldersTest, BaseDirectoriesFromTheEnvironment) {
    Env.Set("XDG_CONFIG_HOME", "/cfg/home/"); // no trailing delimiter comes back
    Env.Set("XDG_DATA_HOME", "/data/home");
    Env.Set("XDG_CONFIG_DIRS", "relative/dir::/etc/first:/etc/second");
    EXPECT_EQ(Path(CsidlAppData), "/cfg/home");
    EXPECT_EQ(Path(CsidlLocalAppData), "/data/home");
    EXPECT_EQ(Path(CsidlCommonAppData), "/etc/first");
}

TEST_F(ShellFoldersTest, RelativeOrEmptyValuesAreIgnored) {
    Env.Set("XDG_CONFIG_HOME", "relative/config");
    Env.Set("XDG_DATA_HOME", "");
    Env.Set("XDG_CONFIG_DIRS", "only/relative:");
    EXPECT_EQ(Path(CsidlAppData), FRoot + "/home/.config");
    EXPECT_EQ(Path(CsidlLocalAppData), FRoot + "/home/.local/share");
    EXPECT_EQ(Path(CsidlCommonAppData), "/etc/xdg");
}

TEST_F(ShellFoldersTest, UserDirectoriesFromUserDirsFile) {
    const std::string Home = FRoot + "/home";
    Env.Set("XDG_CONFIG_HOME", FRoot + "/cfg");
    WriteUserDirs(FRoot + "/cfg", "# written by xdg-user-dirs-update\n"
                                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                  "  XDG_PICTURES_DIR=\"/srv/Bilder mit \\\"Zitat\\\"\"\n"
                                  "XDG_PUBLICSHARE_DIR=\"Öffentlich\"\n" // relative: ignored
                                  "XDG_DOCUMENTS_DIR_OLD=\"/elsewhere\"\n");
    EXPECT_EQ(Path(CsidlPersonal), Home + "/Dokumente");
    EXPECT_EQ(Path(CsidlMyPictures), "/srv/Bilder mit \"Zitat\"");
    EXPECT_EQ(Path(CsidlCommonDocuments), Home + "/Public");
}

TEST_F(ShellFoldersTest, NonAsciiPathsArriveAsUtf16) {
    Env.Set("XDG_CONFIG_HOME", "/home/ユーザー/設定");
    EXPECT_EQ(Folders->GetFolderPath(CsidlAppData), u"/home/ユーザー/設定");
}

// A home folder named in Latin-1 (or any bytes that are not UTF-8) arrives as escapes and goes back to
// the system as the same bytes.
TEST_F(ShellFoldersTest, NamesThatAreNotUtf8TravelUnchanged) {
    const std::string Home = FRoot + "/h\xF6me";
    fs::create_directory(Home);
    Env.Set("HOME", Home);
    const rtl::String Config = Folders->GetFolderPath(CsidlAppData);
    EXPECT_EQ(Config, rtl::Utf8ToString(FRoot) + u"/h\xDCF6me/.config");
    EXPECT_EQ(rtl::StringToPathBytes(Config), Home + "/.config");
    Folders->CreateMissingBaseFolder(CsidlAppData);
    EXPECT_TRUE(fs::is_directory(Home + "/.config"));
}

// A new account, or a new $XDG_CONFIG_HOME, has no base folders yet: they are made private to the user,
// each missing level; nothing else is created and what exists is left as it is.
TEST_F(ShellFoldersTest, MissingBaseFoldersAreCreatedPrivate) {
    const std::string Home = FRoot + "/home";
    Folders->CreateMissingBaseFolder(CsidlLocalAppData);
    EXPECT_FALSE(fs::exists(Home)) << "the home folder is never made";

    fs::create_directory(Home);
    Env.Set("XDG_CONFIG_HOME", FRoot + "/new/config/");
    for (const std::int32_t Csidl : {CsidlPersonal, CsidlCommonAppData, CsidlMyPictures, CsidlCommonDocuments,
                                     CsidlAppData, CsidlLocalAppData, 0x00}) {
        Folders->CreateMissingBaseFolder(Csidl);
    }
    for (const std::string& Created :
         {FRoot + "/new", FRoot + "/new/config", Home + "/.local", Home + "/.local/share"}) {
        SCOPED_TRACE(Created);
        struct stat Info {};
        ASSERT_EQ(::stat(Created.c_str(), &Info), 0);
        EXPECT_TRUE(S_ISDIR(Info.st_mode));
        EXPECT_EQ(Info.st_mode & 0777, 0700U);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Home), fs::directory_iterator()), 1) << "only .local";

    fs::remove_all(FRoot + "/new");
    fs::create_directory(FRoot + "/new");
    fs::permissions(FRoot + "/new", fs::perms(0755));
    Folders->CreateMissingBaseFolder(CsidlAppData);
    EXPECT_EQ(fs::status(FRoot + "/new").permissions(), fs::perms(0755));
    EXPECT_TRUE(fs::is_directory(FRoot + "/new/config"));

    // A file where the folder belongs stays a file.
    Env.Set("XDG_CONFIG_HOME", FRoot + "/file/config");
    std::ofstream(FRoot + "/file") << "x";
    Folders->CreateMissingBaseFolder(CsidlAppData);
    EXPECT_TRUE(fs::is_regular_file(FRoot + "/file"));
}

TEST_F(ShellFoldersTest, WithoutHomeThePasswordDatabaseGivesIt) {
    Env.Set("HOME", std::nullopt);
    const passwd* Entry = ::getpwuid(::getuid());
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Path(CsidlAppData), std::string(Entry->pw_dir) + "/.config");
}

} // namespace
} // namespace os

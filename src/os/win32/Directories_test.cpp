#include "os/Directories.h"

#include "rtl/win32/WideString.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

namespace {

// A fresh folder tree below the prefix's temp folder, removed again after each test.
class Win32DirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(FRoot / L"folder");
        std::ofstream(FRoot / L"file.txt") << "x";
    }

    rtl::String Path(const wchar_t* Relative) const { return rtl::FromWide((FRoot / Relative).wstring()); }

    testsupport::TScratchFolder FScratch{"tavelko-dirs"};
    std::filesystem::path FRoot = FScratch.Path();
    std::unique_ptr<os::IDirectories> FDirs = os::CreateSystemDirectories();
};

TEST_F(Win32DirectoriesTest, DirectoryExistsOnlyForFolders) {
    struct Case {
        rtl::String Path;
        bool Expected;
    };
    const Case Cases[] = {
        {Path(L"folder"), true},   {Path(L"folder") + u"\\", true},   {Path(L"file.txt"), false},
        {Path(L"missing"), false}, {Path(L"missing\\deeper"), false}, {u"", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Path));
        EXPECT_EQ(FDirs->DirectoryExists(C.Path), C.Expected);
    }
}

TEST_F(Win32DirectoriesTest, CreateDirMakesOneLevelBelowAnExistingParent) {
    EXPECT_TRUE(FDirs->CreateDir(Path(L"new")));
    EXPECT_TRUE(FDirs->DirectoryExists(Path(L"new")));
    // Already there, a file in the way, or a parent missing: nothing is made.
    EXPECT_FALSE(FDirs->CreateDir(Path(L"new")));
    EXPECT_FALSE(FDirs->CreateDir(Path(L"file.txt")));
    EXPECT_FALSE(FDirs->CreateDir(Path(L"absent\\child")));
    EXPECT_FALSE(std::filesystem::exists(FRoot / L"absent"));
}

TEST_F(Win32DirectoriesTest, NamesBeyondAsciiReachTheSystemIntact) {
    const rtl::String Name = Path(L"") + u"Orvin Project \u8a2d\u5b9a";
    EXPECT_TRUE(FDirs->CreateDir(Name));
    EXPECT_TRUE(std::filesystem::is_directory(FRoot / L"Orvin Project \u8a2d\u5b9a"));
    EXPECT_TRUE(FDirs->DirectoryExists(Name));
}

TEST(Win32PathDelim, IsBackslash) {
    EXPECT_EQ(os::PathDelim, u'\\');
}

} // namespace

#include "os/Directories.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace os {
namespace {

namespace fs = std::filesystem;

class DirectoriesTest : public testing::Test {
protected:
    rtl::String At(const std::string& Name) { return rtl::Utf8ToString(FRoot + "/" + Name); }

    testsupport::TScratchFolder FScratch{"directories"};
    std::string FRoot = FScratch.Path().string();
    std::unique_ptr<IDirectories> Dirs = CreateSystemDirectories();
};

TEST_F(DirectoriesTest, WhatCountsAsAnExistingDirectory) {
    fs::create_directory(FRoot + "/dir");
    std::ofstream(FRoot + "/file") << "x";
    fs::create_directory_symlink(FRoot + "/dir", FRoot + "/link-to-dir");
    fs::create_symlink(FRoot + "/file", FRoot + "/link-to-file");
    fs::create_directory_symlink(FRoot + "/gone", FRoot + "/dangling");
    fs::create_directory_symlink(FRoot + "/dangling", FRoot + "/link-to-dangling");
    struct {
        std::string Name;
        bool Exists;
    } Cases[] = {
        {"dir", true},       {"dir/", true},       {"link-to-dir", true},
        {"missing", false},  {"file", false},      {"link-to-file", false},
        {"dangling", false}, {"dangling/", false}, {"link-to-dangling", false},
        {"file/sub", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Dirs->DirectoryExists(At(C.Name)), C.Exists);
    }
}

TEST_F(DirectoriesTest, CreatesOnePrivateLevel) {
    ASSERT_TRUE(Dirs->CreateDir(At("new")));
    struct stat Info {};
    ASSERT_EQ(::stat((FRoot + "/new").c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700U);

    EXPECT_FALSE(Dirs->CreateDir(At("new")));           // already there
    EXPECT_FALSE(Dirs->CreateDir(At("missing/child"))); // the parent must exist
    EXPECT_FALSE(fs::exists(FRoot + "/missing"));
}

TEST_F(DirectoriesTest, NamesInUtf16ReachTheFileSystem) {
    ASSERT_TRUE(Dirs->CreateDir(At("設定 フォルダ")));
    EXPECT_TRUE(fs::is_directory(FRoot + "/設定 フォルダ"));
    EXPECT_TRUE(Dirs->DirectoryExists(At("設定 フォルダ")));
}

TEST_F(DirectoriesTest, NamesThatAreNotUtf8ReachTheFileSystemUnchanged) {
    const rtl::String Name = rtl::PathBytesToString(FRoot + "/\xE9t\xE9");
    ASSERT_TRUE(Dirs->CreateDir(Name));
    EXPECT_TRUE(fs::is_directory(FRoot + "/\xE9t\xE9"));
    EXPECT_TRUE(Dirs->DirectoryExists(Name));
}

TEST(PathDelimTest, IsTheSlash) {
    EXPECT_EQ(PathDelim, u'/');
}

} // namespace
} // namespace os

#include "rtl/Exceptions.h"
#include "xml/FileSystem.h"
#include "xml/XMLDocument.h"

#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xml {
namespace {

namespace fs = std::filesystem;

class PosixFileSystem : public testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() / ("tavelko-fs-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override {
        fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(FDir);
    }
    rtl::String Name(const std::string& Leaf) const { return rtl::Utf8ToString((FDir / Leaf).string()); }
    static void Write(const rtl::String& F, const std::string& Bytes) {
        std::ofstream(rtl::StringToUtf8(F), std::ios::binary) << Bytes;
    }
    // Everything in the folder but the named entries: temporary files left behind.
    std::vector<std::string> Others(std::initializer_list<std::string> Expected) const {
        std::vector<std::string> Left;
        for (const auto& E : fs::directory_iterator(FDir)) {
            const std::string Leaf = E.path().filename().string();
            if (std::find(Expected.begin(), Expected.end(), Leaf) == Expected.end()) {
                Left.push_back(Leaf);
            }
        }
        return Left;
    }

    fs::path FDir;
    std::shared_ptr<IFileSystem> FFiles = NewFileSystem();
};

TEST_F(PosixFileSystem, SaveReplacesTheFileAndKeepsItsMode) {
    const rtl::String F = Name("Config.xml");
    FFiles->SaveFile(F, "one");
    EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(F)), "one");
    ::chmod(rtl::StringToUtf8(F).c_str(), 0640);
    FFiles->SaveFile(F, "two");
    EXPECT_EQ(FFiles->ReadFile(F), "two");
    struct stat St {};
    ASSERT_EQ(::stat(rtl::StringToUtf8(F).c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0640u);
    EXPECT_TRUE(Others({"Config.xml"}).empty());
    EXPECT_TRUE(FFiles->FileExists(F));
    EXPECT_FALSE(FFiles->FileExists(Name("missing.xml")));
    EXPECT_FALSE(FFiles->FileExists(rtl::Utf8ToString(FDir.string()))) << "a folder is no file";
}

TEST_F(PosixFileSystem, FailedSavesLeaveTheOldFileAndNoTemporaryFile) {
    const rtl::String F = Name("Config.xml");
    Write(F, "old");
    fs::create_directory(FDir / "Folder.xml");
    const struct {
        const char* Name;
        rtl::String Target;
    } Cases[] = {
        {"missing folder", Name("missing/Config.xml")},
        {"a folder in place of the target", Name("Folder.xml")},
        {"a file in place of the folder", Name("Config.xml/x.xml")},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_THROW(FFiles->SaveFile(C.Target, "new"), rtl::EFileError);
        EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(F)), "old");
        EXPECT_TRUE(Others({"Config.xml", "Folder.xml"}).empty());
    }
    EXPECT_THROW(FFiles->ReadFile(Name("missing.xml")), rtl::EFileError);

    // A read-only file stays as it is, whoever saves.
    ::chmod(rtl::StringToUtf8(F).c_str(), 0444);
    EXPECT_THROW(FFiles->SaveFile(F, "new"), rtl::EFileError);
    EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(F)), "old");
    EXPECT_TRUE(Others({"Config.xml", "Folder.xml"}).empty());
}

TEST_F(PosixFileSystem, ReadOnlyFolder) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    const rtl::String F = Name("Config.xml");
    Write(F, "old");
    fs::permissions(FDir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(FFiles->SaveFile(F, "new"), rtl::EFileError);
    fs::permissions(FDir, fs::perms::owner_all);
    EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(F)), "old");
    EXPECT_TRUE(Others({"Config.xml"}).empty());
}

// A full disk, as far as this process can tell: writes beyond the file size limit fail.
TEST_F(PosixFileSystem, FullDiskThroughTheDocumentKeepsModified) {
    const rtl::String F = Name("Config.xml");
    Write(F, "<root/>");
    auto Doc = NewXMLDocument();
    Doc->SetActive(true);
    Doc->LoadFromFile(F);
    Doc->DocumentElement()->SetText(std::u16string(100000, u'x'));
    ASSERT_TRUE(Doc->Modified());

    struct rlimit Old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
    const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Small = Old;
    Small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
    EXPECT_THROW(Doc->SaveToFile(F), rtl::EFileError);
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldSignal);

    EXPECT_TRUE(Doc->Modified());
    EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(F)), "<root/>");
    EXPECT_TRUE(Others({"Config.xml"}).empty());
    Doc->SaveToFile(F); // and the next try succeeds
    EXPECT_FALSE(Doc->Modified());
    EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(F)).size(), 100000u + 14u);
}

} // namespace
} // namespace xml

#include "rtl/Exceptions.h"
#include "settings/XMLIniFiles.h"
#include "xml/FileSystem.h"
#include "xml/XMLDocument.h"

#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xml {
namespace {

namespace fs = std::filesystem;

class PosixFileSystem : public testing::Test {
protected:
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

    testsupport::TScratchFolder FScratch{"tavelko-fs"};
    fs::path FDir = FScratch.Path();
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

mode_t ModeOf(const std::string& Path) {
    struct stat St {};
    return ::lstat(Path.c_str(), &St) == 0 ? St.st_mode : 0;
}

// The files that a settings file must not be, as the store meets them (it loads what FileExists finds):
// each gives the error that the box shows, and none hangs. The portable cases are in
// XMLHostileFiles_test.
TEST_F(PosixFileSystem, FilesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    const rtl::String F = Name("Config.xml");
    const std::string Path = rtl::StringToUtf8(F);
    const struct {
        const char* Name;
        std::function<void()> Make;
    } Cases[] = {
        {"a FIFO, which no one writes",
         [&] {
             ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
         }},
        {"a link to a device without end",
         [&] {
             fs::create_symlink("/dev/zero", Path);
         }},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((FDir / "fifo").c_str(), 0600), 0);
             fs::create_symlink(FDir / "fifo", Path);
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove(FDir / "fifo");
        fs::remove(Path);
        C.Make();
        ASSERT_TRUE(FFiles->FileExists(F));
        ::alarm(60); // a read that waits ends the test program instead of hanging it
        try {
            FFiles->ReadFile(F);
            ADD_FAILURE() << "read";
        } catch (const rtl::EFileError& E) {
            EXPECT_EQ(rtl::StringToUtf8(E.Message()),
                      "ファイルを開けません \"" + Path + "\": 通常のファイルではありません");
        }
        ::alarm(0);
    }
}

TEST_F(PosixFileSystem, FilesUpToTheLimitAreRead) {
    const rtl::String F = Name("Config.xml");
    Write(F, "");
    fs::resize_file(FDir / "Config.xml", MaxFileBytes);
    EXPECT_EQ(FFiles->ReadFile(F).size(), MaxFileBytes);
    fs::resize_file(FDir / "Config.xml", MaxFileBytes + 1);
    EXPECT_THROW(FFiles->ReadFile(F), rtl::EFileError);
}

// The temporary file is made private and gets its final mode before a byte reaches it, so the presets are
// never readable by others, not even for a moment. The kernel reports the steps in order.
TEST_F(PosixFileSystem, TheTemporaryFileHasItsFinalModeBeforeItIsWritten) {
    const rtl::String F = Name("Config.xml");
    const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(::inotify_add_watch(Watch, FDir.c_str(), IN_CREATE | IN_ATTRIB | IN_MODIFY | IN_MOVED_FROM), 0);
    const mode_t OldMask = ::umask(022);
    FFiles->SaveFile(F, "new");
    ::chmod(rtl::StringToUtf8(F).c_str(), 0600);
    FFiles->SaveFile(F, "replaced");
    ::umask(OldMask);

    std::string Steps;
    std::map<std::string, int> Temporaries;
    alignas(inotify_event) char Buffer[65536];
    for (ssize_t N; (N = ::read(Watch, Buffer, sizeof Buffer)) > 0;) {
        for (char* P = Buffer; P < Buffer + N;) {
            const auto* E = reinterpret_cast<const inotify_event*>(P);
            const std::string Leaf = E->len > 0 ? E->name : "";
            P += sizeof(inotify_event) + E->len;
            if (Leaf == "Config.xml") {
                continue;
            }
            ASSERT_TRUE(Leaf.starts_with(".Config.xml.tmp")) << Leaf;
            Temporaries.try_emplace(Leaf, static_cast<int>(Temporaries.size()) + 1);
            Steps += std::to_string(Temporaries[Leaf]) +
                     (E->mask & IN_CREATE   ? " create"
                      : E->mask & IN_ATTRIB ? " mode"
                      : E->mask & IN_MODIFY ? " write"
                                            : " rename") +
                     "\n";
        }
    }
    ::close(Watch);
    EXPECT_EQ(Steps, "1 create\n1 mode\n1 write\n1 rename\n2 create\n2 mode\n2 write\n2 rename\n");
    EXPECT_EQ(ModeOf(rtl::StringToUtf8(F)) & 07777, 0600u) << "the old file's mode";
    ::unlink(rtl::StringToUtf8(F).c_str());
    ::umask(027);
    FFiles->SaveFile(F, "new again");
    ::umask(OldMask);
    EXPECT_EQ(ModeOf(rtl::StringToUtf8(F)) & 07777, 0640u) << "a new file's mode follows the umask";
}

// A save cut short by a crash leaves its temporary file; the next save removes it, and only such files:
// ours, unlocked, of this file's name.
TEST_F(PosixFileSystem, StaleTemporaryFilesGoAtTheNextSave) {
    const rtl::String F = Name("Config.xml");
    Write(F, "old");
    for (const char* Leaf :
         {".Config.xml.tmp1234", ".Config.xml.tmp99", ".Config.xml.tmpx", ".Config.xml.tmp",
          ".Other.xml.tmp77", ".Config.xml.tmp55", ".Config.xml.tmp66"}) {
        Write(Name(Leaf), "left");
    }
    fs::create_directory(FDir / ".Config.xml.tmp88");
    // One being written by another copy right now: it holds its lock.
    const int InUse = ::open((FDir / ".Config.xml.tmp55").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(InUse, LOCK_EX), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((FDir / ".Config.xml.tmp66").c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
    } else {
        fs::remove(FDir / ".Config.xml.tmp66");
    }
    fs::create_symlink(FDir / "Config.xml", FDir / ".Config.xml.tmp77");

    FFiles->SaveFile(F, "new");
    ::close(InUse);
    std::vector<std::string> Left = Others({"Config.xml"});
    std::sort(Left.begin(), Left.end());
    std::vector<std::string> Want{".Config.xml.tmp",   ".Config.xml.tmp55", ".Config.xml.tmp77",
                                  ".Config.xml.tmp88", ".Config.xml.tmpx",  ".Other.xml.tmp77"};
    if (::geteuid() == 0) {
        Want.insert(Want.begin() + 2, ".Config.xml.tmp66");
    }
    EXPECT_EQ(Left, Want);
    EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(F)), "new");
}

// Dotfile managers link the settings file to their own tree: the save writes the link's target, crash-safe
// in the target's folder, and the link stays. The target must be a regular file.
TEST_F(PosixFileSystem, ASaveThroughALinkWritesItsTargetAndKeepsTheLink) {
    fs::create_directories(FDir / "dotfiles/tavelko");
    fs::create_directories(FDir / "config");
    const fs::path Target = FDir / "dotfiles/tavelko/Config.xml";
    Write(rtl::Utf8ToString(Target.string()), "old");
    ::chmod(Target.c_str(), 0640);
    const struct {
        const char* Name;
        fs::path Link;
        fs::path To;
    } Cases[] = {
        {"a relative link", FDir / "config/Config.xml", "../dotfiles/tavelko/Config.xml"},
        {"a link to a link", FDir / "config/Chained.xml", FDir / "config/Config.xml"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::create_symlink(C.To, C.Link);
        const rtl::String F = rtl::Utf8ToString(C.Link.string());
        FFiles->SaveFile(F, C.Name);
        EXPECT_TRUE(fs::is_symlink(C.Link));
        EXPECT_EQ(fs::read_symlink(C.Link), C.To);
        EXPECT_EQ(testsupport::FileBytes(Target), C.Name);
        EXPECT_EQ(FFiles->ReadFile(F), C.Name);
        EXPECT_EQ(ModeOf(Target.string()) & 07777, 0640u);
        EXPECT_EQ(std::distance(fs::directory_iterator(FDir / "dotfiles/tavelko"), fs::directory_iterator()),
                  1);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir / "config"), fs::directory_iterator()), 2);

    // A link to nothing: the file is made where it points.
    fs::create_symlink("../dotfiles/tavelko/New.xml", FDir / "config/New.xml");
    FFiles->SaveFile(Name("config/New.xml"), "made");
    EXPECT_TRUE(fs::is_symlink(FDir / "config/New.xml"));
    EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(Name("dotfiles/tavelko/New.xml"))), "made");

    // A link to what is no regular file changes nothing.
    for (const char* To : {"/dev/null", "../dotfiles"}) {
        SCOPED_TRACE(To);
        fs::remove(FDir / "config/Other.xml");
        fs::create_symlink(To, FDir / "config/Other.xml");
        try {
            FFiles->SaveFile(Name("config/Other.xml"), "new");
            ADD_FAILURE() << "saved";
        } catch (const rtl::EFileError& E) {
            EXPECT_EQ(rtl::StringToUtf8(E.Message()), "ファイルを置き換えられません \"" +
                                                          (FDir / "config/Other.xml").string() +
                                                          "\": 通常のファイルではありません");
        }
        EXPECT_TRUE(fs::is_symlink(FDir / "config/Other.xml"));
    }
}

// Only "not found" means missing. Any other error of the existence test (an I/O error or a stale handle on
// a network home, which a test cannot make; a loop of links, which it can; a folder that may not be
// searched does not stop root) raises, and neither the store nor a save takes the file for missing and
// writes a new one over it.
TEST_F(PosixFileSystem, AnExistenceTestThatFailsIsNoMissingFile) {
    const std::string Presets =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1>7</Set1></Set></root>";
    const rtl::String Real = Name("Config.xml");
    Write(Real, Presets);
    fs::create_directory_symlink("loop", FDir / "loop");
    fs::create_symlink("Looped.xml", FDir / "Looped.xml");
    for (const char* Leaf : {"loop/../Config.xml", "Looped.xml"}) {
        SCOPED_TRACE(Leaf);
        const rtl::String F = Name(Leaf);
        try {
            FFiles->FileExists(F);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EFileError& E) {
            EXPECT_EQ(rtl::StringToUtf8(E.Message()),
                      "ファイルを確認できません \"" + rtl::StringToUtf8(F) + "\": " + std::strerror(ELOOP));
        }
        EXPECT_THROW(settings::TXMLIniFile Store(F), rtl::EFileError);
        EXPECT_THROW(FFiles->SaveFile(F, "new"), rtl::EFileError);
        EXPECT_EQ(testsupport::FileBytes(rtl::StringToUtf8(Real)), Presets);
        EXPECT_TRUE(fs::is_symlink(FDir / "Looped.xml"));
        EXPECT_TRUE(Others({"Config.xml", "loop", "Looped.xml"}).empty());
    }
    // What is not there: nothing of the name, or a file where a folder would have to be.
    EXPECT_FALSE(FFiles->FileExists(Name("absent/Config.xml")));
    EXPECT_FALSE(FFiles->FileExists(Name("Config.xml/Config.xml")));
}

// A home folder named in bytes that are not UTF-8 holds the file under exactly those bytes.
TEST_F(PosixFileSystem, NamesThatAreNotUtf8AreKept) {
    const std::string Folder = (FDir / "h\xF6me").string();
    fs::create_directory(Folder);
    const rtl::String F = rtl::PathBytesToString(Folder + "/Config.xml");
    ASSERT_FALSE(FFiles->FileExists(F));
    FFiles->SaveFile(F, "saved");
    EXPECT_TRUE(FFiles->FileExists(F));
    EXPECT_EQ(FFiles->ReadFile(F), "saved");
    EXPECT_TRUE(fs::is_regular_file(Folder + "/Config.xml"));
}

} // namespace
} // namespace xml

// The owners' rules for their files, met as the desktop's own programs and a user's dotfiles set them up:
// the lock where the owner takes it, the refusals, the group and mode a replace keeps, the size cap, the
// deadline, and the system folders passed over.

#include "os/posix/pointer/formats/SettingsFile.h"

#include "os/posix/pointer/formats/QtLockFile.h"
#include "rtl/Exceptions.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace os {
namespace {

namespace fs = std::filesystem;
using testsupport::FileBytes;

class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("XDG_CONFIG_HOME", Config().string());
        Env.Set("HOME", Folder.Path().string());
    }
    fs::path Config() const { return Folder.Path() / "config"; }
    void Put(const fs::path& Path, const std::string& Bytes) const {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << Bytes;
    }
    // Sets Value for "X" in Path under Rules: what the error says, empty when there is none.
    static std::string Edit(const fs::path& Path, const TSettingsFileRules& Rules = {},
                            const TDeadline& Deadline = TDeadline(),
                            const std::function<void()>& WhileLocked = {}) {
        try {
            EditSettingsFile(
                Path.string(), "test", Deadline,
                [&](const std::optional<std::string>& Old) {
                    if (WhileLocked)
                        WhileLocked();
                    return Old.value_or("") + "X=1\n";
                },
                Rules);
        } catch (const rtl::EOSError& Error) {
            return rtl::StringToUtf8(Error.Message());
        }
        return {};
    }
    // The names in Path's folder but Path's own.
    static std::vector<std::string> Others(const fs::path& Path) {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Path.parent_path()))
            if (Entry.path().filename() != Path.filename())
                Names.push_back(Entry.path().filename().string());
        return Names;
    }

    testsupport::TScratchFolder Folder;
    TScopedEnvironment Env;
};

// A dotfile manager's link, reached through a linked folder: KConfig locks the canonical path of the file
// the link leads to, QSettings the path it was given, Wayfire the file itself.
TEST_F(SettingsFileTest, LocksWhereTheOwnerLocks) {
    const fs::path Real = Folder.Path() / "dotfiles" / "rc";
    const fs::path Link = Config() / "rc";
    Put(Real, "A=0\n");
    fs::create_directory_symlink("dotfiles", Folder.Path() / "dots");
    fs::create_directories(Config());
    fs::create_symlink("../dots/rc", Link);

    struct TCase {
        const char* Name;
        TSettingsLock Rule;
        fs::path HeldAt; // a QLockFile held there; empty: an flock on the file
        bool Waits;
    } Cases[] = {
        {"KConfig, held at the target", TSettingsLock::QtLockAtTarget, Real.string() + ".lock", true},
        {"KConfig, held beside the link", TSettingsLock::QtLockAtTarget, Link.string() + ".lock", false},
        {"QSettings, held beside the link", TSettingsLock::QtLockAtPath, Link.string() + ".lock", true},
        {"QSettings, held at the target", TSettingsLock::QtLockAtPath, Real.string() + ".lock", false},
        {"Wayfire, file held", TSettingsLock::FlockOnFile, {}, true},
        {"no lock, file held", TSettingsLock::None, {}, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Put(Real, "A=0\n");
        std::optional<TQtLockFile> Held;
        rtl::TFileDescriptor Flocked;
        if (C.HeldAt.empty()) {
            Flocked = rtl::TFileDescriptor(::open(Real.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(Flocked.Get(), LOCK_EX), 0);
        } else {
            Held.emplace(C.HeldAt.string(), "test", TDeadline());
        }
        const std::string Error = Edit(Link, {.Lock = C.Rule}, TDeadline(std::chrono::milliseconds(200)));
        if (C.Waits) {
            EXPECT_NE(Error.find("held by another program"), std::string::npos) << Error;
            EXPECT_EQ(FileBytes(Real), "A=0\n");
        } else {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(FileBytes(Real), "A=0\nX=1\n");
        }
        EXPECT_TRUE(fs::is_symlink(Link));
        if (Held) {
            EXPECT_TRUE(fs::exists(C.HeldAt)) << "the holder's lock stays";
        }
    }
    EXPECT_FALSE(fs::exists(Real.string() + ".lock"));
    EXPECT_FALSE(fs::exists(Link.string() + ".lock"));
}

// KConfig and QSaveFile refuse a file made read-only, whoever runs them; a file of another user would
// become ours by a replace. Neither is touched, and the box names it.
TEST_F(SettingsFileTest, RefusesWhatTheOwnerRefuses) {
    const fs::path File = Config() / "rc";
    const fs::path Real = Folder.Path() / "dotfiles" / "rc";
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        std::string Reason;
        bool NeedsRoot;
    } Cases[] = {
        {"read-only",
         [&] {
             Put(File, "A=0\n");
             fs::permissions(File, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "Permission denied", false},
        {"read-only behind a link",
         [&] {
             Put(Real, "A=0\n");
             fs::permissions(Real, fs::perms::owner_read);
             fs::create_directories(Config());
             fs::create_symlink(Real, File);
         },
         "Permission denied", false},
        {"left by sudo", // as root's System Settings leaves it
         [&] {
             Put(File, "A=0\n");
             ASSERT_EQ(::chown(File.c_str(), 4242, 4242), 0);
         },
         "owned by another user", true},
        {"larger than 1 MiB", [&] { Put(File, "A=0\n" + std::string(MaxSettingsFileBytes, '#')); },
         "larger than 1 MiB", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.NeedsRoot && ::geteuid() != 0) {
            std::printf("skipped: %s needs root to give a file away\n", C.Name);
            continue;
        }
        fs::remove_all(Config());
        fs::remove_all(Real.parent_path());
        C.Make();
        const fs::path Named = fs::is_symlink(File) ? Real : File;
        const std::string Before = FileBytes(Named);
        struct stat Old {};
        ASSERT_EQ(::stat(Named.c_str(), &Old), 0);

        const std::string Error = Edit(File);
        EXPECT_NE(Error.find(File.string() + ": " + C.Reason), std::string::npos) << Error;
        EXPECT_EQ(FileBytes(Named), Before);
        struct stat Now {};
        ASSERT_EQ(::stat(Named.c_str(), &Now), 0);
        EXPECT_EQ(Now.st_ino, Old.st_ino) << "not replaced";
        EXPECT_EQ(Others(Named), std::vector<std::string>()) << "no lock or temporary file left";
        if (C.Reason == "larger than 1 MiB") {
            EXPECT_THROW(ReadSettingsFile(File.string(), "test"), rtl::EOSError) << "nor read";
        }
    }
}

TEST_F(SettingsFileTest, AReplaceKeepsGroupAndMode) {
    const fs::path File = Config() / "rc";
    // Root may give the file any group; a user only one of theirs.
    const gid_t Group = ::geteuid() == 0 ? 4243 : ::getegid();
    for (const mode_t Mode : {0640u, 0604u, 0600u}) {
        SCOPED_TRACE(Mode);
        Put(File, "A=0\n");
        ASSERT_EQ(::chown(File.c_str(), static_cast<uid_t>(-1), Group), 0);
        ASSERT_EQ(::chmod(File.c_str(), Mode), 0);
        EXPECT_EQ(Edit(File), "");
        EXPECT_EQ(FileBytes(File), "A=0\nX=1\n");
        struct stat Now {};
        ASSERT_EQ(::stat(File.c_str(), &Now), 0);
        EXPECT_EQ(Now.st_mode & 07777, Mode);
        EXPECT_EQ(Now.st_gid, Group);
        EXPECT_EQ(Now.st_uid, ::geteuid());
    }
}

// The apply waits for the write, so the write ends by the apply's deadline even after the lock is taken.
TEST_F(SettingsFileTest, ADeadlineThatRunsOutWhileTheLockIsHeldEndsTheWrite) {
    const fs::path File = Config() / "rc";
    struct TCase {
        const char* Name;
        std::chrono::milliseconds Bound;
        std::function<void()> WhileLocked;
    } Cases[] = {
        {"spent before the lock is taken", std::chrono::milliseconds(0),
         [] {
             ADD_FAILURE() << "edited";
         }},
        {"spent by the edit", std::chrono::milliseconds(100),
         [] {
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Put(File, "A=0\n");
        const std::string Error = Edit(File, {}, TDeadline(C.Bound), C.WhileLocked);
        EXPECT_EQ(Error,
                  "マウスの速度を変更できませんでした (test: " + File.string() + ": not written in time)");
        EXPECT_EQ(FileBytes(File), "A=0\n");
        EXPECT_EQ(Others(File), std::vector<std::string>()) << "no lock or temporary file left";
    }
}

// KConfig and Qt find system files with QStandardPaths::locateAll, which keeps only what is a file; an
// unreadable one is then ignored. Only the user's own file has to work.
TEST_F(SettingsFileTest, SystemFilesPassOverWhatCannotBeRead) {
    const fs::path Base = Folder.Path() / "system";
    Put(Base / "a-file", "");
    fs::create_directories(Base / "folder-not-file" / "rc");
    fs::create_directories(Base / "fifo");
    ASSERT_EQ(::mkfifo((Base / "fifo" / "rc").c_str(), 0644), 0);
    Put(Base / "huge" / "rc", std::string(MaxSettingsFileBytes + 1, '#'));
    Put(Base / "good" / "rc", "[Mouse]\n");
    Put(Base / "closed" / "rc", "A=1\n");
    fs::permissions(Base / "closed", fs::perms::none);
    Put(Base / "second" / "rc", "B=2\n");
    Env.Set("XDG_CONFIG_DIRS", "relative:" + (Base / "a-file").string() + ":" + (Base / "missing").string() +
                                   ":" + (Base / "folder-not-file").string() + ":" +
                                   (Base / "fifo").string() + ":" + (Base / "huge").string() + ":" +
                                   (Base / "closed").string() + ":" + (Base / "good").string() +
                                   ":::" + (Base / "second").string() + "/");
    std::vector<std::string> Found;
    for (const TSystemSettingsFile& File : ReadSystemSettingsFiles("rc"))
        Found.push_back(File.Path + " " + File.Bytes);
    std::vector<std::string> Expected;
    if (::geteuid() == 0) // root searches a closed folder all the same, as Qt does for it
        Expected.push_back((Base / "closed" / "rc").string() + " A=1\n");
    Expected.push_back((Base / "good" / "rc").string() + " [Mouse]\n");
    Expected.push_back((Base / "second" / "rc").string() + " B=2\n");
    EXPECT_EQ(Found, Expected);
    fs::permissions(Base / "closed", fs::perms::owner_all);
}

} // namespace
} // namespace os

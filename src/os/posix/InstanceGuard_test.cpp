#include "os/InstanceGuard.h"

#include "rtl/posix/FileDescriptor.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace os {
namespace {

namespace fs = std::filesystem;

const rtl::String Name = u"Tavelko/Orvin Project";
constexpr const char* LockName = "Tavelko-Orvin Project.lock";

// One run of the helper program, which takes the guard when told to and holds it until released.
class THelper {
public:
    THelper() {
        int In[2], Out[2];
        if (::pipe2(In, O_CLOEXEC) != 0 || ::pipe2(Out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, In[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
        // Through the emulator in a cross build's tests (testsupport::EmulatedArgv).
        std::vector<std::string> Args =
            testsupport::EmulatedArgv({INSTANCE_GUARD_HELPER, rtl::StringToUtf8(Name)});
        std::vector<char*> Argv;
        for (std::string& Arg : Args)
            Argv.push_back(Arg.data());
        Argv.push_back(nullptr);
        const int Error = posix_spawnp(&FPid, Argv[0], &Actions, nullptr, Argv.data(), environ);
        posix_spawn_file_actions_destroy(&Actions);
        ::close(In[0]);
        ::close(Out[1]);
        FIn.Reset(In[1]);
        FOut.Reset(Out[0]);
        if (Error != 0)
            throw std::runtime_error("spawn");
    }
    ~THelper() {
        FIn.Reset();
        FOut.Reset();
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    THelper(const THelper&) = delete;
    THelper& operator=(const THelper&) = delete;

    void Go() { ASSERT_EQ(::write(FIn.Get(), "g", 1), 1); }
    // "held" or "busy".
    std::string Result() {
        std::string Text;
        char C;
        while (::read(FOut.Get(), &C, 1) == 1 && C != '\n')
            Text += C;
        return Text;
    }
    std::string Try() {
        Go();
        return Result();
    }
    // Lets a holder end normally and waits for it.
    void Release() {
        FIn.Reset();
        Wait();
    }
    void Kill() {
        ::kill(FPid, SIGKILL);
        Wait();
    }

private:
    void Wait() {
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }
    pid_t FPid = -1;
    rtl::TFileDescriptor FIn;
    rtl::TFileDescriptor FOut;
};

class InstanceGuardTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(FRoot + "/run");
        fs::permissions(FRoot + "/run", fs::perms::owner_all);
        fs::create_directory(FRoot + "/tmp");
        fs::create_directory(FRoot + "/home");
        Env.Set("XDG_RUNTIME_DIR", FRoot + "/run");
        Env.Set("TMPDIR", FRoot + "/tmp");
        Env.Set("HOME", FRoot + "/home");
        Env.Set("XDG_CACHE_HOME", std::nullopt);
    }

    // Where the lock goes without a usable runtime folder.
    std::string PrivateFolder() const {
        char Host[256] = {};
        ::gethostname(Host, sizeof Host - 1);
        return FRoot + "/home/.cache/orvin-" + Host;
    }
    // Where it went before: a name that any user could take first.
    std::string SharedTemp() const { return FRoot + "/tmp/orvin-" + std::to_string(::geteuid()); }

    testsupport::TScratchFolder FScratch{"guard"};
    std::string FRoot = FScratch.Path().string();
    TScopedEnvironment Env;
};

TEST_F(InstanceGuardTest, SecondProcessRefusedUntilTheFirstEnds) {
    THelper First;
    ASSERT_EQ(First.Try(), "held");
    EXPECT_TRUE(fs::is_regular_file(FRoot + "/run/" + LockName));
    THelper Second;
    EXPECT_EQ(Second.Try(), "busy");
    // Within the holder's own process a second attempt is refused as well.
    EXPECT_EQ(TInstanceGuard::TryAcquire(Name), nullptr);

    First.Release();
    THelper Third;
    EXPECT_EQ(Third.Try(), "held");
}

TEST_F(InstanceGuardTest, KilledHolderBlocksNoOne) {
    THelper First;
    ASSERT_EQ(First.Try(), "held");
    First.Kill();
    THelper Second;
    EXPECT_EQ(Second.Try(), "held");
}

TEST_F(InstanceGuardTest, GuardHeldUntilDestroyed) {
    auto Guard = TInstanceGuard::TryAcquire(Name);
    ASSERT_NE(Guard, nullptr);
    {
        THelper Other;
        EXPECT_EQ(Other.Try(), "busy");
    }
    Guard.reset();
    THelper Other;
    EXPECT_EQ(Other.Try(), "held");
    // Other names are other marks.
    EXPECT_NE(TInstanceGuard::TryAcquire(u"Another/Program"), nullptr);
}

TEST_F(InstanceGuardTest, FiftyStartsAtOnceLeaveOneHolder) {
    std::vector<std::unique_ptr<THelper>> Helpers;
    for (int I = 0; I < 50; ++I)
        Helpers.push_back(std::make_unique<THelper>());
    for (auto& Helper : Helpers)
        Helper->Go();
    int Held = 0, Busy = 0;
    for (auto& Helper : Helpers) {
        const std::string Result = Helper->Result();
        Held += Result == "held";
        Busy += Result == "busy";
    }
    EXPECT_EQ(Held, 1);
    EXPECT_EQ(Busy, 49);
}

TEST_F(InstanceGuardTest, WithoutUsableRuntimeDirAFolderOfTheUsersOwnIsUsed) {
    const std::string OpenRuntime = FRoot + "/open-run";
    fs::create_directory(OpenRuntime);
    ::chmod(OpenRuntime.c_str(), 0755);
    for (const std::optional<std::string>& Runtime :
         {std::optional<std::string>(), std::optional<std::string>("relative/run"),
          std::optional<std::string>(OpenRuntime)}) {
        SCOPED_TRACE(Runtime.value_or("(unset)"));
        Env.Set("XDG_RUNTIME_DIR", Runtime);
        fs::remove_all(FRoot + "/home/.cache");
        auto Guard = TInstanceGuard::TryAcquire(Name);
        ASSERT_NE(Guard, nullptr);
        for (const std::string& Folder : {FRoot + "/home/.cache", PrivateFolder()}) {
            SCOPED_TRACE(Folder);
            struct stat Info {};
            ASSERT_EQ(::lstat(Folder.c_str(), &Info), 0);
            EXPECT_TRUE(S_ISDIR(Info.st_mode));
            EXPECT_EQ(Info.st_mode & 0777, 0700U);
        }
        EXPECT_TRUE(fs::is_regular_file(PrivateFolder() + "/" + LockName));
        THelper Other;
        EXPECT_EQ(Other.Try(), "busy");
    }
    // $XDG_CACHE_HOME names the user's cache folder when set.
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    Env.Set("XDG_CACHE_HOME", FRoot + "/cache");
    auto Guard = TInstanceGuard::TryAcquire(Name);
    EXPECT_TRUE(fs::is_regular_file(FRoot + "/cache/" + fs::path(PrivateFolder()).filename().string() + "/" +
                                    LockName));
    // The session's folder was neither used nor changed.
    EXPECT_TRUE(fs::is_empty(OpenRuntime));
    struct stat Info {};
    ASSERT_EQ(::stat(OpenRuntime.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0755U);
}

TEST_F(InstanceGuardTest, PrivateFolderOpenToOthersIsClosedFirst) {
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    fs::create_directories(PrivateFolder());
    ::chmod(PrivateFolder().c_str(), 0777);
    auto Guard = TInstanceGuard::TryAcquire(Name);
    ASSERT_NE(Guard, nullptr);
    struct stat Info {};
    ASSERT_EQ(::stat(PrivateFolder().c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700U);
    EXPECT_TRUE(fs::exists(PrivateFolder() + "/" + LockName));
}

// A planted link or a folder of someone else is never written into; the copy then runs unguarded.
TEST_F(InstanceGuardTest, PlantedPrivateFolderIsNotUsed) {
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    const std::string Target = FRoot + "/target";
    fs::create_directory(Target);
    fs::create_directories(FRoot + "/home/.cache");

    fs::create_directory_symlink(Target, PrivateFolder());
    EXPECT_NE(TInstanceGuard::TryAcquire(Name), nullptr);
    EXPECT_TRUE(fs::is_empty(Target));
    fs::remove(PrivateFolder());

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder away takes root";
    fs::create_directory(PrivateFolder());
    ::chmod(PrivateFolder().c_str(), 0700);
    ASSERT_EQ(::chown(PrivateFolder().c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
    EXPECT_NE(TInstanceGuard::TryAcquire(Name), nullptr);
    EXPECT_TRUE(fs::is_empty(PrivateFolder()));
}

// Another user made the shared temporary folder's name first and holds a lock file in it: that no longer
// reaches the guard, which works in the user's own folder.
TEST_F(InstanceGuardTest, AHostileSharedFolderAndLockFileChangeNothing) {
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    fs::create_directory(SharedTemp());
    ::chmod(SharedTemp().c_str(), 0777);
    const std::string Planted = SharedTemp() + "/" + LockName;
    const int Held = ::open(Planted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(Held, 0);
    ASSERT_EQ(::flock(Held, LOCK_EX), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Planted.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chown(SharedTemp().c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
    }

    THelper First;
    EXPECT_EQ(First.Try(), "held");
    THelper Second;
    EXPECT_EQ(Second.Try(), "busy") << "the guard works";
    EXPECT_TRUE(fs::exists(PrivateFolder() + "/" + LockName));
    ::close(Held);
}

// A lock file in the user's folder that another user owns and holds (left from a time the folder was open
// to others) would end every start; it counts as a guard that could not be made, and the copy runs.
TEST_F(InstanceGuardTest, ALockFileOfAnotherUserCountsAsNoGuard) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file away takes root";
    for (const bool Runtime : {true, false}) {
        SCOPED_TRACE(Runtime ? "in the runtime folder" : "in the user's own folder");
        if (!Runtime)
            Env.Set("XDG_RUNTIME_DIR", std::nullopt);
        const std::string Folder = Runtime ? FRoot + "/run" : PrivateFolder();
        fs::create_directories(Folder);
        const std::string Planted = Folder + "/" + LockName;
        const int Held = ::open(Planted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(Held, 0);
        ASSERT_EQ(::flock(Held, LOCK_EX), 0);
        ASSERT_EQ(::fchown(Held, ::geteuid() + 1, static_cast<gid_t>(-1)), 0);

        THelper First;
        EXPECT_EQ(First.Try(), "held") << "the copy runs";
        THelper Second;
        EXPECT_EQ(Second.Try(), "held") << "and so does the next: there is no guard";
        ::close(Held);
    }
}

TEST_F(InstanceGuardTest, PlantedLinkInPlaceOfTheLockFileIsNotFollowed) {
    const std::string Target = FRoot + "/victim";
    fs::create_symlink(Target, FRoot + "/run/" + LockName);
    EXPECT_NE(TInstanceGuard::TryAcquire(Name), nullptr);
    EXPECT_FALSE(fs::exists(Target));
}

} // namespace
} // namespace os

#include "os/InstanceGuard.h"

#include "os/posix/ScopedEnvironment.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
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
        std::string Arg = rtl::StringToUtf8(Name);
        char* Argv[] = {const_cast<char*>(INSTANCE_GUARD_HELPER), Arg.data(), nullptr};
        const int Error = posix_spawn(&FPid, INSTANCE_GUARD_HELPER, &Actions, nullptr, Argv, environ);
        posix_spawn_file_actions_destroy(&Actions);
        ::close(In[0]);
        ::close(Out[1]);
        FIn = In[1];
        FOut = Out[0];
        if (Error != 0)
            throw std::runtime_error("spawn");
    }
    ~THelper() {
        if (FIn >= 0)
            ::close(FIn);
        ::close(FOut);
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    THelper(const THelper&) = delete;
    THelper& operator=(const THelper&) = delete;

    void Go() { ASSERT_EQ(::write(FIn, "g", 1), 1); }
    // "held" or "busy".
    std::string Result() {
        std::string Text;
        char C;
        while (::read(FOut, &C, 1) == 1 && C != '\n')
            Text += C;
        return Text;
    }
    std::string Try() {
        Go();
        return Result();
    }
    // Lets a holder end normally and waits for it.
    void Release() {
        ::close(FIn);
        FIn = -1;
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
    int FIn = -1;
    int FOut = -1;
};

class InstanceGuardTest : public testing::Test {
protected:
    void SetUp() override {
        char Template[] = "/tmp/guard-XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        FRoot = Template;
        fs::create_directory(FRoot + "/run");
        fs::permissions(FRoot + "/run", fs::perms::owner_all);
        fs::create_directory(FRoot + "/tmp");
        Env.Set("XDG_RUNTIME_DIR", FRoot + "/run");
        Env.Set("TMPDIR", FRoot + "/tmp");
    }
    void TearDown() override { fs::remove_all(FRoot); }

    std::string PrivateTemp() const { return FRoot + "/tmp/orvin-" + std::to_string(::geteuid()); }

    std::string FRoot;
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

TEST_F(InstanceGuardTest, WithoutUsableRuntimeDirAPrivateTempFolderIsUsed) {
    const std::string OpenRuntime = FRoot + "/open-run";
    fs::create_directory(OpenRuntime);
    ::chmod(OpenRuntime.c_str(), 0755);
    for (const std::optional<std::string>& Runtime :
         {std::optional<std::string>(), std::optional<std::string>("relative/run"),
          std::optional<std::string>(OpenRuntime)}) {
        SCOPED_TRACE(Runtime.value_or("(unset)"));
        Env.Set("XDG_RUNTIME_DIR", Runtime);
        fs::remove_all(PrivateTemp());
        auto Guard = TInstanceGuard::TryAcquire(Name);
        ASSERT_NE(Guard, nullptr);
        struct stat Info {};
        ASSERT_EQ(::lstat(PrivateTemp().c_str(), &Info), 0);
        EXPECT_TRUE(S_ISDIR(Info.st_mode));
        EXPECT_EQ(Info.st_mode & 0777, 0700U);
        EXPECT_TRUE(fs::is_regular_file(PrivateTemp() + "/" + LockName));
        THelper Other;
        EXPECT_EQ(Other.Try(), "busy");
    }
    // The session's folder was neither used nor changed.
    EXPECT_TRUE(fs::is_empty(OpenRuntime));
    struct stat Info {};
    ASSERT_EQ(::stat(OpenRuntime.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0755U);
}

TEST_F(InstanceGuardTest, TempFolderOpenToOthersIsClosedFirst) {
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    fs::create_directory(PrivateTemp());
    ::chmod(PrivateTemp().c_str(), 0777);
    auto Guard = TInstanceGuard::TryAcquire(Name);
    ASSERT_NE(Guard, nullptr);
    struct stat Info {};
    ASSERT_EQ(::stat(PrivateTemp().c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700U);
    EXPECT_TRUE(fs::exists(PrivateTemp() + "/" + LockName));
}

// A planted link or a folder of someone else is never written into; the copy then runs unguarded.
TEST_F(InstanceGuardTest, PlantedTempFolderIsNotUsed) {
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    const std::string Target = FRoot + "/target";
    fs::create_directory(Target);

    fs::create_directory_symlink(Target, PrivateTemp());
    EXPECT_NE(TInstanceGuard::TryAcquire(Name), nullptr);
    EXPECT_TRUE(fs::is_empty(Target));
    fs::remove(PrivateTemp());

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder away takes root";
    fs::create_directory(PrivateTemp());
    ::chmod(PrivateTemp().c_str(), 0700);
    ASSERT_EQ(::chown(PrivateTemp().c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
    EXPECT_NE(TInstanceGuard::TryAcquire(Name), nullptr);
    EXPECT_TRUE(fs::is_empty(PrivateTemp()));
}

TEST_F(InstanceGuardTest, PlantedLinkInPlaceOfTheLockFileIsNotFollowed) {
    const std::string Target = FRoot + "/victim";
    fs::create_symlink(Target, FRoot + "/run/" + LockName);
    EXPECT_NE(TInstanceGuard::TryAcquire(Name), nullptr);
    EXPECT_FALSE(fs::exists(Target));
}

} // namespace
} // namespace os

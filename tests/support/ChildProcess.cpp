#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/Polling.h"

#include "rtl/posix/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

using namespace std::chrono_literals;

std::vector<std::string> ProcessEnvironment() {
    std::vector<std::string> Result;
    for (char** E = environ; *E != nullptr; ++E)
        Result.emplace_back(*E);
    return Result;
}

std::vector<std::string> TestRunEntry() {
    if (const char* Run = std::getenv("TAVELKO_TEST_RUN"))
        return {std::string("TAVELKO_TEST_RUN=") + Run};
    return {};
}

namespace {

// The machine an ELF file is built for (e_machine); none for another kind of file.
std::optional<std::string> ElfMachine(const std::string& Path) {
    unsigned char Header[20];
    rtl::TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!File || ::read(File.Get(), Header, sizeof Header) != static_cast<ssize_t>(sizeof Header) ||
        std::string(reinterpret_cast<const char*>(Header), 4) != "\x7f"
                                                                 "ELF")
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(Header) + 18, 2);
}

// Program found as posix_spawnp finds it.
std::string ProgramPath(const std::string& Program) {
    if (Program.find('/') != std::string::npos)
        return Program;
    const char* Path = std::getenv("PATH");
    std::string Folders = Path ? Path : "/usr/bin:/bin";
    for (std::size_t Start = 0; Start <= Folders.size();) {
        const std::size_t End = std::min(Folders.find(':', Start), Folders.size());
        const std::string Candidate = Folders.substr(Start, End - Start) + "/" + Program;
        if (::access(Candidate.c_str(), X_OK) == 0)
            return Candidate;
        Start = End + 1;
    }
    return Program;
}

} // namespace

std::vector<std::string> EmulatedArgv(std::vector<std::string> Argv) {
    const char* Emulator = std::getenv("TAVELKO_TEST_EMULATOR");
    if (Emulator == nullptr || *Emulator == '\0' || Argv.empty())
        return Argv;
    const std::optional<std::string> Machine = ElfMachine(ProgramPath(Argv[0]));
    if (!Machine || Machine != ElfMachine("/proc/self/exe"))
        return Argv;
    Argv.insert(Argv.begin(), Emulator);
    return Argv;
}

std::vector<std::string> NamedArgv(std::vector<std::string> Argv, const std::string& Name,
                                   const std::filesystem::path& Folder) {
    const std::vector<std::string> Emulated = EmulatedArgv(Argv);
    if (Emulated.size() == Argv.size())
        return Argv;
    const std::filesystem::path Link = Folder / Name;
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(ProgramPath(Emulated[0]), Link);
    Argv.insert(Argv.begin(), {Link.string(), "-0", Name});
    return Argv;
}

TChildProcess::TChildProcess(const std::vector<std::string>& Program,
                             const std::vector<std::string>& Environment, bool Quiet,
                             const std::string& ErrorFile) {
    const std::vector<std::string> Argv = EmulatedArgv(Program);
    std::vector<char*> A, E;
    for (const std::string& S : Argv)
        A.push_back(const_cast<char*>(S.c_str()));
    A.push_back(nullptr);
    for (const std::string& S : Environment)
        E.push_back(const_cast<char*>(S.c_str()));
    E.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // A quiet process's output goes with its error output: what it starts in turn (a bus's activated
    // services) must not hold the test runner's pipe open after the test.
    if (!ErrorFile.empty())
        posix_spawn_file_actions_addopen(&Actions, 2, ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else if (Quiet)
        posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    if (Quiet || !ErrorFile.empty())
        posix_spawn_file_actions_adddup2(&Actions, 2, 1);
    // A group of its own, so that ending it ends what it started too.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);
    pid_t Pid = -1;
    const int Error = posix_spawnp(&Pid, A[0], &Actions, &Attributes, A.data(), E.data());
    posix_spawnattr_destroy(&Attributes);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0)
        throw std::runtime_error("cannot start " + Argv[0]);
    FPid = Pid;
}

TChildProcess::~TChildProcess() {
    Terminate();
}

std::optional<int> TChildProcess::Wait(std::chrono::milliseconds Timeout) {
    if (FExit || FPid < 0)
        return FExit;
    return PollFor(Timeout, [this]() -> std::optional<int> {
        int WaitStatus = 0;
        if (::waitpid(FPid, &WaitStatus, WNOHANG) == FPid)
            FExit = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
        return FExit;
    });
}

void TChildProcess::Signal(int Number) {
    if (FPid >= 0 && !FExit)
        ::kill(FPid, Number);
}

void TChildProcess::Terminate() {
    if (FPid < 0)
        return;
    if (!FExit) {
        ::kill(FPid, SIGTERM);
        if (!Wait(3s)) {
            ::kill(FPid, SIGKILL);
            Wait(3s);
        }
    }
    // What the process left behind in its group: services a bus started, a server's helpers. Once only:
    // an empty group's number may be taken again. They are not our children, so the wait is for the
    // system to have reaped them.
    if (!FGroupEnded && ::kill(-FPid, SIGKILL) == 0)
        PollFor(3s, [this] { return ::kill(-FPid, 0) != 0; });
    FGroupEnded = true;
}

void TChildProcess::Kill() {
    if (FPid < 0 || FExit)
        return;
    ::kill(FPid, SIGKILL);
    int WaitStatus = 0;
    if (::waitpid(FPid, &WaitStatus, 0) == FPid)
        FExit = 128 + SIGKILL;
}

std::string CommandOutput(const std::string& Line) {
    std::string Output;
    if (FILE* Pipe = ::popen(Line.c_str(), "r")) {
        char Buffer[4096];
        std::size_t N = 0;
        while ((N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
            Output.append(Buffer, N);
        ::pclose(Pipe);
    }
    return Output;
}

std::string StartServer(std::optional<TChildProcess>& Server, std::vector<std::string> Argv,
                        const std::string& FdPlaceholder, const std::vector<std::string>& Environment,
                        const std::string& ErrorFile) {
    int Ends[2];
    if (::pipe(Ends) != 0)
        throw std::runtime_error("pipe");
    const rtl::TFileDescriptor Reading(Ends[0]);
    rtl::TFileDescriptor Writing(Ends[1]);
    ::fcntl(Reading.Get(), F_SETFD, FD_CLOEXEC);
    for (std::string& Arg : Argv)
        if (const auto At = Arg.find(FdPlaceholder); At != std::string::npos)
            Arg.replace(At, FdPlaceholder.size(), std::to_string(Writing.Get()));
    Server.emplace(Argv, Environment, true, ErrorFile);
    // Only the server holds the writing end now, so the line ends when it does.
    Writing.Reset();
    std::string Line;
    pollfd P{Reading.Get(), POLLIN, 0};
    char C = 0;
    for (;;) {
        const int Ready = ::poll(&P, 1, 60000);
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready != 1 || ::read(Reading.Get(), &C, 1) != 1 || C == '\n')
            break;
        Line += C;
    }
    if (Line.empty()) {
        const std::string Why = ErrorFile.empty() ? std::string() : FileBytes(ErrorFile);
        throw std::runtime_error(Argv.front() + " did not start" + (Why.empty() ? "" : ": " + Why));
    }
    return Line;
}

} // namespace testsupport

#pragma once
// For tests: programs started as child processes (POSIX).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The test's own environment, as "NAME=value" entries.
std::vector<std::string> ProcessEnvironment();
// The test run's id as `make test` exports it ("TAVELKO_TEST_RUN=..."), none outside such a run. An
// environment built from nothing (a scratch user's session) takes it along, so that scripts/check-leftovers
// finds what the run left behind.
std::vector<std::string> TestRunEntry();

// Argv as the system is to start it. In a cross build's tests, which run under an emulator named by
// TAVELKO_TEST_EMULATOR (qemu), a program of the test's own architecture cannot be started by the kernel
// (no binfmt_misc): it goes through the emulator, as binfmt_misc would send it. The machine's own programs
// (a bus daemon, a desktop's service) start as they are.
std::vector<std::string> EmulatedArgv(std::vector<std::string> Argv);

// Argv of a stand-in (Argv[0], a program of this build whose file is called Name) whose process must show
// the name of the program it stands in for, in its /proc/PID/comm and first argument. Natively that is
// Argv itself. Under the emulator, whose process is the one the system shows, the emulator is started
// through a link called Name made in Folder, and told that the program's own first argument is Name.
std::vector<std::string> NamedArgv(std::vector<std::string> Argv, const std::string& Name,
                                   const std::filesystem::path& Folder);

// A started process; terminated and reaped when dropped while still running.
class TChildProcess {
public:
    // Starts Argv[0], found on the PATH, with Environment (through the emulator, see EmulatedArgv); Quiet
    // sends its error output away, ErrorFile (when given) keeps it.
    TChildProcess(const std::vector<std::string>& Argv,
                  const std::vector<std::string>& Environment = ProcessEnvironment(), bool Quiet = false,
                  const std::string& ErrorFile = {});
    ~TChildProcess();
    TChildProcess(TChildProcess&& Other) noexcept
        : FPid(std::exchange(Other.FPid, -1)), FExit(Other.FExit), FGroupEnded(Other.FGroupEnded) {}
    TChildProcess& operator=(TChildProcess&&) = delete;

    int Pid() const { return FPid; }
    // The exit code once the process ended within Timeout; none while it runs. A death by signal counts
    // as 128 + the signal number.
    std::optional<int> Wait(std::chrono::milliseconds Timeout);
    bool Running() { return !Wait(std::chrono::milliseconds(0)).has_value(); }
    // SIGTERM, then SIGKILL for a process that is still there after 3 s; then SIGKILL to whatever it left
    // in its process group, and waits up to 3 s for that to be gone.
    void Terminate();
    void Signal(int Number);
    // Ends the process at once (SIGKILL), as a crash would, and reaps it.
    void Kill();

private:
    int FPid = -1;
    std::optional<int> FExit;
    bool FGroupEnded = false;
};

// Runs Line in the shell to its end and returns what it wrote to its standard output.
std::string CommandOutput(const std::string& Line);

// Starts a server that writes one line (its display name, its bus address) to a descriptor once it accepts
// connections, and returns that line. Each argument holding FdPlaceholder gets the descriptor's number
// in its place. Throws, with what ErrorFile kept, when the server ends or stays silent for a minute.
std::string StartServer(std::optional<TChildProcess>& Server, std::vector<std::string> Argv,
                        const std::string& FdPlaceholder, const std::vector<std::string>& Environment,
                        const std::string& ErrorFile = {});

} // namespace testsupport

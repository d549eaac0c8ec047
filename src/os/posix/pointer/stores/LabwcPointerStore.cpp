#include "os/posix/pointer/stores/LabwcPointerStore.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/formats/LabwcRcXml.h"
#include "os/posix/pointer/formats/SettingsFile.h"
#include "rtl/posix/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

constexpr const char* Service = "labwc rc.xml";
constexpr const char* Where =
    "rc.xml: <libinput><device category=\"default\"><pointerSpeed>…</pointerSpeed></device></libinput>";

std::optional<std::string> ReadWhole(const std::string& Path) {
    const rtl::TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!File)
        return std::nullopt;
    std::string Bytes;
    char Buffer[4096];
    ssize_t N = 0;
    while ((N = ::read(File.Get(), Buffer, sizeof Buffer)) > 0 && Bytes.size() < (1 << 20))
        Bytes.append(Buffer, static_cast<std::size_t>(N));
    return Bytes;
}

// Whether the process Pid is labwc and runs as this user.
bool IsOurLabwc(int Pid) {
    if (Pid <= 0)
        return false;
    const std::string Proc = "/proc/" + std::to_string(Pid);
    struct stat Info {};
    if (::stat(Proc.c_str(), &Info) != 0 || Info.st_uid != ::getuid())
        return false;
    const auto Name = ReadWhole(Proc + "/comm");
    return Name && (*Name == "labwc\n" || *Name == "labwc");
}

// The arguments of the process Pid, and the folder its relative paths start from.
std::vector<std::string> CommandLine(int Pid, std::string& Folder) {
    const std::string Proc = "/proc/" + std::to_string(Pid);
    std::vector<std::string> Arguments;
    const auto Bytes = ReadWhole(Proc + "/cmdline");
    if (!Bytes)
        return Arguments;
    for (std::size_t At = 0; At < Bytes->size();) {
        const std::size_t End = std::min(Bytes->find('\0', At), Bytes->size());
        Arguments.push_back(Bytes->substr(At, End - At));
        At = End + 1;
    }
    char Cwd[4096];
    const ssize_t N = ::readlink((Proc + "/cwd").c_str(), Cwd, sizeof Cwd);
    Folder = N > 0 && static_cast<std::size_t>(N) < sizeof Cwd ? std::string(Cwd, static_cast<std::size_t>(N))
                                                               : "/";
    return Arguments;
}

// The value of option Short or Long in Arguments as getopt_long reads it ("-c F", "-cF", "--config F",
// "--config=F"), the last one given; empty without one.
std::string OptionValue(const std::vector<std::string>& Arguments, std::string_view Short,
                        std::string_view Long) {
    std::string Value;
    for (std::size_t I = 1; I < Arguments.size(); ++I) {
        const std::string& A = Arguments[I];
        if (A == "--")
            break;
        if ((A == Short || A == Long) && I + 1 < Arguments.size())
            Value = Arguments[++I];
        else if (A.starts_with(std::string(Long) + "="))
            Value = A.substr(Long.size() + 1);
        else if (A.size() > 2 && A.starts_with(Short))
            Value = A.substr(2);
    }
    return Value;
}

std::string Absolute(const std::string& Path, const std::string& Folder) {
    return Path.starts_with('/') ? Path : Folder + "/" + Path;
}

// SIGHUP to labwc, as "labwc --reconfigure" sends it, through a pidfd so that a process id freed and taken
// again between the check and the signal cannot be hit.
bool Reconfigure(int Pid) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const rtl::TFileDescriptor Process(static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)));
    if (Process) {
        if (!IsOurLabwc(Pid))
            return false;
        return ::syscall(SYS_pidfd_send_signal, Process.Get(), SIGHUP, nullptr, 0) == 0;
    }
    if (errno != ENOSYS)
        return false;
#endif
    return IsOurLabwc(Pid) && ::kill(Pid, SIGHUP) == 0;
}

class TLabwcPointerStore final : public IPointerStore {
public:
    explicit TLabwcPointerStore(int Pid) : FPid(Pid) {}

    std::optional<double> Read(const std::vector<TPointerDevice>&, const TDeadline&) override {
        try {
            const std::optional<std::string> Text = ReadSettingsFile(LabwcConfigFile(FPid), Service);
            if (!Text)
                return std::nullopt;
            const auto Speed = labwcxml::ReadPointerSpeed(*Text);
            if (!Speed)
                return std::nullopt;
            double Value = 0;
            const auto Result = std::from_chars(Speed->data(), Speed->data() + Speed->size(), Value);
            if (Result.ec != std::errc() || !std::isfinite(Value))
                return std::nullopt;
            return std::clamp(Value, -1.0, 1.0);
        } catch (const std::exception&) {
            // A file that cannot be read keeps nothing we can show.
        }
        return std::nullopt;
    }

    void Write(double Accel, const std::vector<TPointerDevice>&, const TDeadline& Deadline) override {
        const std::string Path = LabwcConfigFile(FPid);
        // Before the edit, which would make a missing folder.
        if (!ReadSettingsFile(Path, Service))
            RaiseSpeedFileMissing(Path, Where);
        EditSettingsFile(Path, Service, Deadline,
                         [&](const std::optional<std::string>& Old) {
                             // An empty file labwc passes over, as a missing one.
                             if (!Old || Old->find_first_not_of(" \t\r\n") == std::string::npos)
                                 RaiseSpeedFileMissing(Path, Where);
                             try {
                                 return labwcxml::WritePointerSpeed(*Old, AccelText(Accel));
                             } catch (const labwcxml::TParseError& Error) {
                                 RaiseSpeedRefused(Service, Path + ": " + Error.what());
                             }
                         },
                         {.Lock = TSettingsLock::None});
        if (!Reconfigure(FPid))
            RaiseSpeedKeptUntilReload("labwc", Path);
    }

    bool AppliesToNewDevices() const override { return true; }

private:
    int FPid;
};

} // namespace

std::string LabwcConfigFile(int LabwcPid) {
    if (IsOurLabwc(LabwcPid)) {
        std::string Folder;
        const std::vector<std::string> Arguments = CommandLine(LabwcPid, Folder);
        if (const std::string File = OptionValue(Arguments, "-c", "--config"); !File.empty())
            return Absolute(File, Folder);
        if (const std::string Dir = OptionValue(Arguments, "-C", "--config-dir"); !Dir.empty())
            return Absolute(Dir, Folder) + "/rc.xml";
    }
    return UserConfigFile("labwc/rc.xml");
}

std::unique_ptr<IPointerStore> CreateLabwcPointerStore(int LabwcPid) {
    return std::make_unique<TLabwcPointerStore>(LabwcPid);
}

} // namespace os

#include "os/posix/pointer/formats/QtLockFile.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "rtl/posix/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace os {

namespace {

std::string Trimmed(std::string_view Text) {
    const auto First = Text.find_first_not_of(" \t\r\n");
    if (First == std::string_view::npos)
        return {};
    const auto Last = Text.find_last_not_of(" \t\r\n");
    return std::string(Text.substr(First, Last - First + 1));
}

std::string LeafOf(std::string_view Path) {
    const auto Slash = Path.rfind('/');
    return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

// The program a process runs, as QLockFile names it: the leaf of /proc/<pid>/exe; none when that cannot
// be read (the process is gone, or not ours to look at).
std::string ProgramOf(long long Pid) {
    char Link[PATH_MAX];
    const std::string Exe = "/proc/" + std::to_string(Pid) + "/exe";
    const ssize_t N = ::readlink(Exe.c_str(), Link, sizeof Link - 1);
    if (N <= 0)
        return {};
    std::string_view Target(Link, static_cast<std::size_t>(N));
    constexpr std::string_view Deleted = " (deleted)";
    if (Target.ends_with(Deleted))
        Target.remove_suffix(Deleted.size());
    return LeafOf(Target);
}

std::string HostName() {
    char Name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(Name, sizeof Name - 1) != 0)
        return {};
    return Name;
}

std::string MachineId() {
    std::string Id = Trimmed(rtl::ReadSmallFile("/var/lib/dbus/machine-id", 4096));
    return Id.empty() ? Trimmed(rtl::ReadSmallFile("/etc/machine-id", 4096)) : Id;
}

std::string BootId() {
    return Trimmed(rtl::ReadSmallFile("/proc/sys/kernel/random/boot_id", 4096));
}

struct TLockInfo {
    long long Pid = 0;
    std::string Program;
    std::string Host;
    std::string MachineId;
    std::string BootId;
};

// What a lock file says of its holder; none when it names no process (empty, or an older writer's
// half-written file).
std::optional<TLockInfo> ReadLockInfo(const std::string& Path) {
    const std::string Text = rtl::ReadSmallFile(Path, 64 * 1024);
    std::vector<std::string> Lines;
    for (std::size_t Start = 0; Start < Text.size() && Lines.size() < 5;) {
        const auto End = std::min(Text.find('\n', Start), Text.size());
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    if (Lines.size() < 1 || Lines[0].empty())
        return std::nullopt;
    TLockInfo Info;
    std::size_t Used = 0;
    try {
        Info.Pid = std::stoll(Lines[0], &Used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (Used != Lines[0].size() || Info.Pid <= 0)
        return std::nullopt;
    Lines.resize(5);
    Info.Program = Lines[1];
    Info.Host = Lines[2];
    Info.MachineId = Lines[3];
    Info.BootId = Lines[4];
    return Info;
}

bool ProcessRuns(const TLockInfo& Info) {
    if (::kill(static_cast<pid_t>(Info.Pid), 0) == -1 && errno == ESRCH)
        return false;
    // A process id taken over by another program (or one we may not look at) holds no lock of the
    // program that wrote it.
    return ProgramOf(Info.Pid) == LeafOf(Info.Program);
}

// QLockFile's judgement of a lock it cannot take.
bool ApparentlyStale(const std::string& Path) {
    if (const auto Info = ReadLockInfo(Path)) {
        const bool SameMachine = Info->MachineId.empty() ? Info->Host.empty() || Info->Host == HostName()
                                                         : Info->MachineId == MachineId();
        if (SameMachine) {
            if (!Info->BootId.empty() && Info->BootId != BootId())
                return true;
            if (!ProcessRuns(*Info))
                return true;
        }
    }
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return false; // gone: the next try takes it
    const auto Modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(Status.st_mtim.tv_sec) + std::chrono::nanoseconds(Status.st_mtim.tv_nsec)));
    const auto Age = std::chrono::system_clock::now() - Modified;
    return Age > QtStaleLockAge || -Age > QtStaleLockAge;
}

// Creates Path exclusively and fills it as QLockFile does; an invalid descriptor with errno set when it
// cannot.
rtl::TFileDescriptor CreateLock(const std::string& Path) {
    rtl::TFileDescriptor File(::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!File)
        return File;
    // QLockFile holds a BSD lock on its file too, so that nobody removes it as stale while it is held.
    ::flock(File.Get(), LOCK_EX | LOCK_NB);
    const std::string Text = TQtLockFile::Contents();
    if (::write(File.Get(), Text.data(), Text.size()) != static_cast<ssize_t>(Text.size())) {
        const int Error = errno == 0 ? ENOSPC : errno;
        ::unlink(Path.c_str());
        File.Reset();
        errno = Error;
        return File;
    }
    ::fdatasync(File.Get());
    return File;
}

// Removes a stale lock at Path, guarded by "<Path>.rmlock" so that two programs never remove each other's
// fresh lock; whether it went.
bool RemoveStaleLock(const std::string& Path) {
    const std::string Guard = Path + ".rmlock";
    rtl::TFileDescriptor GuardFile = CreateLock(Guard);
    if (!GuardFile) {
        // A guard left by a crash would block every later removal; it is judged as a lock is.
        if (errno == EEXIST && ApparentlyStale(Guard))
            ::unlink(Guard.c_str());
        return false;
    }
    bool Removed = false;
    if (ApparentlyStale(Path)) {
        const rtl::TFileDescriptor Stale(::open(Path.c_str(), O_WRONLY | O_CLOEXEC));
        Removed = Stale && ::flock(Stale.Get(), LOCK_EX | LOCK_NB) == 0 && ::unlink(Path.c_str()) == 0;
    }
    ::unlink(Guard.c_str());
    return Removed;
}

} // namespace

std::string TQtLockFile::Contents() {
    return std::to_string(::getpid()) + "\n" + ProgramOf(::getpid()) + "\n" + HostName() + "\n" +
           MachineId() + "\n" + BootId() + "\n";
}

TQtLockFile::TQtLockFile(std::string Path, std::string_view Service, const TDeadline& Deadline)
    : FPath(std::move(Path)) {
    for (auto Pause = std::chrono::milliseconds(10);;) {
        FFile = CreateLock(FPath);
        if (FFile)
            return;
        if (errno != EEXIST)
            RaiseSpeedRefused(Service, FPath + ": " + std::strerror(errno));
        if (ApparentlyStale(FPath) && RemoveStaleLock(FPath))
            continue;
        if (Deadline.Passed())
            RaiseSpeedRefused(Service, FPath + ": held by another program");
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(Pause, Deadline.Remaining()));
        Pause = std::min(Pause * 2, std::chrono::milliseconds(200));
    }
}

TQtLockFile::~TQtLockFile() {
    // The name goes while the BSD lock is still held, so nobody judges it meanwhile.
    ::unlink(FPath.c_str());
}

} // namespace os

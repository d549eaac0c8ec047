#include "os/posix/pointer/formats/SettingsFile.h"

#include "os/posix/XdgBase.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/formats/QtLockFile.h"
#include "rtl/posix/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace os {

namespace {

[[noreturn]] void Refuse(std::string_view Service, const std::string& Path, std::string_view Reason) {
    RaiseSpeedRefused(Service, Path + ": " + std::string(Reason));
}

[[noreturn]] void Raise(std::string_view Service, const std::string& Path, int Error) {
    if (Error == EFBIG)
        Refuse(Service, Path, "larger than 1 MiB, which no settings file is");
    Refuse(Service, Path, std::strerror(Error));
}

void CheckDeadline(const TDeadline& Deadline, std::string_view Service, const std::string& Path) {
    if (Deadline.Passed())
        Refuse(Service, Path, "not written in time");
}

std::string FolderOf(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

std::string LeafOf(const std::string& Path) {
    return Path.substr(Path.rfind('/') + 1);
}

// Where writing to Path lands: the end of its chain of symbolic links, or Path itself.
std::string FinalTarget(const std::string& Path, std::string_view Service) {
    std::string Current = Path;
    for (int Hops = 0;; ++Hops) {
        struct stat Info {};
        if (::lstat(Current.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode))
            return Current;
        if (Hops == 40)
            Raise(Service, Path, ELOOP);
        std::string Link(static_cast<std::size_t>(Info.st_size > 0 ? Info.st_size : 255) + 1, '\0');
        const ssize_t N = ::readlink(Current.c_str(), Link.data(), Link.size());
        if (N < 0)
            Raise(Service, Path, errno);
        if (static_cast<std::size_t>(N) >= Link.size())
            Raise(Service, Path, ENAMETOOLONG); // the link changed while it was read
        Link.resize(static_cast<std::size_t>(N));
        Current = Link.starts_with('/') ? Link : FolderOf(Current) + "/" + Link;
    }
}

std::optional<std::string> RealPath(const std::string& Path) {
    const std::unique_ptr<char, decltype(&std::free)> Real(::realpath(Path.c_str(), nullptr), &std::free);
    if (!Real)
        return std::nullopt;
    return std::string(Real.get());
}

// The name KConfig gives the file (its setFilePath): the canonical path of what the link leads to; for a
// file not made yet, the canonical folder and the leaf; else the path as given.
std::string CanonicalPath(const std::string& Path) {
    if (auto Real = RealPath(Path))
        return *Real;
    if (auto Folder = RealPath(FolderOf(Path)))
        return (*Folder == "/" ? "" : *Folder) + "/" + LeafOf(Path);
    return Path;
}

// Reads the regular file at Path into Bytes: 0, or the errno of the failure (EFBIG for a file over
// MaxSettingsFileBytes, EINVAL for one that is no regular file).
int ReadBytes(const std::string& Path, std::string& Bytes) {
    const rtl::TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!File)
        return errno;
    struct stat Info {};
    if (::fstat(File.Get(), &Info) != 0)
        return errno;
    if (!S_ISREG(Info.st_mode))
        return EINVAL;
    if (static_cast<std::size_t>(Info.st_size) > MaxSettingsFileBytes)
        return EFBIG;
    // Straight into the string, one page beyond the size it had, to see it end (or grow).
    Bytes.assign(static_cast<std::size_t>(Info.st_size) + 4096, '\0');
    std::size_t Filled = 0;
    for (;;) {
        if (Filled == Bytes.size()) {
            if (Bytes.size() > MaxSettingsFileBytes)
                return EFBIG; // it grew while it was read
            Bytes.resize(std::min(Bytes.size() * 2, MaxSettingsFileBytes + 1));
        }
        const ssize_t N = ::read(File.Get(), Bytes.data() + Filled, Bytes.size() - Filled);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            return errno;
        if (N == 0)
            break;
        Filled += static_cast<std::size_t>(N);
    }
    if (Filled > MaxSettingsFileBytes)
        return EFBIG; // it grew while it was read
    Bytes.resize(Filled);
    return 0;
}

// Refuses the existing file Info (the file a link leads to) unless the user owns it and its mode lets
// its owner write it. The mode is what counts, not access(): root may write any file, yet a file made
// read-only is kept so by KConfig and QSaveFile whoever runs them, and a replace by another user than
// the owner would hand the file to that user.
void CheckWritable(const struct stat& Info, std::string_view Service, const std::string& Path) {
    if (Info.st_uid != ::geteuid())
        Refuse(Service, Path, "owned by another user");
    if ((Info.st_mode & S_IWUSR) == 0)
        Refuse(Service, Path, std::strerror(EACCES));
}

bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t N = ::write(Fd, Bytes.data(), Bytes.size());
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        Bytes.remove_prefix(static_cast<std::size_t>(N));
    }
    return true;
}

// Replaces Target (Old: its status, when it exists) with Bytes through a temporary file beside it.
void ReplaceFile(const std::string& Path, const std::string& Target, const struct stat* Old,
                 std::string_view Bytes, const TSettingsFileRules& Rules, std::string_view Service,
                 const TDeadline& Deadline) {
    std::string Temp = FolderOf(Target) + "/" + std::string(Rules.TempPrefix) + LeafOf(Target) + ".XXXXXX";
    rtl::TFileDescriptor File(::mkostemp(Temp.data(), O_CLOEXEC));
    if (!File)
        Raise(Service, Path, errno);
    const auto Fail = [&](int Error) {
        ::unlink(Temp.c_str());
        Raise(Service, Path, Error);
    };
    if (Old != nullptr) {
        mode_t Mode = Old->st_mode & 07777;
        // The old file's group and other rights were for its own group: without that group, none.
        if (::fchown(File.Get(), static_cast<uid_t>(-1), Old->st_gid) != 0)
            Mode &= ~static_cast<mode_t>(077);
        if (::fchmod(File.Get(), Mode) != 0)
            Fail(errno);
    }
    if (!WriteAll(File.Get(), Bytes) || ::fsync(File.Get()) != 0)
        Fail(errno);
    if (Deadline.Passed()) {
        ::unlink(Temp.c_str());
        CheckDeadline(Deadline, Service, Path);
    }
    if (::rename(Temp.c_str(), Target.c_str()) != 0)
        Fail(errno);
    const rtl::TFileDescriptor Folder(::open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Folder)
        ::fsync(Folder.Get()); // the rename reaches the disk too; failing here changes nothing now
}

// The owner's lock, held while it lives.
class TOwnerLock {
public:
    TOwnerLock(const std::string& Path, const std::string& Target, std::string_view Service,
               const TDeadline& Deadline, TSettingsLock Kind) {
        switch (Kind) {
        case TSettingsLock::QtLockAtPath:
            FQtLock.emplace(Path + ".lock", Service, Deadline);
            break;
        case TSettingsLock::QtLockAtTarget:
            FQtLock.emplace(CanonicalPath(Path) + ".lock", Service, Deadline);
            break;
        case TSettingsLock::FlockOnFile:
            LockFile(Target, Service, Deadline);
            break;
        case TSettingsLock::None:
            break;
        }
    }

private:
    void LockFile(const std::string& Target, std::string_view Service, const TDeadline& Deadline) {
        FFile = rtl::TFileDescriptor(::open(Target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!FFile) {
            if (errno == ENOENT)
                return; // nothing to lock yet: nobody reads a file that is not there
            Raise(Service, Target, errno);
        }
        for (auto Pause = std::chrono::milliseconds(10);;) {
            if (::flock(FFile.Get(), LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                Raise(Service, Target, errno);
            if (Deadline.Passed())
                Refuse(Service, Target, "held by another program");
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(Pause, Deadline.Remaining()));
            Pause = std::min(Pause * 2, std::chrono::milliseconds(200));
        }
    }

    std::optional<TQtLockFile> FQtLock;
    rtl::TFileDescriptor FFile; // its flock goes with it
};

} // namespace

std::string UserConfigFile(std::string_view Leaf) {
    const std::string Folder = xdg::BaseFolder("XDG_CONFIG_HOME", ".config");
    if (Folder.empty())
        return {};
    return Folder + (Folder.ends_with('/') ? "" : "/") + std::string(Leaf);
}

std::vector<TSystemSettingsFile> ReadSystemSettingsFiles(std::string_view Leaf) {
    const char* Dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string List = Dirs != nullptr && *Dirs != '\0' ? Dirs : "/etc/xdg";
    std::vector<TSystemSettingsFile> Files;
    for (std::size_t Start = 0; Start <= List.size();) {
        const auto End = std::min(List.find(':', Start), List.size());
        const std::string Dir = List.substr(Start, End - Start);
        Start = End + 1;
        if (!Dir.starts_with('/'))
            continue;
        TSystemSettingsFile File{Dir + (Dir.ends_with('/') ? "" : "/") + std::string(Leaf), {}};
        if (ReadBytes(File.Path, File.Bytes) == 0)
            Files.push_back(std::move(File));
    }
    return Files;
}

std::optional<std::string> ReadSettingsFile(const std::string& Path, std::string_view Service) {
    if (Path.empty())
        RaiseSpeedRefused(Service, "no home folder");
    std::string Bytes;
    if (const int Error = ReadBytes(Path, Bytes)) {
        if (Error == ENOENT)
            return std::nullopt;
        Raise(Service, Path, Error);
    }
    return Bytes;
}

void EditSettingsFile(const std::string& Path, std::string_view Service, const TDeadline& Deadline,
                      const std::function<std::string(const std::optional<std::string>& Bytes)>& Edit,
                      const TSettingsFileRules& Rules) {
    if (Path.empty())
        RaiseSpeedRefused(Service, "no home folder");
    xdg::CreateBaseFolder("XDG_CONFIG_HOME", ".config");
    // The desktop's own folder below it (lxqt/), as its programs make it.
    if (::mkdir(FolderOf(Path).c_str(), 0700) != 0 && errno != EEXIST)
        Raise(Service, Path, errno);
    const std::string Target = FinalTarget(Path, Service);
    const TOwnerLock Lock(Path, Target, Service, Deadline, Rules.Lock);
    CheckDeadline(Deadline, Service, Path);

    struct stat Info {};
    const bool Exists = ::stat(Target.c_str(), &Info) == 0;
    if (!Exists && errno != ENOENT)
        Raise(Service, Path, errno);
    if (Exists)
        CheckWritable(Info, Service, Path);
    const std::optional<std::string> Old = ReadSettingsFile(Path, Service);
    CheckDeadline(Deadline, Service, Path);
    const std::string New = Edit(Old);
    if (Old && New == *Old)
        return;
    CheckDeadline(Deadline, Service, Path);
    ReplaceFile(Path, Target, Exists ? &Info : nullptr, New, Rules, Service, Deadline);
}

} // namespace os

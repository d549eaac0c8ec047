#include "os/posix/pointer/formats/SettingsFile.h"

#include "os/posix/XdgBase.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "rtl/posix/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// Settings files are small; anything larger is not one.
constexpr std::size_t MaxSettingsBytes = 16 << 20;

[[noreturn]] void Raise(std::string_view Service, const std::string& Path, int Error) {
    RaiseSpeedRefused(Service, Path + ": " + std::strerror(Error));
}

std::string FolderOf(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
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

void ReplaceFile(const std::string& Path, std::string_view Bytes, std::string_view Service,
                 std::string_view TempPrefix) {
    const std::string Target = FinalTarget(Path, Service);
    struct stat Old {};
    const bool Replacing = ::stat(Target.c_str(), &Old) == 0;
    if (!Replacing && errno != ENOENT)
        Raise(Service, Path, errno);
    std::string Temp =
        FolderOf(Target) + "/" + std::string(TempPrefix) + Target.substr(Target.rfind('/') + 1) + ".XXXXXX";
    rtl::TFileDescriptor File(::mkostemp(Temp.data(), O_CLOEXEC));
    if (!File)
        Raise(Service, Path, errno);
    const auto Fail = [&] {
        const int Error = errno;
        ::unlink(Temp.c_str());
        Raise(Service, Path, Error);
    };
    if (Replacing) {
        mode_t Mode = Old.st_mode & 07777;
        // The old file's group and other rights were for its own group: without that group, none.
        if (::fchown(File.Get(), Old.st_uid, Old.st_gid) != 0)
            Mode &= ~static_cast<mode_t>(077);
        if (::fchmod(File.Get(), Mode) != 0)
            Fail();
    }
    if (!WriteAll(File.Get(), Bytes) || ::fsync(File.Get()) != 0 ||
        ::rename(Temp.c_str(), Target.c_str()) != 0)
        Fail();
    const rtl::TFileDescriptor Folder(::open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Folder)
        ::fsync(Folder.Get()); // the rename reaches the disk too; failing here changes nothing now
}

// flock(LOCK_EX) on the file Path leads to, as Wayfire's configuration library writes it, retried until
// Deadline; none while the file does not exist. Released when the descriptor closes.
rtl::TFileDescriptor LockFile(const std::string& Path, std::string_view Service, const TDeadline& Deadline) {
    rtl::TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!File) {
        if (errno == ENOENT)
            return File;
        Raise(Service, Path, errno);
    }
    while (::flock(File.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            Raise(Service, Path, errno);
        if (Deadline.Passed())
            RaiseSpeedRefused(Service, Path + ": held locked by another program");
        ::usleep(10000);
    }
    return File;
}

} // namespace

std::string UserConfigFile(std::string_view Leaf) {
    const std::string Folder = xdg::BaseFolder("XDG_CONFIG_HOME", ".config");
    if (Folder.empty())
        return {};
    return Folder + (Folder.ends_with('/') ? "" : "/") + std::string(Leaf);
}

std::optional<std::string> ReadSettingsFile(const std::string& Path, std::string_view Service) {
    if (Path.empty())
        RaiseSpeedRefused(Service, "no home folder");
    const rtl::TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!File) {
        if (errno == ENOENT)
            return std::nullopt;
        Raise(Service, Path, errno);
    }
    struct stat Info {};
    if (::fstat(File.Get(), &Info) != 0)
        Raise(Service, Path, errno);
    if (!S_ISREG(Info.st_mode))
        Raise(Service, Path, EINVAL);
    std::string Bytes;
    char Buffer[16384];
    for (;;) {
        const ssize_t N = ::read(File.Get(), Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            Raise(Service, Path, errno);
        if (N == 0)
            return Bytes;
        Bytes.append(Buffer, static_cast<std::size_t>(N));
        if (Bytes.size() > MaxSettingsBytes)
            Raise(Service, Path, EFBIG);
    }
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
    std::optional<TQtLockFile> QtLock;
    rtl::TFileDescriptor Flock;
    if (Rules.Lock == TSettingsLock::QtLockAtPath)
        QtLock.emplace(Path + ".lock", Service, Deadline);
    else if (Rules.Lock == TSettingsLock::FlockOnFile)
        Flock = LockFile(Path, Service, Deadline);
    const std::optional<std::string> Old = ReadSettingsFile(Path, Service);
    const std::string New = Edit(Old);
    if (Old && New == *Old)
        return;
    ReplaceFile(Path, New, Service, Rules.TempPrefix);
}

} // namespace os

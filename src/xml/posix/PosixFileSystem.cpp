// File access on POSIX systems. A save never leaves a half-written settings file: the bytes go to a new
// file in the same folder, reach the disk, and only then replace the old file in one rename. A settings file
// that is a symbolic link (as dotfile managers make them) is written through: its target is replaced and
// the link stays.
//
// The temporary file is named ".<name>.tmp<digits>" and held under an exclusive flock while it exists, so
// that the next save can tell one that a crash left behind (no lock) from one being written and remove it.

#include "rtl/Exceptions.h"
#include "rtl/posix/FileDescriptor.h"
#include "rtl/posix/SmallFile.h"
#include "xml/FileErrors.h"
#include "xml/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace xml {

namespace {

using TFileHandle = rtl::TFileDescriptor;

// Closes now and reports whether the close succeeded (it can report a late write error).
bool Close(TFileHandle& F) {
    const int Fd = F.Release();
    return Fd < 0 || ::close(Fd) == 0;
}

struct TDirCloser {
    void operator()(DIR* D) const { ::closedir(D); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

[[noreturn]] void Raise(const char* What, const rtl::String& FileName, int Error) {
    throw FileError(What, FileName, rtl::Utf8ToString(std::strerror(Error)));
}

std::string FolderOf(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    if (Slash == std::string::npos) {
        return ".";
    }
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

std::string LeafOf(const std::string& Path) {
    return Path.substr(Path.rfind('/') + 1);
}

bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t N = ::write(Fd, Bytes.data(), Bytes.size());
        if (N < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(N));
    }
    return true;
}

int LockExclusive(int Fd) {
    int Result;
    do {
        Result = ::flock(Fd, LOCK_EX | LOCK_NB);
    } while (Result != 0 && errno == EINTR);
    return Result;
}

// The mode a plain creation would give a new file: 0666 without the process's umask. The umask is read
// from the kernel's status rather than set and restored, which would open a window for other threads;
// where it cannot be read the file stays private.
mode_t NewFileMode() {
    const std::string Status = rtl::ReadSmallFile("/proc/self/status");
    for (std::size_t Start = 0, End = 0; Start < Status.size(); Start = End + 1) {
        End = std::min(Status.find('\n', Start), Status.size());
        const std::string Line = Status.substr(Start, End - Start);
        if (Line.starts_with("Umask:")) {
            try {
                return 0666 & ~static_cast<mode_t>(std::stoul(Line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
                break;
            }
        }
    }
    return 0600;
}

// The file that writing to Path reaches: the path itself, or where its chain of symbolic links ends (the
// links of the folders above it need no following, a rename reaches through them). A path that does not
// exist, or a link to one, is returned as it is: a new file goes there.
std::string FinalTarget(const std::string& Path, const rtl::String& FileName) {
    std::string Current = Path;
    for (int Hops = 0;; ++Hops) {
        struct stat Info {};
        if (::lstat(Current.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) {
            return Current;
        }
        if (Hops == 40) {
            Raise(CannotOpen, FileName, ELOOP);
        }
        std::string Link(static_cast<std::size_t>(Info.st_size > 0 ? Info.st_size : 255) + 1, '\0');
        const ssize_t N = ::readlink(Current.c_str(), Link.data(), Link.size());
        if (N < 0) {
            Raise(CannotOpen, FileName, errno);
        }
        if (static_cast<std::size_t>(N) >= Link.size()) {
            Raise(CannotOpen, FileName, ENAMETOOLONG); // the link changed under our eyes
        }
        Link.resize(static_cast<std::size_t>(N));
        Current = Link.starts_with('/') ? Link : FolderOf(Current) + "/" + Link;
    }
}

// Removes the temporary files named Prefix + digits in Folder that a save of ours left behind when it was
// cut short: our own regular files that nobody holds locked. Failures change nothing.
void RemoveStaleTemporaries(const std::string& Folder, const std::string& Prefix) {
    const TDirHandle Dir(::opendir(Folder.c_str()));
    if (!Dir) {
        return;
    }
    while (const dirent* Entry = ::readdir(Dir.get())) {
        const std::string_view Name = Entry->d_name;
        if (!Name.starts_with(Prefix) || Name.size() == Prefix.size() ||
            Name.find_first_not_of("0123456789", Prefix.size()) != std::string_view::npos) {
            continue;
        }
        const TFileHandle F(::openat(::dirfd(Dir.get()), Entry->d_name,
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat Info {};
        if (F.Get() >= 0 && ::fstat(F.Get(), &Info) == 0 && S_ISREG(Info.st_mode) &&
            Info.st_uid == ::geteuid() && LockExclusive(F.Get()) == 0) {
            ::unlinkat(::dirfd(Dir.get()), Entry->d_name, 0);
        }
    }
}

class TPosixFileSystem final : public IFileSystem {
public:
    bool FileExists(const rtl::String& FileName) const override {
        struct stat St {};
        if (::stat(rtl::StringToPathBytes(FileName).c_str(), &St) == 0) {
            return !S_ISDIR(St.st_mode);
        }
        // An I/O error or a stale handle on a network home, a loop of links, a folder we may not search:
        // the file may well be there, and a caller that took it for missing would write a new one over it.
        if (errno != ENOENT && errno != ENOTDIR) {
            Raise(CannotCheck, FileName, errno);
        }
        return false;
    }

    std::string ReadFile(const rtl::String& FileName) const override {
        const std::string Path = rtl::StringToPathBytes(FileName);
        // Only a regular file is read, found through links. The test before opening spares devices the
        // open; the open does not wait (a FIFO would, for a writer), and the test on the open file holds
        // whatever was swapped in between.
        struct stat Info {};
        if (::stat(Path.c_str(), &Info) == 0 && !S_ISREG(Info.st_mode)) {
            throw FileError(CannotOpen, FileName, NotARegularFile());
        }
        TFileHandle F(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (F.Get() < 0) {
            Raise(CannotOpen, FileName, errno);
        }
        if (::fstat(F.Get(), &Info) != 0) {
            Raise(CannotRead, FileName, errno);
        }
        if (!S_ISREG(Info.st_mode)) {
            throw FileError(CannotOpen, FileName, NotARegularFile());
        }
        const auto TooLarge = [&] {
            return FileError(CannotRead, FileName, LargerThanMaxFileBytes());
        };
        if (static_cast<std::uintmax_t>(Info.st_size) > MaxFileBytes) {
            throw TooLarge();
        }
        std::string Bytes;
        Bytes.reserve(static_cast<std::size_t>(Info.st_size));
        char Buffer[65536];
        for (;;) {
            const ssize_t N = ::read(F.Get(), Buffer, sizeof Buffer);
            if (N < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Raise(CannotRead, FileName, errno);
            }
            if (N == 0) {
                break;
            }
            Bytes.append(Buffer, static_cast<std::size_t>(N));
            if (Bytes.size() > MaxFileBytes) {
                throw TooLarge(); // it grew while being read
            }
        }
        return Bytes;
    }

    void SaveFile(const rtl::String& FileName, std::string_view Bytes) const override {
        const std::string Target = FinalTarget(rtl::StringToPathBytes(FileName), FileName);
        const std::string Folder = FolderOf(Target);
        struct stat Old {};
        const bool Replacing = ::stat(Target.c_str(), &Old) == 0;
        if (!Replacing && errno != ENOENT && errno != ENOTDIR) {
            Raise(CannotCheck, FileName, errno);
        }
        if (Replacing && !S_ISREG(Old.st_mode)) {
            throw FileError(CannotReplace, FileName, NotARegularFile());
        }
        // A file without any write permission is read-only, as the read-only attribute makes a file on
        // Windows: it is not replaced, even where the folder would allow the rename (or for root).
        if (Replacing && (Old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            Raise(ReadOnly, FileName, EACCES);
        }

        const std::string Prefix = "." + LeafOf(Target) + ".tmp";
        RemoveStaleTemporaries(Folder, Prefix);
        std::string Temp;
        TFileHandle F;
        std::random_device Seed;
        for (int Attempt = 0; Attempt < 100 && F.Get() < 0; ++Attempt) {
            Temp = Folder + "/" + Prefix + std::to_string(Seed());
            // Private until it has the final owner and mode: nothing is written before that.
            F = TFileHandle(::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (F.Get() < 0 && errno != EEXIST) {
                break;
            }
        }
        if (F.Get() < 0) {
            Raise(CannotCreate, FileName, errno);
        }
        const auto Fail = [&](const char* What) {
            const int Error = errno;
            ::unlink(Temp.c_str());
            Close(F);
            Raise(What, FileName, Error);
        };
        LockExclusive(F.Get()); // marks the file as in use for another copy's clean-up; nothing needs it
        mode_t Mode = Replacing ? Old.st_mode & 07777 : NewFileMode();
        // The old file's group rights are for its group: where the new file cannot have its owner and
        // group, it gets no rights for others at all.
        if (Replacing && ::fchown(F.Get(), Old.st_uid, Old.st_gid) != 0) {
            Mode &= ~static_cast<mode_t>(077);
        }
        if (::fchmod(F.Get(), Mode) != 0) {
            Fail(CannotSetAttributes);
        }
        if (!WriteAll(F.Get(), Bytes)) {
            Fail(CannotWrite);
        }
        if (::fsync(F.Get()) != 0) {
            Fail(CannotWrite);
        }
        if (::rename(Temp.c_str(), Target.c_str()) != 0) {
            Fail(CannotReplace);
        }
        // Closed only now, so that the lock lasts until the name is gone; the data reached the disk above.
        Close(F);
        // The rename itself must reach the disk too; failing to flush the folder changes nothing now.
        TFileHandle Dir(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (Dir.Get() >= 0) {
            ::fsync(Dir.Get());
        }
    }
};

} // namespace

// No program can hold a file here so that a read has to wait: BusyFileWait has nothing to wait for.
std::shared_ptr<IFileSystem> NewFileSystem(std::chrono::milliseconds /*BusyFileWait*/) {
    return std::make_shared<TPosixFileSystem>();
}

} // namespace xml

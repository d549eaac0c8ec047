// The mark is an exclusive flock on "<name>.lock" ("/" in the name becomes "-") in $XDG_RUNTIME_DIR, or,
// without a usable one, in "orvin-<host>" below the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
// Both must belong to the user and be closed to others. The fallback lives in the user's own folders so
// that no other user can take its name first (as in a shared temporary folder), and carries the host name
// because a home on NFS is shared between machines, where the lock would reach across sessions.
//
// The kernel drops the lock with the last descriptor, so a copy that crashed or was killed never blocks
// the next start; a stale lock file is harmless because only the lock counts. A lock file that another
// user owns (left in a folder that was once open to others) counts as a mark that could not be made: the
// copy runs unguarded rather than let that user end every start.

#include "os/InstanceGuard.h"

#include "rtl/posix/FileDescriptor.h"

#include "os/posix/XdgBase.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

using rtl::TFileDescriptor;

// The host's name as a file name: no "/" and never empty.
std::string HostName() {
    char Buffer[256] = {};
    std::string Name;
    if (::gethostname(Buffer, sizeof Buffer - 1) == 0)
        Name = Buffer;
    for (char& C : Name)
        if (C == '/')
            C = '-';
    return Name.empty() || Name == "." || Name == ".." ? "localhost" : Name;
}

// Opens Path as a folder only this user can enter. A link in its place is never followed and a folder of
// another owner is refused. One of ours that others may enter is closed to them first when Ours says the
// folder is ours to mend, else refused.
TFileDescriptor OpenPrivateFolder(const std::string& Path, bool Ours) {
    TFileDescriptor Dir(::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat Info {};
    if (!Dir.Valid() || ::fstat(Dir.Get(), &Info) != 0 || Info.st_uid != ::geteuid())
        return TFileDescriptor();
    if ((Info.st_mode & 077) != 0 && (!Ours || ::fchmod(Dir.Get(), 0700) != 0))
        return TFileDescriptor();
    return Dir;
}

TFileDescriptor OpenLockFolder() {
    const std::string Runtime = xdg::EnvPath("XDG_RUNTIME_DIR");
    if (!Runtime.empty()) {
        // The session's folder is not ours to change: one open to others is passed over.
        TFileDescriptor Dir = OpenPrivateFolder(Runtime, false);
        if (Dir.Valid())
            return Dir;
    }
    const std::string Cache = xdg::BaseFolder("XDG_CACHE_HOME", ".cache");
    if (Cache.empty())
        return TFileDescriptor();
    xdg::CreateBaseFolder("XDG_CACHE_HOME", ".cache");
    const std::string Private = Cache + "/orvin-" + HostName();
    ::mkdir(Private.c_str(), 0700); // may exist already; the checks below decide
    return OpenPrivateFolder(Private, true);
}

std::string LockFileName(const rtl::String& Name) {
    std::string FileName = rtl::StringToUtf8(Name);
    for (char& C : FileName)
        if (C == '/' || C == '\0')
            C = '-';
    return FileName + ".lock";
}

} // namespace

struct TInstanceGuard::TImpl {
    TFileDescriptor Lock;
};

TInstanceGuard::TInstanceGuard(std::unique_ptr<TImpl> Impl) : FImpl(std::move(Impl)) {}
TInstanceGuard::~TInstanceGuard() = default;

std::unique_ptr<TInstanceGuard> TInstanceGuard::TryAcquire(const rtl::String& Name) {
    auto Impl = std::make_unique<TImpl>();
    TFileDescriptor Dir = OpenLockFolder();
    if (Dir.Valid()) {
        TFileDescriptor Lock(
            ::openat(Dir.Get(), LockFileName(Name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        struct stat Info {};
        if (Lock.Valid() && ::fstat(Lock.Get(), &Info) == 0 && S_ISREG(Info.st_mode) &&
            Info.st_uid == ::geteuid()) {
            int Result;
            do
                Result = ::flock(Lock.Get(), LOCK_EX | LOCK_NB);
            while (Result != 0 && errno == EINTR);
            if (Result != 0 && errno == EWOULDBLOCK)
                return nullptr;
            if (Result == 0)
                Impl->Lock = std::move(Lock);
        }
    }
    // Without a lock to take the copy runs unguarded, as when the system refuses to make the mark.
    return std::make_unique<TInstanceGuard>(std::move(Impl));
}

} // namespace os

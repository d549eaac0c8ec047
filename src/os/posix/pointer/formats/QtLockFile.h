#pragma once
// The lock file that Qt's QLockFile makes beside a settings file. KConfig holds "<file>.lock" while it
// rewrites a KDE rc file, and Qt 5's QSettings holds one while it rewrites an INI file, so a program that
// writes such a file beside them takes the same lock, the same way, and is then never interleaved with
// KDE's or LXQt's own panel.

#include "os/posix/pointer/common/Deadline.h"
#include "rtl/posix/FileDescriptor.h"

#include <string>
#include <string_view>

namespace os {

// A lock older than this counts as left behind, whoever holds it (QLockFile's default, which KConfig and
// QSettings keep).
constexpr std::chrono::milliseconds QtStaleLockAge{30000};

// Holds the lock file Path from construction to destruction. Path is created exclusively and holds what
// QLockFile writes: process id, program name, host name, machine id and boot id, one a line. A lock whose
// process is gone (same machine, and the same boot), whose process id now runs another program, or that is
// older than QtStaleLockAge is taken over, with "<Path>.rmlock" guarding the removal as QLockFile does.
class TQtLockFile {
public:
    // Waits for the lock until Deadline; raises through RaiseSpeedRefused(Service, ...) when it is still
    // held then, or when the lock file cannot be made.
    TQtLockFile(std::string Path, std::string_view Service, const TDeadline& Deadline);
    ~TQtLockFile();
    TQtLockFile(const TQtLockFile&) = delete;
    TQtLockFile& operator=(const TQtLockFile&) = delete;

    // What this process writes into a lock file.
    static std::string Contents();

private:
    std::string FPath;
    rtl::TFileDescriptor FFile;
};

} // namespace os

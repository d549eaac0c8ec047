#pragma once
// A desktop's own settings file (KDE's rc files, LXQt's INI files, a compositor's configuration), read and
// replaced the way its own programs do: under the lock they hold while they rewrite it, and atomically, so
// that the desktop never reads half a file. A file that is a symbolic link (as dotfile managers make them)
// stays one: the file it leads to is replaced. The owners refuse a file the user may not write, and so do
// we; a file of another user would become the user's own by a replace, so it is refused too.

#include "os/posix/pointer/common/Deadline.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Settings files are a few KiB; a larger one is refused, naming it, before it is read.
constexpr std::size_t MaxSettingsFileBytes = 1 << 20;

// Where the file's owner locks it while it rewrites it.
enum class TSettingsLock {
    // QLockFile at "<path as given>.lock", beside a link: Qt's QSettings (LXQt).
    QtLockAtPath,
    // QLockFile at "<canonical path of the file a link leads to>.lock": KDE's KConfig.
    QtLockAtTarget,
    // flock(LOCK_EX) on the file itself, held through read, edit and rename (Wayfire). None on a file
    // that does not exist yet.
    FlockOnFile,
    // The owner takes no lock; the atomic replace is all.
    None,
};

struct TSettingsFileRules {
    TSettingsLock Lock = TSettingsLock::QtLockAtPath;
    // The temporary file of a replace is "<TempPrefix><leaf>.XXXXXX" beside the file replaced; a prefix
    // the owner's file watcher ignores (cosmic-config's ".atomicwrite") keeps it from reacting to it.
    std::string_view TempPrefix = ".";
};

// The settings file Leaf in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config); empty when
// there is no home folder.
std::string UserConfigFile(std::string_view Leaf);

// A system-wide settings file found below $XDG_CONFIG_DIRS.
struct TSystemSettingsFile {
    std::string Path;
    std::string Bytes;
};

// The files Leaf below each absolute entry of $XDG_CONFIG_DIRS (default /etc/xdg), most specific first.
// An entry that is no folder, cannot be searched, or whose file cannot be read, is a regular file no
// longer, or is over MaxSettingsFileBytes is passed over, as Qt's locateAll and KConfig pass it over.
std::vector<TSystemSettingsFile> ReadSystemSettingsFiles(std::string_view Leaf);

// Changes the file at Path under Rules: takes the owner's lock until Deadline at most, reads the file
// (none when it does not exist), lets Edit turn its bytes into the new ones, and replaces the file with
// them, unless Edit leaves them as they were. A new file is private to the user, in a folder made where
// missing; a replaced one keeps its group and mode. Refused, each naming the file: a file owned by another
// user, one whose mode does not let its owner write it (even for root), one over MaxSettingsFileBytes, and
// a Deadline that passes while the lock is held (checked after the lock, the read, the edit and the
// write, before the rename). Errors raise through RaiseSpeedRefused(Service, "<file>: <reason>"); Edit may
// raise too, and nothing changes then.
void EditSettingsFile(const std::string& Path, std::string_view Service, const TDeadline& Deadline,
                      const std::function<std::string(const std::optional<std::string>& Bytes)>& Edit,
                      const TSettingsFileRules& Rules = {});

// The bytes of the file at Path; none when it does not exist. Errors raise as EditSettingsFile's do.
std::optional<std::string> ReadSettingsFile(const std::string& Path, std::string_view Service);

} // namespace os

#pragma once
// A desktop's own settings file (KDE's rc files, LXQt's INI files), read and replaced the way its own
// programs do: under the lock file they hold while they rewrite it, and atomically, so that the desktop
// never reads half a file. A file that is a symbolic link (as dotfile managers make them) stays one: the
// file it leads to is replaced.

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/formats/QtLockFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Where the file's owner locks it while it rewrites it.
enum class TSettingsLock {
    // QLockFile at "<path as given>.lock", beside a link: Qt's QSettings (LXQt), KDE's KConfig.
    QtLockAtPath,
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

// Changes the file at Path under Rules: takes the owner's lock until Deadline at most, reads the file (none when it does
// not exist), lets Edit turn its bytes into the new ones, and replaces the file with them, unless Edit
// leaves them as they were. A new file is private to the user, in a folder made where missing; a
// replaced one keeps its owner and mode. Errors raise through RaiseSpeedRefused(Service, ...), naming the
// file; Edit may raise too.
void EditSettingsFile(const std::string& Path, std::string_view Service, const TDeadline& Deadline,
                      const std::function<std::string(const std::optional<std::string>& Bytes)>& Edit,
                      const TSettingsFileRules& Rules = {});

// The bytes of the file at Path; none when it does not exist. Errors raise as EditSettingsFile's do.
std::optional<std::string> ReadSettingsFile(const std::string& Path, std::string_view Service);

} // namespace os

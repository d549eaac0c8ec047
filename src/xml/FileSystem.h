#pragma once
// File access of the XML document facility, behind an interface so tests can replace it.
// The platform backend (xml/posix, xml/win32) provides NewFileSystem().

#include "rtl/UString.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace xml {

// Larger files are refused before they are read: the loader holds the whole text and its tree in memory.
inline constexpr std::size_t MaxFileBytes = 16u << 20;

// How long a read waits for a file that another program holds without sharing it (a virus scanner, the
// search indexer, a backup or sync client), unless the file system is made with a wait of its own. Saves
// always wait this long.
inline constexpr std::chrono::milliseconds DefaultBusyFileWait{500};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // Mends what a save of FileName that was cut off between its steps (the process ended, the power
    // failed) left behind, before anyone opens the file: when FileName is missing, the new content that the
    // save had already flushed takes its name (waiting for it as long as a read waits for a held file), or,
    // when that is gone, the old one comes back, never an empty file. Our own stale temporary files beside
    // it are removed, no one else's. rtl::EFileError when a copy is there but cannot be brought back, so
    // that no caller takes the file for missing; both copies then stay. Where a save cannot be cut off
    // half-way (one rename replaces the file), there is nothing to mend.
    virtual void Recover(const rtl::String& /*FileName*/) const {}
    // True for a file, false when nothing of that name exists or a folder stands there; rtl::EFileError when
    // the system cannot tell (access denied, a network error, a loop of links), so that no caller takes such
    // a file for missing.
    virtual bool FileExists(const rtl::String& FileName) const = 0;
    // The whole content of the file; rtl::EFileError when it cannot be opened or read, or when it is no
    // regular file (links are followed) or larger than MaxFileBytes. Never waits for a writer; waits for a
    // file held without sharing as long as the file system was made to.
    virtual std::string ReadFile(const rtl::String& FileName) const = 0;
    // Replaces the file with Bytes in one step: written to a temporary file in the same folder, flushed to
    // disk and renamed over the target. On failure raises rtl::EFileError, the old file is as it was and no
    // temporary file is left. A replaced file keeps its permissions. A link is written through: its target,
    // which must be a regular file, is replaced and the link stays.
    virtual void SaveFile(const rtl::String& FileName, std::string_view Bytes) const = 0;
};

// How a read passes the time between its tries while it waits for a held file: a program whose windows must
// answer others meanwhile lets them. None sleeps.
using TWaitFunction = std::function<void(std::chrono::milliseconds Time)>;

// The real file system of the platform, whose reads wait BusyFileWait for a held file (only Windows lets a
// program hold a file so that others cannot read it), passing the time with Wait.
std::shared_ptr<IFileSystem> NewFileSystem(std::chrono::milliseconds BusyFileWait = DefaultBusyFileWait,
                                           TWaitFunction Wait = {});

} // namespace xml

#pragma once
// File access of the XML document facility, behind an interface so tests can replace it.
// The platform backend (xml/posix, xml/win32) provides NewFileSystem().

#include "rtl/UString.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace xml {

// Larger files are refused before they are read: the loader holds the whole text and its tree in memory.
inline constexpr std::size_t MaxFileBytes = 16u << 20;

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // True for a file, false when nothing of that name exists or a folder stands there; rtl::EFileError when
    // the system cannot tell (access denied, a network error), so that no caller takes such a file for
    // missing.
    virtual bool FileExists(const rtl::String& FileName) const = 0;
    // The whole content of the file; rtl::EFileError when it cannot be opened or read, or when it is no
    // regular file (links are followed) or larger than MaxFileBytes. Never waits for a writer.
    virtual std::string ReadFile(const rtl::String& FileName) const = 0;
    // Replaces the file with Bytes in one step: written to a temporary file in the same folder, flushed to
    // disk and renamed over the target. On failure raises rtl::EFileError, the old file is as it was and no
    // temporary file is left. A replaced file keeps its permissions. A link is written through: its target,
    // which must be a regular file, is replaced and the link stays.
    virtual void SaveFile(const rtl::String& FileName, std::string_view Bytes) const = 0;
};

// The real file system of the platform.
std::shared_ptr<IFileSystem> NewFileSystem();

} // namespace xml

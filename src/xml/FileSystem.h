#pragma once
// File access of the XML document facility, behind an interface so tests can replace it.
// The platform backend (xml/posix, xml/win32) provides NewFileSystem().

#include "rtl/UString.h"

#include <memory>
#include <string>
#include <string_view>

namespace xml {

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    virtual bool FileExists(const rtl::String& FileName) const = 0;
    // The whole content of the file; rtl::EFileError when it cannot be opened or read.
    virtual std::string ReadFile(const rtl::String& FileName) const = 0;
    // Replaces the file with Bytes in one step: written to a temporary file in the same folder, flushed to
    // disk and renamed over the target. On failure raises rtl::EFileError, the old file is as it was and no
    // temporary file is left. A replaced file keeps its permissions.
    virtual void SaveFile(const rtl::String& FileName, std::string_view Bytes) const = 0;
};

// The real file system of the platform.
std::shared_ptr<IFileSystem> NewFileSystem();

} // namespace xml

#pragma once
// Directory test and creation, and the path delimiter of the platform.

#include "rtl/UString.h"

#include <memory>

namespace os {

// The character between the parts of a path: '\' on Windows, '/' elsewhere.
extern const char16_t PathDelim;

class IDirectories {
public:
    virtual ~IDirectories() = default;
    // True when Path names an existing directory. Links are followed and count only when their target
    // opens; a file counts as missing.
    virtual bool DirectoryExists(const rtl::String& Path) = 0;
    // Creates one directory level with default rights (on POSIX private to the user); the parent must
    // exist. True on success.
    virtual bool CreateDir(const rtl::String& Path) = 0;
};

// The real file system.
std::unique_ptr<IDirectories> CreateSystemDirectories();

} // namespace os

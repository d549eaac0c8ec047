#pragma once
// Where the running program lies: what it loads from beside itself (its desktop module, its catalogs) is
// found from there, in the build tree and installed alike.

#include <climits>
#include <string>
#include <unistd.h>

namespace rtl {

// The folder of the running executable, with its trailing slash; empty when the system does not say.
inline std::string ExecutableFolder() {
    char Path[PATH_MAX];
    const ssize_t Length = ::readlink("/proc/self/exe", Path, sizeof Path);
    if (Length <= 0 || static_cast<std::size_t>(Length) >= sizeof Path)
        return {};
    std::string Folder(Path, static_cast<std::size_t>(Length));
    return Folder.substr(0, Folder.rfind('/') + 1);
}

} // namespace rtl

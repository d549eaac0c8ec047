#pragma once
// The whole of a small system or configuration file, read without the C++ streams: their first use sets up
// the standard library's locales, which costs a resident program some hundred kilobytes for nothing.

#include "rtl/posix/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace rtl {

// The bytes of Path, at most Limit of them; empty when it cannot be opened or read.
inline std::string ReadSmallFile(const std::string& Path, std::size_t Limit = 1 << 20) {
    const TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    std::string Bytes;
    if (!File)
        return Bytes;
    char Buffer[4096];
    while (Bytes.size() < Limit) {
        const ssize_t N = ::read(File.Get(), Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Bytes.append(Buffer, static_cast<std::size_t>(N));
    }
    if (Bytes.size() > Limit)
        Bytes.resize(Limit);
    return Bytes;
}

} // namespace rtl

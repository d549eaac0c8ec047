#pragma once
// Ownership of a file descriptor (a socket, an epoll set, a timer) for the POSIX backends.

#include "rtl/Owned.h"

#include <unistd.h>

namespace os {

namespace detail {
inline void CloseDescriptor(int Fd) {
    ::close(Fd);
}
struct TDescriptorKind {
    static constexpr int None = -1;
    static bool Holds(int Fd) { return Fd >= 0; }
};
} // namespace detail

using TDescriptor = rtl::TOwned<int, detail::CloseDescriptor, detail::TDescriptorKind>;

} // namespace os

#pragma once
// Ownership of a file descriptor: a file, a socket, an end of a pipe.

#include "rtl/Owned.h"

#include <unistd.h>

namespace rtl {

namespace detail {
// -1 is how the calls report that no descriptor was made.
struct TDescriptorKind {
    static constexpr int None = -1;
    static bool Holds(int Fd) { return Fd >= 0; }
};
inline void CloseDescriptor(int Fd) {
    ::close(Fd);
}
} // namespace detail

using TFileDescriptor = TOwned<int, detail::CloseDescriptor, detail::TDescriptorKind>;

} // namespace rtl

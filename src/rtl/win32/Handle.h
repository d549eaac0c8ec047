#pragma once
// Ownership of a kernel object handle.

#include "rtl/Owned.h"

#include <windows.h>

namespace rtl {

namespace detail {
// A null handle and INVALID_HANDLE_VALUE are the two ways the API reports that no handle was made.
struct TKernelHandle {
    static constexpr HANDLE None = nullptr;
    static bool Holds(HANDLE Handle) { return Handle != nullptr && Handle != INVALID_HANDLE_VALUE; }
};
inline void CloseKernelHandle(HANDLE Handle) {
    ::CloseHandle(Handle);
}
} // namespace detail

using THandle = TOwned<HANDLE, detail::CloseKernelHandle, detail::TKernelHandle>;

} // namespace rtl

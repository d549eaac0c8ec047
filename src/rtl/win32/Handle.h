#pragma once
// Ownership of a kernel object handle.

#include <windows.h>

#include <utility>

namespace rtl {

// Owns one handle and closes it once. Holds nothing for a null handle and for INVALID_HANDLE_VALUE, the two
// ways the API reports that no handle was made.
class THandle {
public:
    THandle() = default;
    explicit THandle(HANDLE Handle) : FHandle(Handle) {}
    ~THandle() { Reset(); }
    THandle(THandle&& Other) noexcept : FHandle(std::exchange(Other.FHandle, nullptr)) {}
    THandle& operator=(THandle&& Other) noexcept {
        if (this != &Other) {
            Reset();
            FHandle = std::exchange(Other.FHandle, nullptr);
        }
        return *this;
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE; }
    void Reset() {
        if (Valid())
            ::CloseHandle(FHandle);
        FHandle = nullptr;
    }

private:
    HANDLE FHandle = nullptr;
};

} // namespace rtl

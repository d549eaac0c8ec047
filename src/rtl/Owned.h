#pragma once
// Ownership of one handle of the system (a window, a file, a kernel object), for the platform backends.

#include <utility>

namespace rtl {

// The usual kind of handle: null holds nothing.
template <class H> struct TNullHandle {
    static constexpr H None = nullptr;
    static bool Holds(H Handle) { return Handle != nullptr; }
};

// Owns one handle and frees it once with Free. Kind names the value that holds nothing (None) and tells
// which values are handles (Holds), for calls that report "no handle" in more than one way.
template <class H, auto Free, class Kind = TNullHandle<H>> class TOwned {
public:
    TOwned() = default;
    explicit TOwned(H Handle) : FHandle(Handle) {}
    ~TOwned() { Reset(); }
    TOwned(TOwned&& Other) noexcept : FHandle(std::exchange(Other.FHandle, Kind::None)) {}
    TOwned& operator=(TOwned&& Other) noexcept {
        if (this != &Other) {
            Reset(std::exchange(Other.FHandle, Kind::None));
        }
        return *this;
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;

    H Get() const { return FHandle; }
    bool Valid() const { return Kind::Holds(FHandle); }
    explicit operator bool() const { return Valid(); }
    // Gives the handle up unfreed, for a caller that must see how freeing it goes.
    H Release() { return std::exchange(FHandle, Kind::None); }
    void Reset(H Handle = Kind::None) {
        if (Valid()) {
            Free(FHandle);
        }
        FHandle = Handle;
    }

private:
    H FHandle = Kind::None;
};

} // namespace rtl

#pragma once
// Ownership of the user-interface handles of the Win32 backend: windows, icons, fonts, image lists,
// and the thread's COM apartment.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <utility>

namespace ui::win32 {

// Owns one handle of type H and frees it once with Free. A null handle holds nothing.
template <class H, auto Free> class TOwned {
public:
    TOwned() = default;
    explicit TOwned(H Handle) : FHandle(Handle) {}
    ~TOwned() { Reset(); }
    TOwned(TOwned&& Other) noexcept : FHandle(std::exchange(Other.FHandle, nullptr)) {}
    TOwned& operator=(TOwned&& Other) noexcept {
        if (this != &Other) {
            Reset(std::exchange(Other.FHandle, nullptr));
        }
        return *this;
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;

    H Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    void Reset(H Handle = nullptr) {
        if (FHandle != nullptr) {
            Free(FHandle);
        }
        FHandle = Handle;
    }

private:
    H FHandle = nullptr;
};

namespace detail {
// The window's object is going away with the handle: it gets no more messages, not even those of the
// window's own destruction.
inline void FreeWindow(HWND Handle) {
    ::SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
    ::DestroyWindow(Handle);
}
inline void FreeIcon(HICON Handle) {
    ::DestroyIcon(Handle);
}
inline void FreeFont(HFONT Handle) {
    ::DeleteObject(Handle);
}
inline void FreeImageList(HIMAGELIST Handle) {
    ::ImageList_Destroy(Handle);
}
} // namespace detail

using TWindowHandle = TOwned<HWND, detail::FreeWindow>;
using TIconHandle = TOwned<HICON, detail::FreeIcon>;
using TFontHandle = TOwned<HFONT, detail::FreeFont>;
using TImageListHandle = TOwned<HIMAGELIST, detail::FreeImageList>;

// COM for the calling thread as a single-threaded apartment, released with the object when it was
// entered here.
class TComApartment {
public:
    TComApartment() : FEntered(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComApartment() {
        if (FEntered) {
            ::CoUninitialize();
        }
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool FEntered;
};

} // namespace ui::win32

#pragma once
// Ownership of the user-interface handles of the Win32 backend: windows, icons, fonts, image lists,
// and the thread's COM apartment.

#include "rtl/Owned.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

namespace ui::win32 {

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

using TWindowHandle = rtl::TOwned<HWND, detail::FreeWindow>;
using TIconHandle = rtl::TOwned<HICON, detail::FreeIcon>;
using TFontHandle = rtl::TOwned<HFONT, detail::FreeFont>;
using TImageListHandle = rtl::TOwned<HIMAGELIST, detail::FreeImageList>;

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

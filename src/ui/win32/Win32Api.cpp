#include "ui/win32/Win32Api.h"

#include "rtl/win32/WideString.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace ui::win32 {

namespace {

// A function of a loaded system library that older systems lack, or null.
template <class F> F SystemFunction(const wchar_t* Library, const char* Name) {
    const HMODULE Module = ::GetModuleHandleW(Library);
    if (Module == nullptr) {
        return nullptr;
    }
    // void (*)() stands for any function type, so the cast to the real type raises no warning.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(Module, Name)));
}

template <class F> F User32Function(const char* Name) {
    return SystemFunction<F>(L"user32.dll", Name);
}

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
using TChangeWindowMessageFilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
using TSystemParametersInfoForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
// Version 6 of the common controls only, which the manifest asks for; no import library lists it.
using TLoadIconWithScaleDown = HRESULT(WINAPI*)(HINSTANCE, const wchar_t*, int, int, HICON*);

} // namespace

UINT DpiOfWindow(HWND Window) {
    static const auto GetDpi = User32Function<TGetDpiForWindow>("GetDpiForWindow");
    if (GetDpi != nullptr && Window != nullptr) {
        if (const UINT Dpi = GetDpi(Window); Dpi != 0) {
            return Dpi;
        }
    }
    HDC Screen = ::GetDC(nullptr);
    const int Dpi = ::GetDeviceCaps(Screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, Screen);
    return Dpi > 0 ? static_cast<UINT>(Dpi) : 96;
}

int IconSize(int Metric, UINT Dpi) {
    static const auto ForDpi = User32Function<TGetSystemMetricsForDpi>("GetSystemMetricsForDpi");
    if (ForDpi != nullptr) {
        if (const int Size = ForDpi(Metric, Dpi); Size > 0) {
            return Size;
        }
    }
    // Older systems give the size at the system's dpi only.
    return ::MulDiv(::GetSystemMetrics(Metric), static_cast<int>(Dpi),
                    static_cast<int>(DpiOfWindow(nullptr)));
}

void AllowFromLowerPrograms(HWND Window, UINT Message) {
    // There from Windows 7 on, but looked up so that its absence is no reason not to start.
    static const auto Filter = User32Function<TChangeWindowMessageFilterEx>("ChangeWindowMessageFilterEx");
    if (Filter != nullptr) {
        Filter(Window, Message, MSGFLT_ALLOW, nullptr);
    }
}

SIZE WindowSizeForClient(SIZE Client, DWORD Style, DWORD ExStyle, UINT Dpi) {
    static const auto Adjust = User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
    RECT Rect{0, 0, Client.cx, Client.cy};
    if (Adjust == nullptr || !Adjust(&Rect, Style, FALSE, ExStyle, Dpi)) {
        ::AdjustWindowRectEx(&Rect, Style, FALSE, ExStyle);
    }
    return SIZE{Rect.right - Rect.left, Rect.bottom - Rect.top};
}

rtl::String MenuFontFace(UINT Dpi) {
    static const auto ForDpi = User32Function<TSystemParametersInfoForDpi>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof Metrics;
    bool Read = ForDpi != nullptr && ForDpi(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0, Dpi);
    if (!Read) {
        Read = ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0);
    }
    return Read ? rtl::FromWide(Metrics.lfMenuFont.lfFaceName) : rtl::String();
}

TFontHandle CreatePointFont(const rtl::String& Face, int Points, UINT Dpi) {
    LOGFONTW Font{};
    Font.lfHeight = -::MulDiv(Points, static_cast<int>(Dpi), 72);
    Font.lfWeight = FW_NORMAL;
    Font.lfCharSet = DEFAULT_CHARSET;
    Font.lfQuality = CLEARTYPE_QUALITY;
    const std::size_t Length = std::min(Face.size(), std::size(Font.lfFaceName) - 1);
    std::copy_n(Face.begin(), Length, Font.lfFaceName);
    return TFontHandle(::CreateFontIndirectW(&Font));
}

TIconHandle LoadIconResource(const rtl::String& Name, int Size) {
    // Resource names are upper case in the image; the components name them in any case.
    std::wstring Upper = rtl::ToWide(Name);
    for (wchar_t& C : Upper) {
        C = static_cast<wchar_t>(std::towupper(C));
    }
    const HINSTANCE Instance = ::GetModuleHandleW(nullptr);
    static const auto ScaleDown =
        SystemFunction<TLoadIconWithScaleDown>(L"comctl32.dll", "LoadIconWithScaleDown");
    HICON Icon = nullptr;
    // Scaling down from a larger image looks better than the system's stretch of a smaller one.
    if (ScaleDown == nullptr || FAILED(ScaleDown(Instance, Upper.c_str(), Size, Size, &Icon))) {
        Icon = static_cast<HICON>(::LoadImageW(Instance, Upper.c_str(), IMAGE_ICON, Size, Size, 0));
    }
    return TIconHandle(Icon);
}

TWindowIcons SetWindowIcons(HWND Window, const rtl::String& Name, UINT Dpi) {
    TWindowIcons Icons{LoadIconResource(Name, IconSize(SM_CXICON, Dpi)),
                       LoadIconResource(Name, IconSize(SM_CXSMICON, Dpi))};
    ::SendMessageW(Window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icons.Big.Get()));
    ::SendMessageW(Window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icons.Small.Get()));
    return Icons;
}

rtl::String ModuleFileName() {
    std::vector<wchar_t> Buffer(MAX_PATH);
    for (;;) {
        const DWORD Length = ::GetModuleFileNameW(nullptr, Buffer.data(), static_cast<DWORD>(Buffer.size()));
        if (Length == 0) {
            return {};
        }
        if (Length < Buffer.size()) {
            return rtl::FromWide(std::wstring_view(Buffer.data(), Length));
        }
        Buffer.resize(Buffer.size() * 2);
    }
}

} // namespace ui::win32

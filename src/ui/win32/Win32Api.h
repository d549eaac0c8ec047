#pragma once
// Calls the backend needs beyond what Windows 7 offers, looked up at run time so that the program still
// starts where they are missing, and a few helpers around resources and display scaling.

#include "rtl/UString.h"
#include "ui/win32/Win32Handles.h"

#include <windows.h>

namespace ui::win32 {

// Sent from Windows 10 (1703) on, whose headers name it only for programs that need that system.
constexpr UINT kWmGetDpiScaledSize = 0x02E4;

// Pixels at 96 dpi scaled to Dpi.
inline int Scale(int Value, UINT Dpi) {
    return ::MulDiv(Value, static_cast<int>(Dpi), 96);
}

// The dpi a window is drawn at: its own where the system scales per monitor, else the system's.
UINT DpiOfWindow(HWND Window);

// The size in pixels of the system's icons (SM_CXICON) or small icons (SM_CXSMICON) at Dpi.
int IconSize(int Metric, UINT Dpi);

// Lets Message reach Window also from programs with fewer rights than this one, which Windows would
// otherwise filter out when this program runs elevated (started by an installer, say, or "as
// administrator"): the shell's broadcast TaskbarCreated, a later start's WM_COPYDATA.
void AllowFromLowerPrograms(HWND Window, UINT Message);

// The outer size of a window of Style and ExStyle whose client area is Client, at Dpi.
SIZE WindowSizeForClient(SIZE Client, DWORD Style, DWORD ExStyle, UINT Dpi);

// The face name of the system's menu font at Dpi; empty when the system does not tell.
rtl::String MenuFontFace(UINT Dpi);

// A font of Face at Points for Dpi.
TFontHandle CreatePointFont(const rtl::String& Face, int Points, UINT Dpi);

// The icon resource Name of the executable at Size x Size pixels; empty when there is none.
TIconHandle LoadIconResource(const rtl::String& Name, int Size);

// The big and small icons of a window, as its title bar, task-bar button and Alt+Tab show them.
struct TWindowIcons {
    TIconHandle Big;
    TIconHandle Small;
};

// Sets the icon resource Name at Dpi's sizes on Window. The window only borrows the icons: the caller keeps
// what this returns until the next set, after which the old ones may go.
TWindowIcons SetWindowIcons(HWND Window, const rtl::String& Name, UINT Dpi);

// The executable's full path.
rtl::String ModuleFileName();

} // namespace ui::win32

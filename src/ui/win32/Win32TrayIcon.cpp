#include "ui/win32/Win32TrayIcon.h"

#include "rtl/win32/WideString.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/TrayIcon.h"
#include "ui/win32/Win32Api.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

namespace ui::win32 {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT WM_TRAYICON = WM_APP + 1;

TShiftState KeyState() {
    TShiftState Shift = 0;
    Shift |= ::GetKeyState(VK_SHIFT) < 0 ? ssShift : 0;
    Shift |= ::GetKeyState(VK_MENU) < 0 ? ssAlt : 0;
    Shift |= ::GetKeyState(VK_CONTROL) < 0 ? ssCtrl : 0;
    return Shift;
}

} // namespace

// ---- image list

TWin32ImageListPeer::TWin32ImageListPeer(TImageList& List)
    : FList(::ImageList_Create(List.Width(), List.Height(), ILC_COLOR32 | ILC_MASK, List.Count(), 0)) {
    for (const rtl::String& Name : List.Images()) {
        const TIconHandle Image = LoadIconResource(Name, List.Width());
        // A missing picture still takes its place, so that the indexes keep their meaning.
        if (!Image || ::ImageList_AddIcon(FList.Get(), Image.Get()) < 0) {
            const TIconHandle Blank(::CreateIcon(::GetModuleHandleW(nullptr), 1, 1, 1, 1, nullptr, nullptr));
            ::ImageList_AddIcon(FList.Get(), Blank.Get());
        }
    }
}

TIconHandle TWin32ImageListPeer::Icon(int Index) const {
    if (Index < 0 || Index >= ::ImageList_GetImageCount(FList.Get())) {
        return {};
    }
    return TIconHandle(::ImageList_GetIcon(FList.Get(), Index, ILD_TRANSPARENT));
}

// ---- tray icon

TWin32TrayIconPeer::TWin32TrayIconPeer(TTrayIcon& Tray)
    : FTray(Tray), FTaskbarCreated(::RegisterWindowMessageW(L"TaskbarCreated")) {
    // CS_DBLCLKS: the shell passes on double clicks only to windows whose class asks for them.
    FWindow = CreateTargetWindow(*this, L"TavelkoTrayIcon", CS_DBLCLKS, 0, WS_POPUP, L"", nullptr);
    TakeImage();
    if (FTray.Visible()) {
        Add();
    }
}

TWin32TrayIconPeer::~TWin32TrayIconPeer() {
    Remove();
}

NOTIFYICONDATAW TWin32TrayIconPeer::Data(UINT Flags) const {
    NOTIFYICONDATAW Data{};
    Data.cbSize = sizeof Data;
    Data.hWnd = FWindow.Get();
    Data.uID = kIconId;
    Data.uFlags = Flags;
    Data.uCallbackMessage = WM_TRAYICON;
    Data.hIcon = FImage.Get();
    if ((Flags & NIF_TIP) != 0) {
        // Until a hint is set the tip is the application's title.
        const TForm* Form = FTray.OwnerForm();
        const rtl::String& Tip =
            FTray.Hint().empty() && Form != nullptr ? Form->Application().Title() : FTray.Hint();
        const std::size_t Length = std::min(Tip.size(), std::size(Data.szTip) - 1);
        std::copy_n(Tip.begin(), Length, Data.szTip);
    }
    return Data;
}

void TWin32TrayIconPeer::Add() {
    NOTIFYICONDATAW Icon = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    FAdded = ::Shell_NotifyIconW(NIM_ADD, &Icon) != FALSE;
    // The version belongs to an icon that exists, so it follows every NIM_ADD, also after the task bar
    // came back. Version 4 sends the pointer's position with each mouse message, in the pixels of this
    // per-monitor aware program, rather than leaving us to ask for it later when it may have moved; and
    // it shows the standard tip only when asked with NIF_SHOWTIP, which every tip update gives.
    Icon.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &Icon);
}

void TWin32TrayIconPeer::Remove() {
    if (FAdded) {
        NOTIFYICONDATAW Icon = Data(0);
        ::Shell_NotifyIconW(NIM_DELETE, &Icon);
        FAdded = false;
    }
}

void TWin32TrayIconPeer::Modify(UINT Flags) {
    if (FAdded) {
        NOTIFYICONDATAW Icon = Data(Flags);
        ::Shell_NotifyIconW(NIM_MODIFY, &Icon);
    }
}

void TWin32TrayIconPeer::TakeImage() {
    const int Shown = FTray.ShownImage();
    if (Shown == TTrayIcon::kMainIcon) {
        FImage = LoadIconResource(u"MAINICON", ::GetSystemMetrics(SM_CXSMICON));
    } else if (FTray.Icons() != nullptr) {
        if (const auto* List = dynamic_cast<const TWin32ImageListPeer*>(FTray.Icons()->Peer())) {
            FImage = List->Icon(Shown);
        }
    }
}

void TWin32TrayIconPeer::Changed(TChange What) {
    switch (What) {
    case TChange::Visible:
        if (FTray.Visible()) {
            Add();
        } else {
            Remove();
        }
        break;
    case TChange::Image: {
        // The shell has its own copy: the old image may go once the new one is in place.
        TIconHandle Old = std::move(FImage);
        TakeImage();
        Modify(NIF_ICON);
        break;
    }
    case TChange::Hint:
        Modify(NIF_TIP | NIF_SHOWTIP);
        break;
    default:
        break;
    }
}

LRESULT TWin32TrayIconPeer::HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (Message == FTaskbarCreated) {
        // Explorer started again with an empty notification area.
        if (FTray.Visible()) {
            Add();
        }
        return 0;
    }
    if (Message != WM_TRAYICON) {
        return ::DefWindowProcW(Window, Message, W, L);
    }
    // Version 4: the event in the low word of L, the pointer's position in W.
    const int X = GET_X_LPARAM(W);
    const int Y = GET_Y_LPARAM(W);
    switch (LOWORD(L)) {
    case WM_LBUTTONDOWN:
        FTray.MouseDown(TMouseButton::mbLeft, KeyState() | ssLeft, X, Y);
        break;
    case WM_RBUTTONDOWN:
        FTray.MouseDown(TMouseButton::mbRight, KeyState() | ssRight, X, Y);
        break;
    case WM_MBUTTONDOWN:
        FTray.MouseDown(TMouseButton::mbMiddle, KeyState() | ssMiddle, X, Y);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        FTray.DblClick();
        break;
    default:
        break;
    }
    return 0;
}

} // namespace ui::win32

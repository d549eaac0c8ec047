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
#include <utility>

namespace ui::win32 {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT WM_TRAYICON = WM_APP + 1;
// Two key selections closer than this are one press of a key: the fastest keyboard repeat Windows
// offers sends about thirty key-downs a second, and no person presses a key twice faster than that.
constexpr UINT kOnePressMs = 1000 / 30;
constexpr UINT_PTR kKeySelectTimer = 1;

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

namespace {

TShellNotifyIcon& ShellNotifyIcon() {
    static TShellNotifyIcon Call;
    return Call;
}

BOOL Notify(DWORD Message, NOTIFYICONDATAW& Data) {
    const TShellNotifyIcon& Call = ShellNotifyIcon();
    return Call ? Call(Message, &Data) : ::Shell_NotifyIconW(Message, &Data);
}

} // namespace

void SetShellNotifyIcon(TShellNotifyIcon Call) {
    ShellNotifyIcon() = std::move(Call);
}

TWin32TrayIconPeer::TWin32TrayIconPeer(TTrayIcon& Tray)
    : FTray(Tray), FTaskbarCreated(::RegisterWindowMessageW(L"TaskbarCreated")) {
    // CS_DBLCLKS: the shell passes on double clicks only to windows whose class asks for them.
    FWindow = CreateTargetWindow(*this, L"TavelkoTrayIcon", CS_DBLCLKS, 0, WS_POPUP, L"", nullptr);
    AllowFromLowerPrograms(Window(), FTaskbarCreated);
    FDpi = DpiOfWindow(Window());
    TakeImage();
    if (FTray.Visible()) {
        Add();
    }
}

TWin32TrayIconPeer::~TWin32TrayIconPeer() {
    Remove();
}

NOTIFYICONDATAW TWin32TrayIconPeer::Data() const {
    NOTIFYICONDATAW Data{};
    Data.cbSize = sizeof Data;
    Data.hWnd = Window();
    Data.uID = kIconId;
    // Picture and tip go with every add and change: a change that finds the icon missing adds it
    // whole, and with version 4 the shell shows the standard tip only while NIF_SHOWTIP comes along.
    Data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    Data.uCallbackMessage = WM_TRAYICON;
    Data.hIcon = FImage.Get();
    // Until a hint is set the tip is the application's title.
    const TForm* Form = FTray.OwnerForm();
    const rtl::String& Tip =
        FTray.Hint().empty() && Form != nullptr ? Form->Application().Title() : FTray.Hint();
    const std::size_t Length = std::min(Tip.size(), std::size(Data.szTip) - 1);
    std::copy_n(Tip.begin(), Length, Data.szTip);
    return Data;
}

void TWin32TrayIconPeer::Add() {
    NOTIFYICONDATAW Icon = Data();
    FOffered = true;
    FAdded = Notify(NIM_ADD, Icon) != FALSE;
    if (!FAdded) {
        // The call gives up after a few seconds when the shell is slow to answer (at log-on, say), and
        // the shell may add the icon all the same: then it takes a change. Otherwise there is no
        // notification area yet, and TaskbarCreated will say when there is.
        FAdded = Notify(NIM_MODIFY, Icon) != FALSE;
    }
    if (FAdded) {
        // The version belongs to an icon that exists, so it follows every add, also after the task
        // bar came back. Version 4 sends the pointer's position with each mouse message, in the pixels
        // of this per-monitor aware program, rather than leaving us to ask for it later when it may
        // have moved; and key selections and the context-menu key as messages of their own.
        Icon.uVersion = NOTIFYICON_VERSION_4;
        Notify(NIM_SETVERSION, Icon);
    }
}

void TWin32TrayIconPeer::Update() {
    // An icon not yet offered gets everything with its first add.
    if (!FTray.Visible() || !FOffered) {
        return;
    }
    NOTIFYICONDATAW Icon = Data();
    if (Notify(NIM_MODIFY, Icon) != FALSE) {
        if (!FAdded) {
            // A late add of the shell's own: the icon is there after all.
            FAdded = true;
            Icon.uVersion = NOTIFYICON_VERSION_4;
            Notify(NIM_SETVERSION, Icon);
        }
        return;
    }
    // The shell lacks the icon (it never took it, or lost it): offer it again, as it is now.
    Add();
}

void TWin32TrayIconPeer::Remove() {
    // Also an icon whose add seemed to fail: the shell may have taken it late.
    if (FOffered) {
        NOTIFYICONDATAW Icon = Data();
        Icon.uFlags = 0;
        Notify(NIM_DELETE, Icon);
        FOffered = false;
        FAdded = false;
    }
}

void TWin32TrayIconPeer::TakeImage() {
    // The notification area draws small icons at its dpi: 16 pixels at 96 dpi, 20, 24 and 32 above.
    const int Size = IconSize(SM_CXSMICON, FDpi);
    const int Shown = FTray.ShownImage();
    TIconHandle Image;
    if (Shown == TTrayIcon::kMainIcon) {
        Image = LoadIconResource(u"MAINICON", Size);
    } else if (const TImageList* List = FTray.Icons();
               List != nullptr && Shown >= 0 && Shown < static_cast<int>(List->Images().size())) {
        // From the resource rather than the image list, whose copies are all of one size.
        Image = LoadIconResource(List->Images()[static_cast<std::size_t>(Shown)], Size);
    }
    // The shell keeps its own copy: the old image may go once the new one is in place.
    FImage = std::move(Image);
    FImageSize = FImage ? Size : 0;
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
    case TChange::Image:
        TakeImage();
        Update();
        break;
    case TChange::Hint:
        Update();
        break;
    default:
        break;
    }
}

LRESULT TWin32TrayIconPeer::HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (Message == FTaskbarCreated) {
        // The notification area appeared: at log-on after this program started, or when Explorer
        // started again. Either way it is empty.
        FAdded = false;
        if (FTray.Visible()) {
            Add();
        }
        return 0;
    }
    switch (Message) {
    case WM_TRAYICON:
        // Version 4: the event in the low word of L, the pointer's position (or the icon's, for keys)
        // in W.
        Input(LOWORD(L), GET_X_LPARAM(W), GET_Y_LPARAM(W));
        return 0;
    case WM_TIMER:
        if (W == kKeySelectTimer) {
            MoveForKey();
        }
        return 0;
    case WM_DPICHANGED:
        // The scale of the display that holds the notification area changed.
        FDpi = HIWORD(W);
        TakeImage();
        Update();
        return 0;
    default:
        return ::DefWindowProcW(Window, Message, W, L);
    }
}

void TWin32TrayIconPeer::Input(UINT Event, int X, int Y) {
    // What came before tells a selection by the mouse from one by the keyboard; moves come between.
    const UINT Last = FLastEvent;
    if (Event != WM_MOUSEMOVE) {
        FLastEvent = Event;
    }
    switch (Event) {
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
    case NIN_KEYSELECT:
        KeySelect(Last == NIN_KEYSELECT);
        break;
    case NIN_SELECT:
        // After a click the shell reports the mouse's selection too, which the buttons above have
        // answered; without one before it the selection was made from the keyboard.
        if (Last != WM_LBUTTONUP && Last != WM_RBUTTONUP && Last != WM_MBUTTONUP) {
            KeySelect(Last == NIN_SELECT);
        }
        break;
    case WM_CONTEXTMENU:
        // The context-menu key or Shift+F10: what the right button's press does. After a right click
        // the shell sends it too, and the press has been answered.
        if (Last != WM_RBUTTONUP) {
            FTray.MouseDown(TMouseButton::mbRight, KeyState(), X, Y);
        }
        break;
    default:
        break;
    }
}

void TWin32TrayIconPeer::KeySelect(bool Repeated) {
    // Windows sends two selections for one press of Enter (one for Space), one right after the other
    // while it handles the key-down. So a selection waits a moment before it moves, and the second of
    // a pair arrives while it waits: moving (applying the speed, handing the shell a new picture) takes
    // its time, and a press that comes during it arrives only afterwards, unlike the pair's second
    // message, which would then look as late as a new press. Two presses, or a held key's repeats, come
    // further apart than the fastest keyboard repeat.
    const DWORD Now = ::GetTickCount();
    if (FKeySelectWaits) {
        if (Repeated && Now - FKeySelectAt < kOnePressMs) {
            return;
        }
        // A new press while the last one still waits (its timer held up behind other messages).
        MoveForKey();
    }
    FKeySelectWaits = true;
    FKeySelectAt = Now;
    ::SetTimer(Window(), kKeySelectTimer, kOnePressMs, nullptr);
}

void TWin32TrayIconPeer::MoveForKey() {
    ::KillTimer(Window(), kKeySelectTimer);
    if (std::exchange(FKeySelectWaits, false)) {
        FTray.DblClick();
    }
}

} // namespace ui::win32

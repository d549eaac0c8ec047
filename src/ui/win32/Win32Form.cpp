#include "ui/win32/Win32Form.h"

#include "rtl/win32/WideString.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/RadioGroup.h"
#include "ui/RemoteControl.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32RadioGroup.h"
#include "ui/win32/Win32Remote.h"
#include "ui/win32/Win32ToolBar.h"
#include "ui/win32/Win32TrayIcon.h"

#include <commctrl.h>

#include <algorithm>

namespace ui::win32 {

namespace {

// Posted by the form window to itself: an accepted request from a later start, done once the sender has
// its answer.
constexpr UINT WM_REMOTEREQUEST = WM_APP + 2;

// The remote control's side: work that waited for a box runs from the loop once the box has closed.
class TWin32RemotePeer : public IPeer {
public:
    // A copy that runs elevated still takes the requests of a later start from a normal shortcut; the record
    // is checked as strictly as ever (OnCopyData), since any program of the desktop may now send it.
    explicit TWin32RemotePeer(HWND FormWindow) : FFormWindow(FormWindow) {
        AllowFromLowerPrograms(FFormWindow, WM_COPYDATA);
    }
    void Changed(TChange What) override {
        if (What == TChange::Waiting) {
            ::PostMessageW(FFormWindow, WM_REMOTEREQUEST, 0, 0);
        }
    }

private:
    HWND FFormWindow;
};

TRemoteControl* RemoteControlOf(TForm& Form) {
    for (TComponent* Component : Form.Components()) {
        if (auto* Remote = dynamic_cast<TRemoteControl*>(Component)) {
            return Remote;
        }
    }
    return nullptr;
}

} // namespace

HWND CreateChild(const wchar_t* Class, const wchar_t* Text, DWORD Style, HWND Parent, int Id) {
    return ::CreateWindowExW(0, Class, Text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | Style, 0, 0, 0, 0,
                             Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

TWin32FormPeer::TWin32FormPeer(TWin32Backend& Backend, TForm& Form) : FBackend(Backend), FForm(Form) {
    // Not WS_CLIPCHILDREN: a group box draws only its frame and caption, so the window's own background
    // must show beneath it.
    DWORD Style = 0;
    // WS_EX_CONTROLPARENT lets the dialog keys of the message loop walk into the controls.
    DWORD ExStyle = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
    if (Form.BorderStyle() == TBorderStyle::bsDialog) {
        // Fixed size, a close box and nothing else in the title bar.
        Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        ExStyle |= WS_EX_DLGMODALFRAME;
    } else {
        Style |= WS_OVERLAPPEDWINDOW;
    }
    const std::wstring Caption = rtl::ToWide(Form.Caption());
    FWindow = CreateTargetWindow(*this, kFormClass, 0, ExStyle, Style, Caption.c_str(), Backend.FormOwner());
    FDpi = DpiOfWindow(Window());
    LoadIcons();
    FBackend.AddDialogWindow(Window());
}

TWin32FormPeer::~TWin32FormPeer() {
    FBackend.RemoveDialogWindow(Window());
}

int TWin32FormPeer::ReserveIds(int Count) {
    const int First = FNextId;
    FNextId += (Count + kIdBlock - 1) / kIdBlock * kIdBlock;
    return First;
}

void TWin32FormPeer::AddControl(TControl& Control, TWin32ControlPeer& Peer) {
    FControls.push_back({&Control, &Peer});
}

void TWin32FormPeer::Finish() {
    SizeWindow();
    ApplyFont();
}

void TWin32FormPeer::LoadIcons() {
    FIcons = SetWindowIcons(Window(), u"WINDOWICON", FDpi);
}

SIZE TWin32FormPeer::OuterSize(UINT Dpi) const {
    const SIZE Client{Scale(FForm.ClientWidth(), Dpi), Scale(FForm.ClientHeight(), Dpi)};
    const auto Style = static_cast<DWORD>(::GetWindowLongPtrW(Window(), GWL_STYLE));
    const auto ExStyle = static_cast<DWORD>(::GetWindowLongPtrW(Window(), GWL_EXSTYLE));
    return WindowSizeForClient(Client, Style, ExStyle, Dpi);
}

void TWin32FormPeer::SizeWindow() {
    const SIZE Outer = OuterSize(FDpi);
    ::SetWindowPos(Window(), nullptr, 0, 0, Outer.cx, Outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame the system draws may differ from the one it computed for the dpi (a system that scales
    // per monitor in name only draws it at its own): the client area is what must come out right.
    RECT Client;
    ::GetClientRect(Window(), &Client);
    const int Wide = Scale(FForm.ClientWidth(), FDpi) - Client.right;
    const int High = Scale(FForm.ClientHeight(), FDpi) - Client.bottom;
    if (Wide != 0 || High != 0) {
        ::SetWindowPos(Window(), nullptr, 0, 0, Outer.cx + Wide, Outer.cy + High,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TWin32FormPeer::Centre() {
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof Monitor;
    // On the window's monitor, or on the primary one when the window stands on none (its monitor was
    // taken away while it was hidden).
    const HMONITOR On = ::MonitorFromWindow(Window(), MONITOR_DEFAULTTONULL);
    const HMONITOR Where = On != nullptr ? On : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!::GetMonitorInfoW(Where, &Monitor)) {
        return;
    }
    RECT Frame;
    ::GetWindowRect(Window(), &Frame);
    const RECT& Work = Monitor.rcWork;
    const int X = Work.left + (Work.right - Work.left - (Frame.right - Frame.left)) / 2;
    const int Y = Work.top + (Work.bottom - Work.top - (Frame.bottom - Frame.top)) / 2;
    ::SetWindowPos(Window(), nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32FormPeer::ApplyFont() {
    FFont = CreatePointFont(FForm.Font().Name, FForm.Font().Size, FDpi);
    ::SendMessageW(Window(), WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Get()), FALSE);
    Layout();
    ::InvalidateRect(Window(), nullptr, TRUE);
}

void TWin32FormPeer::Layout() {
    RECT Client;
    ::GetClientRect(Window(), &Client);
    RECT Free = Client;
    for (const TControl* Control : FForm.ControlsInLayoutOrder()) {
        for (const TPlaced& P : FControls) {
            if (P.Control != Control) {
                continue;
            }
            if (Control->Align() == TAlign::alTop) {
                RECT Bounds = Free;
                Bounds.bottom = std::min(Free.bottom, Free.top + Scale(Control->Height(), FDpi));
                P.Peer->Place(Bounds, FDpi, FFont.Get());
                Free.top = Bounds.bottom;
            } else if (Control->Align() == TAlign::alClient) {
                P.Peer->Place(Free, FDpi, FFont.Get());
            }
        }
    }
}

void TWin32FormPeer::FocusFirst() {
    if (HWND First = ::GetNextDlgTabItem(Window(), nullptr, FALSE)) {
        ::SetFocus(First);
    }
}

void TWin32FormPeer::DpiChanged(UINT Dpi, const RECT& Suggested) {
    FDpi = Dpi;
    // The system's place keeps the window under the pointer as it crosses between monitors; its size is
    // what WM_GETDPISCALEDSIZE answered, made again here so that the client area is exactly the form's.
    ::SetWindowPos(Window(), nullptr, Suggested.left, Suggested.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SizeWindow();
    LoadIcons();
    ApplyFont();
}

void TWin32FormPeer::Changed(TChange What) {
    switch (What) {
    case TChange::Caption:
        ::SetWindowTextW(Window(), rtl::ToWide(FForm.Caption()).c_str());
        break;
    case TChange::Font:
        ApplyFont();
        break;
    case TChange::Visible:
        if (FForm.Visible()) {
            // Centred when first shown, and again when the monitor it was on is gone.
            if (!FPlaced || ::MonitorFromWindow(Window(), MONITOR_DEFAULTTONULL) == nullptr) {
                FPlaced = true;
                Centre();
            }
            FBackend.MainWindowShown(Window(), true);
            ::ShowWindow(Window(), SW_SHOW);
            ::SetForegroundWindow(Window());
            if (::GetFocus() == nullptr || !::IsChild(Window(), ::GetFocus())) {
                FocusFirst();
            }
        } else {
            ::ShowWindow(Window(), SW_HIDE);
            FBackend.MainWindowShown(Window(), false);
        }
        break;
    default:
        break;
    }
}

LRESULT TWin32FormPeer::HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
    case WM_COMMAND:
        return OnCommand(W, L);
    case WM_CLOSE:
        return OnClose();
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_ENDSESSION:
        return OnEndSession(W);
    case WM_ACTIVATE:
        return OnActivate(Window, W);
    case kWmGetDpiScaledSize:
        return OnGetDpiScaledSize(W, L);
    case WM_DPICHANGED:
        return OnDpiChanged(W, L);
    case WM_SETCURSOR:
        return OnSetCursor(Window, Message, W, L);
    case WM_COPYDATA:
        return OnCopyData(Window, L);
    case WM_REMOTEREQUEST:
        return OnRemoteRequest();
    default:
        return ::DefWindowProcW(Window, Message, W, L);
    }
}

LRESULT TWin32FormPeer::OnCommand(WPARAM W, LPARAM L) {
    const auto From = reinterpret_cast<HWND>(L);
    // Enter and Esc arrive from the dialog keys as IDOK and IDCANCEL; the window has neither button.
    if (From != nullptr) {
        for (const TPlaced& P : FControls) {
            if (P.Peer->Command(From, LOWORD(W), HIWORD(W))) {
                break;
            }
        }
    }
    return 0;
}

LRESULT TWin32FormPeer::OnClose() {
    // Close box, Alt+F4, the system menu: the form's close query decides.
    FForm.UserClose();
    return 0;
}

LRESULT TWin32FormPeer::OnQueryEndSession() {
    // Windows is ending the session and asks whether it may: the close query saves the presets now.
    // The whole session waits for this answer, so a failing query (a broken Config.xml, a folder
    // that cannot be written, whatever it throws) shows no error box and does not hold the session
    // up: the presets of this run are lost then, the user's session is not. Neither is it held up
    // by a close already under way, whose error box may be up: that close saves nothing twice.
    if (FForm.Closing()) {
        return TRUE;
    }
    bool CanClose = true;
    try {
        CanClose = FForm.CloseQuery();
    } catch (...) {
        CanClose = true;
    }
    return CanClose ? TRUE : FALSE;
}

LRESULT TWin32FormPeer::OnEndSession(WPARAM Ending) {
    // The session ends: leave the message loop, so that the program ends as after a close.
    if (Ending != FALSE && FForm.Application().MainForm() == &FForm) {
        FForm.Application().Terminate();
    }
    return 0;
}

LRESULT TWin32FormPeer::OnActivate(HWND Window, WPARAM W) {
    // As a dialog does: the focus leaves with the window and comes back to the same control.
    if (LOWORD(W) == WA_INACTIVE) {
        HWND Focus = ::GetFocus();
        FFocus = Focus != nullptr && ::IsChild(Window, Focus) ? Focus : nullptr;
    } else if (FFocus != nullptr && ::IsWindow(FFocus) && ::IsChild(Window, FFocus)) {
        ::SetFocus(FFocus);
    } else {
        FocusFirst();
    }
    return 0;
}

LRESULT TWin32FormPeer::OnGetDpiScaledSize(WPARAM W, LPARAM L) {
    // The client area keeps the form's size at the new dpi, which a linear scaling of the frame
    // would miss by the frame's own rounding.
    *reinterpret_cast<SIZE*>(L) = OuterSize(static_cast<UINT>(W));
    return TRUE;
}

LRESULT TWin32FormPeer::OnDpiChanged(WPARAM W, LPARAM L) {
    DpiChanged(HIWORD(W), *reinterpret_cast<const RECT*>(L));
    return 0;
}

LRESULT TWin32FormPeer::OnSetCursor(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (FBackend.Busy()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    return ::DefWindowProcW(Window, Message, W, L);
}

LRESULT TWin32FormPeer::OnCopyData(HWND Window, LPARAM L) {
    // Anyone on the desktop may send WM_COPYDATA: only our own record, exactly, is taken. (The record was
    // once read before it was checked, so that one without any, a null lParam, ended the program.)
    const std::optional<TRemoteVerb> Verb = ReadRemoteRecord(reinterpret_cast<const COPYDATASTRUCT*>(L));
    TRemoteControl* Remote = RemoteControlOf(FForm);
    if (!Verb || Remote == nullptr) {
        return rrIgnored;
    }
    switch (Remote->Accept({*Verb, {}})) {
    case TRemoteAnswer::raRefused:
        return rrRefused;
    case TRemoteAnswer::raNotReady:
        return rrNotReady;
    case TRemoteAnswer::raPresetUnknown:
        return rrPresetUnknown;
    case TRemoteAnswer::raAccepted:
        break;
    }
    // The sender waits in SendMessageTimeoutW; the work, which may open a box, runs after it has its answer.
    ::PostMessageW(Window, WM_REMOTEREQUEST, 0, 0);
    return rrAccepted;
}

LRESULT TWin32FormPeer::OnRemoteRequest() {
    if (TRemoteControl* Remote = RemoteControlOf(FForm)) {
        Remote->Perform();
    }
    return 0;
}

HWND CreateFormPeers(TWin32Backend& Backend, TForm& Form) {
    auto FormPeer = std::make_unique<TWin32FormPeer>(Backend, Form);
    TWin32FormPeer& Peer = *FormPeer;
    Form.SetPeer(std::move(FormPeer));

    // Image lists first: tray icons take their pictures from them.
    for (TComponent* Component : Form.Components()) {
        if (auto* List = dynamic_cast<TImageList*>(Component)) {
            List->SetPeer(std::make_unique<TWin32ImageListPeer>(*List));
        }
    }
    // Controls are made in Tab order, which is also the order the dialog keys walk them in.
    std::vector<TWin32RadioGroupPeer*> Groups;
    for (TControl* Control : Form.ControlsInTabOrder()) {
        if (auto* Bar = dynamic_cast<TToolBar*>(Control)) {
            auto BarPeer = std::make_unique<TWin32ToolBarPeer>(Peer, *Bar);
            Peer.AddControl(*Bar, *BarPeer);
            Bar->SetPeer(std::move(BarPeer));
        } else if (auto* Group = dynamic_cast<TRadioGroup*>(Control)) {
            auto GroupPeer = std::make_unique<TWin32RadioGroupPeer>(Peer, *Group);
            Peer.AddControl(*Group, *GroupPeer);
            Groups.push_back(GroupPeer.get());
            Group->SetPeer(std::move(GroupPeer));
        }
    }
    for (TWin32RadioGroupPeer* Group : Groups) {
        Group->SendFrameToBack();
    }
    for (TComponent* Component : Form.Components()) {
        if (auto* Tray = dynamic_cast<TTrayIcon*>(Component)) {
            Tray->SetPeer(std::make_unique<TWin32TrayIconPeer>(*Tray));
        } else if (auto* Remote = dynamic_cast<TRemoteControl*>(Component)) {
            Remote->SetPeer(std::make_unique<TWin32RemotePeer>(Peer.Window()));
        }
    }
    Peer.Finish();
    return Peer.Window();
}

} // namespace ui::win32

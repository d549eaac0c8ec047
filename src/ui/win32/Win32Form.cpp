#include "ui/win32/Win32Form.h"

#include "rtl/win32/WideString.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/RadioGroup.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"
#include "ui/win32/Win32Api.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32TrayIcon.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace ui::win32 {

namespace {

// Identifiers of one control's children are taken from a block of this many.
constexpr int kIdBlock = 1000;

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

HWND CreateChild(const wchar_t* Class, const wchar_t* Text, DWORD Style, HWND Parent, int Id) {
    return ::CreateWindowExW(0, Class, Text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | Style, 0, 0, 0, 0,
                             Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), Instance(), nullptr);
}

void SetStyleBit(HWND Window, LONG_PTR Bit, bool On) {
    const LONG_PTR Style = ::GetWindowLongPtrW(Window, GWL_STYLE);
    const LONG_PTR Wanted = On ? (Style | Bit) : (Style & ~Bit);
    if (Wanted != Style) {
        ::SetWindowLongPtrW(Window, GWL_STYLE, Wanted);
    }
}

} // namespace

// ---- the form's window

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
    FWindow =
        CreateTargetWindow(*this, L"TavelkoForm", 0, ExStyle, Style, Caption.c_str(), Backend.FormOwner());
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
    case WM_COMMAND: {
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
    case WM_CLOSE:
        // Close box, Alt+F4, the system menu: the form's close query decides.
        FForm.UserClose();
        return 0;
    case WM_QUERYENDSESSION: {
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
    case WM_ENDSESSION:
        // The session ends: leave the message loop, so that the program ends as after a close.
        if (W != FALSE && FForm.Application().MainForm() == &FForm) {
            FForm.Application().Terminate();
        }
        return 0;
    case WM_ACTIVATE:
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
    case kWmGetDpiScaledSize: {
        // The client area keeps the form's size at the new dpi, which a linear scaling of the frame
        // would miss by the frame's own rounding.
        *reinterpret_cast<SIZE*>(L) = OuterSize(static_cast<UINT>(W));
        return TRUE;
    }
    case WM_DPICHANGED:
        DpiChanged(HIWORD(W), *reinterpret_cast<const RECT*>(L));
        return 0;
    case WM_SETCURSOR:
        if (FBackend.Busy()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        return ::DefWindowProcW(Window, Message, W, L);
    default:
        return ::DefWindowProcW(Window, Message, W, L);
    }
}

// ---- tool bar

namespace {

// The index of the next button after Index in Step's direction that is not a separator, or Index.
int NextButton(HWND Bar, int Index, int Step) {
    const auto Count = static_cast<int>(::SendMessageW(Bar, TB_BUTTONCOUNT, 0, 0));
    for (int I = Index + Step; I >= 0 && I < Count; I += Step) {
        TBBUTTON Button{};
        ::SendMessageW(Bar, TB_GETBUTTON, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Button));
        if ((Button.fsStyle & BTNS_SEP) == 0) {
            return I;
        }
    }
    return Index;
}

// Keyboard use of the tool bar as one control of the dialog keys: the arrows move between its buttons,
// Enter and Space press the one that is marked, Tab leaves it.
LRESULT CALLBACK ToolBarKeys(HWND Bar, UINT Message, WPARAM W, LPARAM L, UINT_PTR, DWORD_PTR) {
    switch (Message) {
    case WM_GETDLGCODE: {
        LRESULT Code = ::DefSubclassProc(Bar, Message, W, L) | DLGC_WANTARROWS;
        const auto* Key = reinterpret_cast<const MSG*>(L);
        if (Key != nullptr && Key->message == WM_KEYDOWN && Key->wParam == VK_RETURN) {
            Code |= DLGC_WANTMESSAGE;
        }
        return Code;
    }
    case WM_SETFOCUS:
        if (::SendMessageW(Bar, TB_GETHOTITEM, 0, 0) < 0) {
            ::SendMessageW(Bar, TB_SETHOTITEM, static_cast<WPARAM>(NextButton(Bar, -1, 1)), 0);
        }
        break;
    case WM_KILLFOCUS:
        ::SendMessageW(Bar, TB_SETHOTITEM, static_cast<WPARAM>(-1), 0);
        break;
    case WM_KEYDOWN: {
        const auto Hot = static_cast<int>(::SendMessageW(Bar, TB_GETHOTITEM, 0, 0));
        switch (W) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            const int Step = W == VK_LEFT || W == VK_UP ? -1 : 1;
            ::SendMessageW(Bar, TB_SETHOTITEM, static_cast<WPARAM>(NextButton(Bar, Hot, Step)), 0);
            return 0;
        }
        case VK_RETURN:
        case VK_SPACE:
            if (Hot >= 0) {
                TBBUTTON Button{};
                ::SendMessageW(Bar, TB_GETBUTTON, static_cast<WPARAM>(Hot),
                               reinterpret_cast<LPARAM>(&Button));
                ::SendMessageW(::GetParent(Bar), WM_COMMAND, MAKEWPARAM(Button.idCommand, BN_CLICKED),
                               reinterpret_cast<LPARAM>(Bar));
            }
            return 0;
        default:
            break;
        }
        break;
    }
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(Bar, ToolBarKeys, 0);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(Bar, Message, W, L);
}

} // namespace

void TWin32ToolButtonPeer::Changed(TChange What) {
    if (What != TChange::Caption) {
        return;
    }
    std::wstring Text = rtl::ToWide(FButton.Caption());
    TBBUTTONINFOW Info{};
    Info.cbSize = sizeof Info;
    Info.dwMask = TBIF_TEXT;
    Info.pszText = Text.data();
    ::SendMessageW(FToolBar, TB_SETBUTTONINFOW, static_cast<WPARAM>(FId), reinterpret_cast<LPARAM>(&Info));
    // A button that sizes itself to its caption needs the bar to measure it again.
    ::SendMessageW(FToolBar, TB_AUTOSIZE, 0, 0);
}

TWin32ToolBarPeer::TWin32ToolBarPeer(TWin32FormPeer& Form, TToolBar& Bar)
    : FBar(Bar), FFirstId(Form.ReserveIds(static_cast<int>(Bar.Buttons().size()))) {
    DWORD Style = WS_TABSTOP | WS_GROUP | TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (Bar.ShowCaptions()) {
        // Captions beside the (absent) pictures: one line of text on each button.
        Style |= TBSTYLE_LIST;
    }
    FWindow = CreateChild(TOOLBARCLASSNAMEW, nullptr, Style, Form.Window(), FFirstId - 1);
    ::SendMessageW(FWindow, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessageW(FWindow, TB_SETIMAGELIST, 0, 0);
    ::SendMessageW(FWindow, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    const UINT Dpi = Form.Dpi();
    int Id = FFirstId;
    for (TToolButton* Button : Bar.Buttons()) {
        TBBUTTON Native{};
        const std::wstring Text = rtl::ToWide(Button->Caption());
        if (Button->Style() == TToolButtonStyle::tbsSeparator) {
            Native.iBitmap = Scale(Button->Width(), Dpi);
            Native.fsStyle = BTNS_SEP;
            Native.idCommand = Id;
        } else {
            Native.iBitmap = I_IMAGENONE;
            Native.idCommand = Id;
            Native.fsState = TBSTATE_ENABLED;
            Native.fsStyle =
                BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_NOPREFIX | (Button->AutoSize() ? BTNS_AUTOSIZE : 0);
            Native.iString = reinterpret_cast<INT_PTR>(Text.c_str());
        }
        ::SendMessageW(FWindow, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&Native));
        if (Button->Style() != TToolButtonStyle::tbsSeparator) {
            Button->SetPeer(std::make_unique<TWin32ToolButtonPeer>(*Button, FWindow, Id));
        }
        ++Id;
    }
    ::SetWindowSubclass(FWindow, ToolBarKeys, 0, 0);
}

void TWin32ToolBarPeer::ScaleButtons(UINT Dpi) {
    ::SendMessageW(FWindow, TB_SETBUTTONSIZE, 0,
                   MAKELPARAM(Scale(FBar.ButtonWidth(), Dpi), Scale(FBar.ButtonHeight(), Dpi)));
    int Id = FFirstId;
    for (TToolButton* Button : FBar.Buttons()) {
        const bool Fixed = Button->Style() == TToolButtonStyle::tbsSeparator || !Button->AutoSize();
        if (Fixed) {
            TBBUTTONINFOW Info{};
            Info.cbSize = sizeof Info;
            Info.dwMask = TBIF_SIZE;
            Info.cx = static_cast<WORD>(Scale(
                Button->Style() == TToolButtonStyle::tbsSeparator ? Button->Width() : FBar.ButtonWidth(),
                Dpi));
            ::SendMessageW(FWindow, TB_SETBUTTONINFOW, static_cast<WPARAM>(Id),
                           reinterpret_cast<LPARAM>(&Info));
        }
        ++Id;
    }
}

void TWin32ToolBarPeer::Place(const RECT& Bounds, UINT Dpi, HFONT Font) {
    ::SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    ScaleButtons(Dpi);
    ::SendMessageW(FWindow, TB_AUTOSIZE, 0, 0);
    ::MoveWindow(FWindow, Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top,
                 TRUE);
}

bool TWin32ToolBarPeer::Command(HWND From, WORD Id, WORD) {
    const int Index = Id - FFirstId;
    if (From != FWindow || Index < 0 || Index >= static_cast<int>(FBar.Buttons().size())) {
        return false;
    }
    FBar.Buttons()[static_cast<std::size_t>(Index)]->Click();
    return true;
}

// ---- radio group

TWin32RadioGroupPeer::TWin32RadioGroupPeer(TWin32FormPeer& Form, TRadioGroup& Group)
    : FGroup(Group), FParent(Form.Window()), FFirstId(Form.ReserveIds(kIdBlock)), FDpi(Form.Dpi()) {
    FFrame = CreateChild(L"BUTTON", rtl::ToWide(Group.Caption()).c_str(), BS_GROUPBOX | WS_GROUP, FParent,
                         FFirstId + kIdBlock - 1);
    CreateItems();
    ShowSelection();
}

void TWin32RadioGroupPeer::CreateItems() {
    // New items take the place of the old ones in the Tab order; the first ones simply follow the
    // controls made before them.
    const bool Rebuild = !FItems.empty();
    HWND After = Rebuild ? ::GetWindow(FItems.front(), GW_HWNDPREV) : nullptr;
    if (Rebuild && After == nullptr) {
        After = HWND_TOP;
    }
    for (HWND Item : FItems) {
        ::DestroyWindow(Item);
    }
    FItems.clear();
    int Id = FFirstId;
    for (const rtl::String& Caption : FGroup.Items()) {
        // The first item opens the group that the arrow keys move within.
        const DWORD Style = BS_AUTORADIOBUTTON | (FItems.empty() ? WS_GROUP : 0);
        HWND Item = CreateChild(L"BUTTON", rtl::ToWide(Caption).c_str(), Style, FParent, Id++);
        if (FFont != nullptr) {
            ::SendMessageW(Item, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
        }
        if (Rebuild) {
            ::SetWindowPos(Item, After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            After = Item;
        }
        FItems.push_back(Item);
    }
}

void TWin32RadioGroupPeer::ShowSelection() {
    const int Index = FGroup.ItemIndex();
    for (std::size_t I = 0; I < FItems.size(); ++I) {
        const bool Selected = static_cast<int>(I) == Index;
        ::SendMessageW(FItems[I], BM_SETCHECK, Selected ? BST_CHECKED : BST_UNCHECKED, 0);
        // Tab enters the group at its selected item, or at the first when none is selected.
        SetStyleBit(FItems[I], WS_TABSTOP, Selected || (Index < 0 && I == 0));
    }
}

void TWin32RadioGroupPeer::SendFrameToBack() {
    ::SetWindowPos(FFrame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWin32RadioGroupPeer::Place(const RECT& Bounds, UINT Dpi, HFONT Font) {
    FBounds = Bounds;
    FDpi = Dpi;
    FFont = Font;
    ::SendMessageW(FFrame, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    for (HWND Item : FItems) {
        ::SendMessageW(Item, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    }
    ::MoveWindow(FFrame, Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top,
                 TRUE);
    Arrange();
}

void TWin32RadioGroupPeer::Arrange() {
    if (FItems.empty()) {
        return;
    }
    TEXTMETRICW Metrics{};
    HDC Context = ::GetDC(FFrame);
    HGDIOBJ Old = ::SelectObject(Context, FFont != nullptr ? FFont : ::GetStockObject(DEFAULT_GUI_FONT));
    ::GetTextMetricsW(Context, &Metrics);
    ::SelectObject(Context, Old);
    ::ReleaseDC(FFrame, Context);

    const int Count = static_cast<int>(FItems.size());
    const int Columns = FGroup.ColumnsInUse();
    const int Rows = FGroup.Rows();
    const int Margin = Scale(8, FDpi);
    const int Left = FBounds.left + Margin;
    const int Top = FBounds.top + Metrics.tmHeight + Scale(2, FDpi);
    const int ColumnWidth = (FBounds.right - Margin - Left) / Columns;
    const int RowHeight = (FBounds.bottom - Scale(6, FDpi) - Top) / Rows;
    for (int I = 0; I < Count; ++I) {
        ::MoveWindow(FItems[static_cast<std::size_t>(I)], Left + I / Rows * ColumnWidth,
                     Top + I % Rows * RowHeight, ColumnWidth, RowHeight, TRUE);
    }
}

bool TWin32RadioGroupPeer::Command(HWND From, WORD Id, WORD Code) {
    const int Index = Id - FFirstId;
    if (Index < 0 || Index >= static_cast<int>(FItems.size()) ||
        From != FItems[static_cast<std::size_t>(Index)]) {
        return false;
    }
    if (Code == BN_CLICKED) {
        FGroup.SetItemIndex(Index);
        ShowSelection();
    }
    return true;
}

void TWin32RadioGroupPeer::Changed(TChange What) {
    switch (What) {
    case TChange::Caption:
        ::SetWindowTextW(FFrame, rtl::ToWide(FGroup.Caption()).c_str());
        break;
    case TChange::Items:
        CreateItems();
        Arrange();
        ShowSelection();
        break;
    case TChange::ItemIndex:
        ShowSelection();
        break;
    default:
        break;
    }
}

// ---- the whole form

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
        }
    }
    Peer.Finish();
    return Peer.Window();
}

} // namespace ui::win32

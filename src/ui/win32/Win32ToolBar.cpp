#include "ui/win32/Win32ToolBar.h"

#include "rtl/win32/WideString.h"
#include "ui/ToolBar.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace ui::win32 {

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

} // namespace ui::win32

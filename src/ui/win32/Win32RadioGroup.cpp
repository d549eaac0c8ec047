#include "ui/win32/Win32RadioGroup.h"

#include "rtl/win32/WideString.h"
#include "ui/RadioGroup.h"

#include <algorithm>

namespace ui::win32 {

namespace {

void SetStyleBit(HWND Window, LONG_PTR Bit, bool On) {
    const LONG_PTR Style = ::GetWindowLongPtrW(Window, GWL_STYLE);
    const LONG_PTR Wanted = On ? (Style | Bit) : (Style & ~Bit);
    if (Wanted != Style) {
        ::SetWindowLongPtrW(Window, GWL_STYLE, Wanted);
    }
}

} // namespace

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

} // namespace ui::win32

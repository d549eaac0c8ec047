#pragma once
// The native radio group of a form: a group box with one radio button per item.

#include "ui/win32/Win32Form.h"

#include <vector>

namespace ui {
class TRadioGroup;
} // namespace ui

namespace ui::win32 {

class TWin32RadioGroupPeer : public TWin32ControlPeer {
public:
    TWin32RadioGroupPeer(TWin32FormPeer& Form, TRadioGroup& Group);
    void Changed(TChange What) override;
    void Place(const RECT& Bounds, UINT Dpi, HFONT Font) override;
    bool Command(HWND From, WORD Id, WORD Code) override;
    // The frame goes beneath its items, so that it does not paint over them.
    void SendFrameToBack();

private:
    void CreateItems();
    void ShowSelection();
    void Arrange();
    TRadioGroup& FGroup;
    HWND FParent;
    HWND FFrame; // owned by the form window, as the items are
    std::vector<HWND> FItems;
    int FFirstId;
    RECT FBounds{};
    UINT FDpi = 96;
    HFONT FFont = nullptr;
};

} // namespace ui::win32

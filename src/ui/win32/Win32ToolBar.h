#pragma once
// The native tool bar of a form and its buttons.

#include "ui/win32/Win32Form.h"

namespace ui {
class TToolBar;
class TToolButton;
} // namespace ui

namespace ui::win32 {

class TWin32ToolButtonPeer : public IPeer {
public:
    TWin32ToolButtonPeer(TToolButton& Button, HWND ToolBar, int Id)
        : FButton(Button), FToolBar(ToolBar), FId(Id) {}
    void Changed(TChange What) override;

private:
    TToolButton& FButton;
    HWND FToolBar; // owned by the form window
    int FId;
};

class TWin32ToolBarPeer : public TWin32ControlPeer {
public:
    // Creates the tool bar with its buttons on Form's window and attaches the buttons' peers.
    TWin32ToolBarPeer(TWin32FormPeer& Form, TToolBar& Bar);
    void Changed(TChange) override {}
    void Place(const RECT& Bounds, UINT Dpi, HFONT Font) override;
    bool Command(HWND From, WORD Id, WORD Code) override;
    HWND Window() const { return FWindow; }

private:
    void ScaleButtons(UINT Dpi);
    TToolBar& FBar;
    HWND FWindow; // owned by the form window
    int FFirstId;
};

} // namespace ui::win32

#pragma once
// The window of a form and the native controls of its tool bars and radio groups.

#include "ui/Backend.h"
#include "ui/win32/Win32Api.h"
#include "ui/win32/Win32Handles.h"
#include "ui/win32/Win32Window.h"

#include <windows.h>

#include <vector>

namespace ui {
class TControl;
class TForm;
class TRadioGroup;
class TToolBar;
class TToolButton;
} // namespace ui

namespace ui::win32 {

class TWin32Backend;

// The peer of a control placed on a form window.
class TWin32ControlPeer : public IPeer {
public:
    // Moves the control into Bounds (client pixels of the form) and gives it Font, both for Dpi.
    virtual void Place(const RECT& Bounds, UINT Dpi, HFONT Font) = 0;
    // A WM_COMMAND from one of the form's children; true when it was this control's.
    virtual bool Command(HWND From, WORD Id, WORD Code) = 0;
};

class TWin32FormPeer : public IPeer, private TMessageTarget {
public:
    TWin32FormPeer(TWin32Backend& Backend, TForm& Form);
    ~TWin32FormPeer() override;
    void Changed(TChange What) override;

    HWND Window() const { return FWindow.Get(); }
    UINT Dpi() const { return FDpi; }
    // A number for the next child control's identifier, Count of them reserved.
    int ReserveIds(int Count);
    // Lists a control for layout and input; its peer is owned by the control.
    void AddControl(TControl& Control, TWin32ControlPeer& Peer);
    // Called once all controls are added: fonts, sizes, the position on the screen.
    void Finish();

private:
    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) override;
    void ApplyFont();
    void Layout();
    void LoadIcons();
    // The window's size for the form's client area at Dpi.
    SIZE OuterSize(UINT Dpi) const;
    void SizeWindow();
    void Centre();
    void FocusFirst();
    void DpiChanged(UINT Dpi, const RECT& Suggested);

    struct TPlaced {
        TControl* Control;
        TWin32ControlPeer* Peer;
    };
    TWin32Backend& FBackend;
    TForm& FForm;
    TWindowHandle FWindow;
    TFontHandle FFont;
    TWindowIcons FIcons;
    UINT FDpi = 96;
    std::vector<TPlaced> FControls;
    HWND FFocus = nullptr;
    int FNextId = 100;
    bool FPlaced = false;
};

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

// Builds the window of Form with its controls, tray icons and image lists and attaches their peers.
// Returns the form's window.
HWND CreateFormPeers(TWin32Backend& Backend, TForm& Form);

} // namespace ui::win32

#pragma once
// The window of a form, and the builder of a form's native controls.

#include "ui/Backend.h"
#include "ui/win32/Win32Api.h"
#include "ui/win32/Win32Handles.h"
#include "ui/win32/Win32Window.h"

#include <windows.h>

#include <vector>

namespace ui {
class TControl;
class TForm;
} // namespace ui

namespace ui::win32 {

class TWin32Backend;

// Identifiers of one control's children are taken from a block of this many.
inline constexpr int kIdBlock = 1000;

// A visible child window of Parent with the identifier Id, placed later by its control's Place.
HWND CreateChild(const wchar_t* Class, const wchar_t* Text, DWORD Style, HWND Parent, int Id);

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
    LRESULT OnCommand(WPARAM W, LPARAM L);
    LRESULT OnClose();
    LRESULT OnQueryEndSession();
    LRESULT OnEndSession(WPARAM Ending);
    LRESULT OnActivate(HWND Window, WPARAM W);
    LRESULT OnGetDpiScaledSize(WPARAM W, LPARAM L);
    LRESULT OnDpiChanged(WPARAM W, LPARAM L);
    LRESULT OnSetCursor(HWND Window, UINT Message, WPARAM W, LPARAM L);
    LRESULT OnCopyData(HWND Window, LPARAM L);
    LRESULT OnRemoteRequest();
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

// Builds the window of Form with its controls, tray icons and image lists and attaches their peers.
// Returns the form's window.
HWND CreateFormPeers(TWin32Backend& Backend, TForm& Form);

} // namespace ui::win32

#pragma once
// The notification-area icon and the image list it takes its pictures from.

#include "ui/Backend.h"
#include "ui/win32/Win32Handles.h"
#include "ui/win32/Win32Window.h"

#include <windows.h>

#include <shellapi.h>

#include <functional>

namespace ui {
class TImageList;
class TTrayIcon;
} // namespace ui

namespace ui::win32 {

class TWin32ImageListPeer : public IPeer {
public:
    // Loads the list's images from the icon resources they name.
    explicit TWin32ImageListPeer(TImageList& List);
    void Changed(TChange) override {}
    // A copy of image Index, owned by the caller; empty when there is no such image.
    TIconHandle Icon(int Index) const;

private:
    TImageListHandle FList;
};

// The shell's notification-area call, Shell_NotifyIconW. Tests put their own in its place to meet a
// shell that is not there yet; null puts the system's back.
using TShellNotifyIcon = std::function<BOOL(DWORD Message, NOTIFYICONDATAW* Data)>;
void SetShellNotifyIcon(TShellNotifyIcon Call);

class TWin32TrayIconPeer : public IPeer, private TMessageTarget {
public:
    explicit TWin32TrayIconPeer(TTrayIcon& Tray);
    ~TWin32TrayIconPeer() override;
    void Changed(TChange What) override;

    // The hidden window that the shell talks to.
    HWND Window() const { return FWindow.Get(); }
    // Whether the shell has taken the icon, as far as its answers tell.
    bool Added() const { return FAdded; }
    // The width of the picture handed to the shell, in pixels.
    int ImageSize() const { return FImageSize; }

private:
    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) override;
    void Input(UINT Event, int X, int Y);
    // Enter or Space on the icon: what a double click does, once for each press of the key. Repeated
    // tells that the event before was the same selection.
    void KeySelect(bool Repeated);
    // Moves for the key selection that waits, if one does.
    void MoveForKey();
    // Puts the icon with its present picture and tip into the notification area.
    void Add();
    // Hands the shell the present picture and tip, adding the icon where the shell lacks it.
    void Update();
    void Remove();
    // The notification-area data of this icon, everything filled in.
    NOTIFYICONDATAW Data() const;
    void TakeImage();

    TTrayIcon& FTray;
    // The shell sends the icon's mouse input to this hidden top-level window, and only top-level
    // windows hear that the task bar was made again.
    TWindowHandle FWindow;
    TIconHandle FImage;
    UINT FTaskbarCreated;
    UINT FDpi = 96;
    int FImageSize = 0;
    UINT FLastEvent = 0;
    // A key selection waits a moment for the second message of its press: whether one waits, and when
    // it came.
    bool FKeySelectWaits = false;
    DWORD FKeySelectAt = 0;
    bool FAdded = false;
    // The icon was handed to the shell and not taken back, whatever the shell answered.
    bool FOffered = false;
};

} // namespace ui::win32

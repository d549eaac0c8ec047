#pragma once
// The notification-area icon and the image list it takes its pictures from.

#include "ui/Backend.h"
#include "ui/win32/Win32Handles.h"
#include "ui/win32/Win32Window.h"

#include <windows.h>

#include <shellapi.h>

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

class TWin32TrayIconPeer : public IPeer, private TMessageTarget {
public:
    explicit TWin32TrayIconPeer(TTrayIcon& Tray);
    ~TWin32TrayIconPeer() override;
    void Changed(TChange What) override;

private:
    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) override;
    void Add();
    void Remove();
    void Modify(UINT Flags);
    // The notification-area data of this icon with what Flags names filled in.
    NOTIFYICONDATAW Data(UINT Flags) const;
    void TakeImage();

    TTrayIcon& FTray;
    // The shell sends the icon's mouse input to this hidden top-level window, and only top-level
    // windows hear that the task bar was made again.
    TWindowHandle FWindow;
    TIconHandle FImage;
    UINT FTaskbarCreated;
    bool FAdded = false;
};

} // namespace ui::win32

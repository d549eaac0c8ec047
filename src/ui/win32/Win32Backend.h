#pragma once
// The Win32 backend of the component layer.

#include "ui/Backend.h"
#include "ui/win32/Win32Api.h"
#include "ui/win32/Win32Window.h"

#include <exception>
#include <optional>
#include <vector>

namespace ui {
class TApplication;
}

namespace ui::win32 {

class TWin32Backend : public IBackend, private TMessageTarget {
public:
    // Creates the application's own top-level window, hidden; its caption is the application's title.
    TWin32Backend();
    ~TWin32Backend() override;

    void ShowError(const rtl::String& Title, const rtl::String& Message) override;
    void Initialize() override;
    void SetMainFormOnTaskBar(bool Value) override;
    void HideApplicationWindow() override;
    rtl::String MenuFontName() override;
    void CreatePeers(TForm& Form) override;
    void SetCursor(TCursor Cursor) override;
    void Wait(std::chrono::milliseconds Time) override;
    void Run() override;
    void Terminate() override;
    TDeliveryResult SendToRunningCopy(const TRemoteRequest& Request, TDeliveryWait& Wait) override;

    // For the peers.
    HWND ApplicationWindow() const { return FApplicationWindow.Get(); }
    bool Busy() const { return FBusy; }
    // The owner of a new form's window: the application's window unless the main form owns the
    // task-bar button.
    HWND FormOwner() const { return FMainFormOnTaskBar ? nullptr : ApplicationWindow(); }
    // The main form's window was shown or hidden: its task-bar button, the application window's,
    // follows it.
    void MainWindowShown(HWND Window, bool Shown);
    // Windows whose keyboard input the message loop treats as a dialog's (Tab, arrows).
    void AddDialogWindow(HWND Window) { FDialogWindows.push_back(Window); }
    void RemoveDialogWindow(HWND Window);

private:
    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) override;
    // Shows an error that escaped a message's handling in the application's error box.
    void ReportError(std::exception_ptr Error);
    void LoadIcons(UINT Dpi);

    TApplication* FApplication = nullptr;
    std::optional<TComApartment> FCom;
    TWindowHandle FApplicationWindow;
    TWindowIcons FIcons;
    TForm* FMainForm = nullptr;
    HWND FMainWindow = nullptr;
    std::vector<HWND> FDialogWindows;
    bool FMainFormOnTaskBar = true;
    bool FBusy = false;
};

} // namespace ui::win32

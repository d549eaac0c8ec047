#pragma once
// The seam between the components and a native window system. The components hold all state and
// behaviour; a backend shows that state and reports the user's input back through the components'
// input methods (TToolButton::Click, TForm::UserClose, TTrayIcon::MouseDown and DblClick,
// TRadioGroup::SetItemIndex). Without a backend every component works headless.

#include "rtl/UString.h"
#include "ui/DeliveryWait.h"
#include "ui/Types.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace ui {

class TForm;

// The native side of one component, owned by the component. Changed is called after each change of
// the component's state that is visible on screen; the peer reads the new state from its component.
class IPeer {
public:
    virtual ~IPeer() = default;
    virtual void Changed(TChange What) = 0;
};

// The application's standard error box.
class IErrorBox {
public:
    virtual ~IErrorBox() = default;
    // Shows Message with the application's Title and returns once the user has dismissed it.
    virtual void ShowError(const rtl::String& Title, const rtl::String& Message) = 0;
};

// One native window system.
class IBackend : public IErrorBox {
public:
    // The platform's start-up work for the user-interface thread: COM on Windows; on Linux the window
    // system starts here, and raises rtl::Exception when there is no display to show windows on. Until
    // then the backend only hands a request to the running copy (SendToRunningCopy), and its error box
    // writes to standard error.
    virtual void Initialize() = 0;
    // Whether the main form owns the task-bar button (true) or the application's own window does.
    virtual void SetMainFormOnTaskBar(bool Value) = 0;
    // Hides the application's own top-level window, where the platform has one.
    virtual void HideApplicationWindow() = 0;
    // The family name of the system's menu font.
    virtual rtl::String MenuFontName() = 0;
    // Creates the native windows of Form and of every component it owns and attaches each one's peer
    // (TComponent::SetPeer). A new peer shows its component's present state at once.
    virtual void CreatePeers(TForm& Form) = 0;
    // Shows Cursor over all windows of the program (crHourGlass or crDefault).
    virtual void SetCursor(TCursor Cursor) = 0;
    // Runs Ready from the message loop whenever Descriptor (a POSIX file descriptor of a system service,
    // kept open until the backend is gone) turns readable; the loop does not wait on it otherwise. Systems
    // whose services hand out no descriptors keep this default, which watches nothing.
    virtual void WatchDescriptor(int Descriptor, std::function<void()> Ready) {
        (void)Descriptor;
        (void)Ready;
    }
    // InUse says whether another thread of the program may be reading the process environment now (a
    // desktop service's call into a system library); the backend changes the environment only while it
    // says no. Backends that change none keep this default.
    virtual void SetEnvironmentInUse(std::function<bool()> InUse) { (void)InUse; }
    // Lets Time pass in the user-interface thread while the program's windows answer what other programs
    // send them, and nothing else: no input, no posted work. Systems whose requests from outside wait in
    // the message loop anyway keep this default, which sleeps.
    virtual void Wait(std::chrono::milliseconds Time) { std::this_thread::sleep_for(Time); }
    // Runs the message loop until Terminate is called.
    virtual void Run() = 0;
    virtual void Terminate() = 0;
    // Hands Request to the copy of the program that already runs (this start found the instance guard
    // taken) and waits for its answer. A copy that cannot be reached yet (it is still starting) is tried
    // again as long as Wait allows; an answer that the copy is still starting is told to Wait. Needs no
    // Initialize: a later start shows nothing and may have no display.
    virtual TDeliveryResult SendToRunningCopy(const TRemoteRequest& Request, TDeliveryWait& Wait) = 0;
};

// The backend of the platform the program is built for, chosen by the build. It may take the
// arguments it understands out of argc and argv, or replace both with the platform's own reading of
// the command line (UTF-8, kept for the rest of the process).
std::unique_ptr<IBackend> CreatePlatformBackend(int& argc, char**& argv);

} // namespace ui

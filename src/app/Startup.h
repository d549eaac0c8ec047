#pragma once
// The program's start-up sequence and message loop.

#include "rtl/UString.h"

#include <functional>
#include <memory>

namespace os {
class IMouseSpeed;
class TInstanceGuard;
} // namespace os

namespace ui {
class IBackend;
class IErrorBox;
} // namespace ui

namespace app {

// What the sequence uses of the system: the program entry gives the real services, tests their own.
struct TStartupServices {
    // The window system; none runs the program headless.
    std::function<std::unique_ptr<ui::IBackend>(int& argc, char**& argv)> CreateBackend;
    std::function<bool(const rtl::String& AppName, bool AllUsers)> PrepareAppDataFolder;
    std::function<std::unique_ptr<os::TInstanceGuard>(const rtl::String& Name)> AcquireGuard;
    std::function<std::unique_ptr<os::IMouseSpeed>()> CreateMouseSpeed;
    // Replaces the backend's error box when set.
    ui::IErrorBox* ErrorBox = nullptr;
    // Refills the process-wide format settings from the user's regional settings; run when the user
    // changes them while the program runs. None leaves the settings as they are.
    std::function<void()> LoadFormatSettings;
};

// Prepares the data folder, lets one copy run, creates the main window, shows it unless the first argument
// is exactly "/T" or a verb that changes the speed, and runs the message loop. A later start hands its
// verb to the running copy instead (StartVerb.h). Returns the exit code: 0 on every ordinary end, also the
// silent ones; 1 after an error escaped the sequence, which the error box has shown, and when a verb could
// not be handed to the running copy or it refused it; 2 when the verb was handed over but not answered in
// time.
int RunProgram(int& argc, char**& argv, const TStartupServices& Services);

} // namespace app

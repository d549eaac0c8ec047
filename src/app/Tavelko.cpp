// The program entry: prepares the data folder, lets one copy run, creates the main window and runs the
// message loop. Every early end is silent.

#include "app/main.h"
#include "os/InstanceGuard.h"
#include "os/MouseSpeed.h"
#include "support/Orvin.h"
#include "ui/Application.h"
#include "ui/Backend.h"

#include <exception>
#include <memory>

int main(int argc, char** argv) {
    // The platform's own start: the window system and the application object.
    std::unique_ptr<ui::IBackend> Backend = ui::CreatePlatformBackend(argc, argv);
    // Declared before the application so that both outlive the window; the guard marks this copy as the
    // running one until the process ends.
    std::unique_ptr<os::TInstanceGuard> Guard;
    std::unique_ptr<os::IMouseSpeed> MouseSpeed;
    ui::TApplication Application(ui::TitleFromExeName(rtl::Utf8ToString(argc > 0 ? argv[0] : "")));
    Application.SetBackend(Backend.get());

    try {
        if (!support::PrepareAppDataFolder(u"Tavelko", false)) {
            return 0;
        }
        // A copy that finds the mark taken leaves without a word.
        Guard = os::TInstanceGuard::TryAcquire(u"Tavelko/Orvin Project");
        if (!Guard) {
            return 0;
        }
        MouseSpeed = os::CreateSystemMouseSpeed();
        const rtl::String FirstArgument = argc > 1 ? rtl::Utf8ToString(argv[1]) : rtl::String();

        Application.Initialize();
        Application.SetMainFormOnTaskBar(false);
        Application.HideApplicationWindow();
        app::mainForm = &Application.CreateForm<app::TmainForm>(*MouseSpeed, FirstArgument);
        Application.SetShowMainForm(FirstArgument != u"/T");
        Application.Run();
        app::mainForm = nullptr;
        return 0;
    } catch (const std::exception& Error) {
        Application.ShowException(Error);
        return 1;
    }
}

#include "app/Startup.h"

#include "app/main.h"
#include "os/InstanceGuard.h"
#include "os/MouseSpeed.h"
#include "ui/Application.h"
#include "ui/Backend.h"

#include <exception>

namespace app {

int RunProgram(int& argc, char**& argv, const TStartupServices& Services) {
    // The platform's own start: the window system and the application object.
    // Declared before the backend, which may watch its events, so that it outlives the watch.
    std::unique_ptr<os::IMouseSpeed> MouseSpeed;
    const std::unique_ptr<ui::IBackend> Backend = Services.CreateBackend(argc, argv);
    // Declared before the application so that it outlives the window; the guard marks this copy as the
    // running one until the loop has ended.
    std::unique_ptr<os::TInstanceGuard> Guard;
    ui::TApplication Application(ui::TitleFromExeName(rtl::Utf8ToString(argc > 0 ? argv[0] : "")));
    Application.SetBackend(Backend.get());
    Application.SetErrorBox(Services.ErrorBox);
    Application.OnRegionalSettingsChange = Services.LoadFormatSettings;

    try {
        if (!Services.PrepareAppDataFolder(u"Tavelko", false)) {
            return 0;
        }
        // A copy that finds the mark taken leaves without a word.
        Guard = Services.AcquireGuard(u"Tavelko/Orvin Project");
        if (!Guard) {
            return 0;
        }
        MouseSpeed = Services.CreateMouseSpeed();
        // New pointing devices get the speed through the service's own events.
        if (const int Events = MouseSpeed->EventDescriptor(); Events >= 0 && Backend) {
            Backend->WatchDescriptor(Events, [Speed = MouseSpeed.get()] { Speed->HandleEvents(); });
        }
        const rtl::String FirstArgument = argc > 1 ? rtl::Utf8ToString(argv[1]) : rtl::String();

        Application.Initialize();
        Application.SetMainFormOnTaskBar(false);
        Application.HideApplicationWindow();
        mainForm = &Application.CreateForm<TmainForm>(*MouseSpeed, FirstArgument);
        Application.SetShowMainForm(FirstArgument != u"/T");
        Application.Run();
        mainForm = nullptr;
        return 0;
    } catch (const std::exception& Error) {
        mainForm = nullptr;
        Application.ShowException(Error);
        return 1;
    }
}

} // namespace app

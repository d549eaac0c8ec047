// The program entry: the start-up sequence on the system's own services.

#include "app/PlatformOptions.h"
#include "app/Startup.h"
#include "os/InstanceGuard.h"
#include "os/MouseSpeed.h"
#include "os/RegionalSettings.h"
#include "rtl/Translation.h"
#include "support/Orvin.h"
#include "ui/Backend.h"

int main(int argc, char** argv) {
    // The language of every text, --help's included, is chosen while this is the only thread: it sets the
    // locale and the environment.
    rtl::ChooseLanguage();
    if (const auto Answered = app::TakePlatformOptions(argc, argv)) {
        return *Answered;
    }
    // Number and date texts of the settings store follow the user's regional formats, from the start and
    // after each change.
    const auto LoadFormatSettings = [] {
        os::LoadFormatSettings(*os::CreateSystemRegionalSettings());
    };
    LoadFormatSettings();
    const app::TStartupServices Services{ui::CreatePlatformBackend,
                                         support::PrepareAppDataFolder,
                                         os::TInstanceGuard::TryAcquire,
                                         os::CreateSystemMouseSpeed,
                                         nullptr,
                                         LoadFormatSettings};
    return app::RunProgram(argc, argv, Services);
}

#include "app/Startup.h"

#include "app/StartVerb.h"
#include "app/WatchedMouseSpeed.h"
#include "app/main.h"
#include "os/InstanceGuard.h"
#include "os/MouseSpeed.h"
#include "rtl/Translation.h"
#include "ui/Application.h"
#include "ui/Backend.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace app {

namespace {

// How long a later start waits, all attempts together, for the running copy's answer: 2 s to reach it,
// and 2 s more for an apply that may be running there, which holds its window that long at most. (It once
// waited the 2 s alone, and gave up on a copy busy with an apply.) A copy that answers that it is still
// starting may be waiting for a held Config.xml: from that first answer the wait runs as long as that wait
// and an apply. Each try gets at least kMinTry, so that no request reaches the copy with a moment left to
// answer: it once acted on one after the sender had said "could not reach".
constexpr std::chrono::seconds kReachTime{2};
constexpr std::chrono::seconds kApplyBound{2};
constexpr std::chrono::seconds kDeliveryBudget = kReachTime + kApplyBound;
constexpr std::chrono::seconds kStartingBudget = kStartBusyFileWait + kApplyBound;
constexpr std::chrono::milliseconds kMinTry{500};

rtl::String WhyNotDelivered(TStartVerb Verb, const ui::TDeliveryResult& Result) {
    switch (Result.Outcome) {
    case ui::TDelivery::dlRefused:
        return rtl::Tr("起動中の Tavelko はメッセージを表示しているため、受け付けませんでした");
    case ui::TDelivery::dlPresetUnknown:
        return Verb == TStartVerb::svPreset1
                   ? rtl::Tr("起動中の Tavelko は Config.xml から設定１を読めないため、適用しませんでした")
                   : rtl::Tr("起動中の Tavelko は Config.xml から設定２を読めないため、適用しませんでした");
    case ui::TDelivery::dlNoAnswer:
        // TRANSLATORS: a verb was handed to the running copy, which did not answer in time; it may still
        // act on it.
        return rtl::Tr("送信しましたが、時間内に応答がありません");
    case ui::TDelivery::dlDelivered:
    case ui::TDelivery::dlUnreachable:
        break;
    }
    // TRANSLATORS: a verb could not reach the running copy; %1$s is the reason.
    return rtl::TrFormat("起動中の Tavelko に届きませんでした: %1$s", {Result.Reason});
}

// A later start hands its verb to the running copy; it once ended silently. A verb that does not arrive
// ends with code 1 and says why on standard error (on Windows nobody reads it); one that was handed over but
// not answered in time ends with code 2, since the running copy may still do it: a script that tried again
// would move two slots. "/T" still leaves the running copy alone, and a start without a verb asks it to show
// its window but stays silent when it cannot.
int HandOver(ui::IBackend& Backend, TStartVerb Verb, const char* ProgramPath) {
    const std::optional<ui::TRemoteVerb> Remote = RemoteVerbOf(Verb);
    if (!Remote) {
        return 0;
    }
    ui::TDeliveryWait Wait(ui::TDeliveryWait::TClock::now(), kDeliveryBudget, kStartingBudget, kMinTry);
    const ui::TDeliveryResult Result = Backend.SendToRunningCopy({*Remote, {}}, Wait);
    if (Verb == TStartVerb::svNone || Result.Outcome == ui::TDelivery::dlDelivered) {
        return 0;
    }
    const rtl::String Reason = WhyNotDelivered(Verb, Result);
    std::string Program = ProgramPath;
    Program = Program.substr(Program.find_last_of("/\\") + 1);
    std::fprintf(stderr, "%s: %s\n", Program.c_str(), rtl::StringToUtf8(Reason).c_str());
    return Result.Outcome == ui::TDelivery::dlNoAnswer ? 2 : 1;
}

} // namespace

int RunProgram(int& argc, char**& argv, const TStartupServices& Services) {
    // The platform's own start: the application object and its reading of the command line. The window
    // system itself starts with Initialize, once this copy is the running one.
    // Declared before the backend, which may watch its events, so that it outlives the watch.
    std::unique_ptr<os::IMouseSpeed> MouseSpeed;
    const std::unique_ptr<ui::IBackend> Backend = Services.CreateBackend(argc, argv);
    // Declared before the application so that it outlives the window; the guard marks this copy as the
    // running one until the loop has ended.
    std::unique_ptr<os::TInstanceGuard> Guard;
    std::optional<TWatchedMouseSpeed> WatchedSpeed;
    ui::TApplication Application(ui::TitleFromExeName(rtl::Utf8ToString(argc > 0 ? argv[0] : "")));
    Application.SetBackend(Backend.get());
    Application.SetErrorBox(Services.ErrorBox);
    Application.OnRegionalSettingsChange = Services.LoadFormatSettings;

    try {
        if (!Services.PrepareAppDataFolder(u"Tavelko", false)) {
            return 0;
        }
        const rtl::String FirstArgument = argc > 1 ? rtl::Utf8ToString(argv[1]) : rtl::String();
        const TStartVerb Verb = ParseStartVerb(FirstArgument);
        // The guard decides which copy is the single one; a copy that finds the mark taken hands its verb
        // over and leaves.
        Guard = Services.AcquireGuard(u"Tavelko/Orvin Project");
        if (!Guard) {
            return HandOver(*Backend, Verb, argc > 0 ? argv[0] : "tavelko");
        }
        // With no copy to hand it to, a verb that changes the speed starts the program as "/T" does and
        // then does its work; /Show starts it shown. (Before the verbs, every argument but "/T" showed the
        // window.)
        const bool StartInTray = Verb == TStartVerb::svTray || Verb == TStartVerb::svNext ||
                                 Verb == TStartVerb::svPreset1 || Verb == TStartVerb::svPreset2;

        Application.Initialize();
        Application.SetMainFormOnTaskBar(false);
        Application.HideApplicationWindow();
        MouseSpeed = Services.CreateMouseSpeed();
        if (Backend) {
            // New pointing devices get the speed through the service's own events.
            if (const int Events = MouseSpeed->EventDescriptor(); Events >= 0) {
                Backend->WatchDescriptor(Events, [Speed = MouseSpeed.get()] { Speed->HandleEvents(); });
            }
            Backend->SetEnvironmentInUse(
                [Speed = MouseSpeed.get()] { return Speed->BackgroundCallsRunning(); });
        }
        WatchedSpeed.emplace(*MouseSpeed);
        mainForm = &Application.CreateForm<TmainForm>(*WatchedSpeed,
                                                      StartInTray ? rtl::String(u"/T") : FirstArgument);
        // Whoever watches the running copy (a status bar on the session bus) hears of every speed applied.
        WatchedSpeed->OnApplied = [&Watched = *WatchedSpeed] {
            if (mainForm != nullptr) {
                mainForm->PublishStatus(Watched.LastApplied());
            }
        };
        mainForm->PublishStatus(std::nullopt);
        mainForm->ListenForRequests();
        // A preset that is not known (the file could not be read) is not applied: the error box has said why.
        if (StartInTray && Verb != TStartVerb::svTray &&
            mainForm->Remote.Accept({*RemoteVerbOf(Verb), {}}) == ui::TRemoteAnswer::raAccepted) {
            mainForm->Remote.Perform();
        }
        Application.SetShowMainForm(!StartInTray);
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

#include "app/Startup.h"

#include "app/main.h"
#include "os/InstanceGuard.h"
#include "os/MouseSpeed.h"
#include "rtl/Exceptions.h"
#include "support/FakeShellFolders.h"
#include "support/Orvin.h"
#include "support/ScratchFolder.h"
#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/Form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;
using TLog = std::vector<std::string>;

class TLoggingMouseSpeed : public os::IMouseSpeed {
public:
    explicit TLoggingMouseSpeed(TLog& Log) : FLog(Log) {}
    std::optional<std::int32_t> GetSpeed() override {
        FLog.push_back("GetSpeed");
        return 6;
    }
    void SetSpeed(std::int32_t) override {}
    int EventDescriptor() const override { return Events; }
    void HandleEvents() override { FLog.push_back("HandleEvents"); }

    int Events = -1;

private:
    TLog& FLog;
};

// Records what the sequence asks of the window system.
class TFakeBackend : public ui::IBackend {
public:
    explicit TFakeBackend(TLog& Log) : FLog(Log) {}
    void ShowError(const rtl::String&, const rtl::String& Message) override {
        FLog.push_back("ShowError " + rtl::StringToUtf8(Message));
    }
    void Initialize() override { FLog.push_back("Initialize"); }
    void SetMainFormOnTaskBar(bool Value) override {
        FLog.push_back("MainFormOnTaskBar " + std::to_string(Value));
    }
    void HideApplicationWindow() override { FLog.push_back("HideApplicationWindow"); }
    rtl::String MenuFontName() override { return u"Fake Sans"; }
    void CreatePeers(ui::TForm& Form) override {
        FLog.push_back("CreatePeers");
        FForm = &Form;
    }
    void SetCursor(ui::TCursor) override {}
    void WatchDescriptor(int Descriptor, std::function<void()> Ready) override {
        FLog.push_back("WatchDescriptor " + std::to_string(Descriptor));
        FReady = std::move(Ready);
    }
    void Run() override {
        FLog.push_back(std::string("Run, window ") + (FForm->Visible() ? "shown" : "hidden") +
                       (mainForm == FForm ? ", mainForm set" : ""));
        if (OnRun) {
            OnRun();
        }
        // While the loop runs the user changes the regional formats, and a watched descriptor turns readable.
        FForm->Application().RegionalSettingsChanged();
        if (FReady) {
            FReady();
        }
    }
    void Terminate() override {}
    // Logs the wait it was given: its first try's time, the time once the copy answers that it is still
    // starting, and whether it still tries with 0.5 s left.
    ui::TDeliveryResult SendToRunningCopy(const ui::TRemoteRequest& Request,
                                          ui::TDeliveryWait& Wait) override {
        using namespace std::chrono_literals;
        const auto Now = ui::TDeliveryWait::TClock::now();
        const auto About = [&](std::chrono::milliseconds Time) {
            const auto Try = Wait.NextTry(Now);
            return Try && *Try > Time - 100ms && *Try <= Time;
        };
        std::string Budget = About(4000ms) ? " within 4 s" : " first wait wrong";
        Wait.NotReady(Now);
        Wait.NotReady(Now + 1s);
        Budget += About(7000ms) ? ", 7 s once starting" : ", wait once starting wrong";
        Budget += Wait.NextTry(Wait.End() - 500ms) && !Wait.NextTry(Wait.End() - 499ms) ? ", tries of 0.5 s"
                                                                                        : ", tries wrong";
        FLog.push_back("Send " + std::to_string(static_cast<int>(Request.Verb)) + Budget);
        return Delivery;
    }
    ui::TDeliveryResult Delivery{ui::TDelivery::dlDelivered, {}};
    std::function<void()> OnRun;

private:
    TLog& FLog;
    ui::TForm* FForm = nullptr;
    std::function<void()> FReady;
};

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        Folders.emplace(rtl::Utf8ToString(Root.string()));
        support::SetOrvinServices(&*Folders, nullptr);
        Services.CreateBackend = [this](int&, char**&) {
            Log.push_back("CreateBackend");
            auto Backend = std::make_unique<TFakeBackend>(Log);
            Backend->Delivery = Delivery;
            return Backend;
        };
        Services.PrepareAppDataFolder = [this](const rtl::String& Name, bool AllUsers) {
            Log.push_back("PrepareAppDataFolder " + rtl::StringToUtf8(Name) + " " + std::to_string(AllUsers));
            return FolderResult && support::PrepareAppDataFolder(Name, AllUsers);
        };
        Services.AcquireGuard = [this](const rtl::String& Name) -> std::unique_ptr<os::TInstanceGuard> {
            Log.push_back("AcquireGuard " + rtl::StringToUtf8(Name));
            return os::TInstanceGuard::TryAcquire(GuardName);
        };
        Services.CreateMouseSpeed = [this]() -> std::unique_ptr<os::IMouseSpeed> {
            Log.push_back("CreateMouseSpeed");
            return std::make_unique<TLoggingMouseSpeed>(Log);
        };
    }
    ~StartupTest() override { support::SetOrvinServices(nullptr, nullptr); }

    int Run(std::vector<std::string> Args) {
        Args.insert(Args.begin(), "/opt/tavelko/tavelko");
        std::vector<char*> Argv;
        for (std::string& A : Args) {
            Argv.push_back(A.data());
        }
        Argv.push_back(nullptr);
        int Argc = static_cast<int>(Args.size());
        char** ArgvData = Argv.data();
        return RunProgram(Argc, ArgvData, Services);
    }

    testsupport::TScratchFolder Scratch{"tavelko-startup"};
    fs::path Root = Scratch.Path();
    std::optional<TFakeShellFolders> Folders;
    TStartupServices Services;
    TLog Log;
    bool FolderResult = true;
    ui::TDeliveryResult Delivery{ui::TDelivery::dlDelivered, {}};
    // The real guard, on a name of this test's own.
    const rtl::String GuardName = u"tavelko-startup-test-" + rtl::IntToStr(std::random_device{}());
};

const TLog kSilentEnd = {"CreateBackend", "PrepareAppDataFolder Tavelko 0"};

TEST_F(StartupTest, WithoutADataFolderTheProgramEndsSilently) {
    FolderResult = false;
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Log, kSilentEnd);
}

TEST_F(StartupTest, ASecondCopyEndsSilentlyAfterPreparingTheFolder) {
    const auto Running = os::TInstanceGuard::TryAcquire(GuardName);
    ASSERT_TRUE(Running);
    EXPECT_EQ(Run({"/T"}), 0);
    TLog Expected = kSilentEnd;
    Expected.push_back("AcquireGuard Tavelko/Orvin Project");
    EXPECT_EQ(Log, Expected);
    EXPECT_TRUE(fs::is_directory(Root / "Orvin Project" / "Tavelko"));
}

TEST_F(StartupTest, ALaterStartHandsItsVerbToTheRunningCopyAndSaysWhenItCannot) {
    const auto Running = os::TInstanceGuard::TryAcquire(GuardName);
    ASSERT_TRUE(Running);
    const ui::TDeliveryResult Delivered{ui::TDelivery::dlDelivered, {}};
    const ui::TDeliveryResult Unreachable{ui::TDelivery::dlUnreachable, u"no bus"};
    const ui::TDeliveryResult Refused{ui::TDelivery::dlRefused, {}};
    const ui::TDeliveryResult Unknown{ui::TDelivery::dlPresetUnknown, {}};
    const ui::TDeliveryResult NoAnswer{ui::TDelivery::dlNoAnswer, {}};
    struct Case {
        const char* Argument;
        ui::TDeliveryResult Delivery;
        const char* Sent; // none: nothing is sent
        int Exit;
        const char* Said = ""; // on standard error
    };
    // The wait allows 2 s to reach the running copy and 2 s for an apply that runs there; a copy that is
    // still starting, 5 s for its start's wait for Config.xml and 2 s for an apply. A verb handed over but
    // not answered in time may still be done: code 2, so that a script does not send it again.
    const Case Cases[] = {
        {"/T", Delivered, nullptr, 0},
        {"/T", Unreachable, nullptr, 0},
        {"", Delivered, "Send 3 within 4 s, 7 s once starting, tries of 0.5 s", 0},
        {"/bogus", Unreachable, "Send 3 within 4 s, 7 s once starting, tries of 0.5 s", 0},
        {"/next", Delivered, "Send 0 within 4 s, 7 s once starting, tries of 0.5 s", 0},
        {"/Next", Unreachable, "Send 0 within 4 s, 7 s once starting, tries of 0.5 s", 1,
         "tavelko: 起動中の Tavelko に届きませんでした: no bus\n"},
        {"/Preset2", Refused, "Send 2 within 4 s, 7 s once starting, tries of 0.5 s", 1,
         "tavelko: 起動中の Tavelko はメッセージを表示しているため、受け付けませんでした\n"},
        {"/SHOW", Refused, "Send 3 within 4 s, 7 s once starting, tries of 0.5 s", 1,
         "tavelko: 起動中の Tavelko はメッセージを表示しているため、受け付けませんでした\n"},
        {"/Preset1", Unknown, "Send 1 within 4 s, 7 s once starting, tries of 0.5 s", 1,
         "tavelko: 起動中の Tavelko は Config.xml から設定１を読めないため、適用しませんでした\n"},
        {"/preset2", Unknown, "Send 2 within 4 s, 7 s once starting, tries of 0.5 s", 1,
         "tavelko: 起動中の Tavelko は Config.xml から設定２を読めないため、適用しませんでした\n"},
        {"/Next", NoAnswer, "Send 0 within 4 s, 7 s once starting, tries of 0.5 s", 2,
         "tavelko: 送信しましたが、時間内に応答がありません\n"},
        {"", NoAnswer, "Send 3 within 4 s, 7 s once starting, tries of 0.5 s", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Argument);
        Log.clear();
        Delivery = C.Delivery;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Run({C.Argument}), C.Exit);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), C.Said);
        TLog Expected = kSilentEnd;
        Expected.push_back("AcquireGuard Tavelko/Orvin Project");
        if (C.Sent != nullptr) {
            Expected.push_back(C.Sent);
        }
        EXPECT_EQ(Log, Expected) << "the later start makes no window";
    }
}

TEST_F(StartupTest, AVerbWithNoCopyRunningStartsInTheTrayAndDoesItsWork) {
    struct Case {
        const char* Argument;
        const char* Run;
        int Slot;
    };
    const Case Cases[] = {
        {"/Next", "Run, window hidden, mainForm set", 1},
        {"/preset2", "Run, window hidden, mainForm set", 2},
        {"/Show", "Run, window shown, mainForm set", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Argument);
        Log.clear();
        int Slot = -1;
        bool TrayShown = false;
        Services.CreateBackend = [&](int&, char**&) {
            auto Backend = std::make_unique<TFakeBackend>(Log);
            Backend->OnRun = [&] {
                Slot = mainForm->Remote.Slot();
                TrayShown = mainForm->TrayIcon.Visible();
            };
            return Backend;
        };
        EXPECT_EQ(Run({C.Argument}), 0);
        EXPECT_NE(std::find(Log.begin(), Log.end(), C.Run), Log.end());
        EXPECT_EQ(Slot, C.Slot);
        EXPECT_EQ(TrayShown, C.Slot != 0);
    }
}

TEST_F(StartupTest, TheRunningCopySetsUpTheApplicationThenCreatesAndShowsTheWindow) {
    struct Case {
        std::vector<std::string> Args;
        const char* Run;
    };
    const Case Cases[] = {
        {{}, "Run, window shown, mainForm set"},
        {{"/T"}, "Run, window hidden, mainForm set"},
        {{"/t"}, "Run, window shown, mainForm set"},
        {{"x", "/T"}, "Run, window shown, mainForm set"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args.empty() ? "" : C.Args.front());
        Log.clear();
        EXPECT_EQ(Run(C.Args), 0);
        TLog Expected = kSilentEnd;
        Expected.insert(Expected.end(),
                        {"AcquireGuard Tavelko/Orvin Project", "Initialize", "MainFormOnTaskBar 0",
                         "HideApplicationWindow", "CreateMouseSpeed", "CreatePeers", "GetSpeed", C.Run});
        EXPECT_EQ(Log, Expected);
        EXPECT_EQ(mainForm, nullptr) << "the window is gone with the application";
    }
}

// A pointer-speed service with events of its own (new devices on X11 or KWin) has its descriptor watched by
// the loop, which hands them to the service.
TEST_F(StartupTest, TheLoopWatchesThePointerServicesEventsAndHandsThemOver) {
    Services.CreateMouseSpeed = [this]() -> std::unique_ptr<os::IMouseSpeed> {
        auto Speed = std::make_unique<TLoggingMouseSpeed>(Log);
        Speed->Events = 7;
        return Speed;
    };
    EXPECT_EQ(Run({"/T"}), 0);
    const auto At = [this](const std::string& Entry) {
        return std::find(Log.begin(), Log.end(), Entry) - Log.begin();
    };
    ASSERT_LT(At("WatchDescriptor 7"), static_cast<std::ptrdiff_t>(Log.size()));
    ASSERT_LT(At("HandleEvents"), static_cast<std::ptrdiff_t>(Log.size()));
    EXPECT_LT(At("WatchDescriptor 7"), At("Run, window hidden, mainForm set"));
    EXPECT_GT(At("HandleEvents"), At("Run, window hidden, mainForm set"));
}

TEST_F(StartupTest, ARegionalSettingsChangeWhileTheLoopRunsLoadsTheFormatSettingsAgain) {
    Services.LoadFormatSettings = [this] {
        Log.push_back("LoadFormatSettings");
    };
    EXPECT_EQ(Run({}), 0);
    ASSERT_GE(Log.size(), 2U);
    EXPECT_EQ(Log[Log.size() - 2], "Run, window shown, mainForm set");
    EXPECT_EQ(Log.back(), "LoadFormatSettings");
}

TEST_F(StartupTest, AnErrorEscapingStartUpIsShownAndEndsWithCodeOne) {
    Services.CreateMouseSpeed = []() -> std::unique_ptr<os::IMouseSpeed> {
        throw rtl::Exception(u"no pointer");
    };
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(Log.back(), "ShowError no pointer");
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "CreatePeers"), 0);
}

} // namespace
} // namespace app

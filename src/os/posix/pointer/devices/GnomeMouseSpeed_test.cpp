#include "os/MouseSpeed.h"
#include "os/posix/pointer/devices/GnomeMouseSpeed.h"
#include "rtl/Exceptions.h"
#include "support/RealDconf.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"
#include "support/StandInProcess.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace os {
namespace {

// GSettings' keyfile backend keeps the values in a file below a folder of the tests, read back here as
// it stands on disk; nothing reaches the user's settings. GLib chooses its backend once per process, so the
// folder is the suite's.
class GnomeMouseSpeedTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string Template = (std::filesystem::temp_directory_path() / "tavelko-gsettings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        FFolder = Template;
    }
    static void TearDownTestSuite() {
        std::error_code Ignored;
        std::filesystem::remove_all(FFolder, Ignored);
    }
    void SetUp() override {
        Env.Set("GSETTINGS_BACKEND", "keyfile");
        Env.Set("XDG_CONFIG_HOME", FFolder.string());
        Env.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        Env.Set("DISPLAY", std::nullopt);
        Env.Set("WAYLAND_DISPLAY", std::nullopt);
    }

    // The speed of Schema ("mouse", "touchpad") as the keyfile holds it; NAN when it holds none.
    static double StoredSpeed(const char* Schema = "mouse") {
        GKeyFile* File = g_key_file_new();
        const std::string Path = (FFolder / "glib-2.0" / "settings" / "keyfile").string();
        double Value = NAN;
        const std::string Group = std::string("org/gnome/desktop/peripherals/") + Schema;
        if (g_key_file_load_from_file(File, Path.c_str(), G_KEY_FILE_NONE, nullptr) &&
            g_key_file_has_key(File, Group.c_str(), "speed", nullptr))
            Value = g_key_file_get_double(File, Group.c_str(), "speed", nullptr);
        g_key_file_free(File);
        return Value;
    }
    // What GNOME's own tools would write: the touchpad's speed alone.
    static void StoreTouchpadSpeed(double Value) {
        GSettings* Settings = g_settings_new("org.gnome.desktop.peripherals.touchpad");
        g_settings_set_double(Settings, "speed", Value);
        g_settings_sync();
        g_object_unref(Settings);
    }

    static inline std::filesystem::path FFolder;
    TScopedEnvironment Env;
};

TEST_F(GnomeMouseSpeedTest, EverySpeedIsStoredForMiceAndTouchpadsAndReadBackFromTheMouse) {
    auto Speed = CreateSystemMouseSpeed();
    for (std::int32_t S = 1; S <= 20; ++S) {
        SCOPED_TRACE(S);
        Speed->SetSpeed(S);
        EXPECT_DOUBLE_EQ(StoredSpeed(), S <= 10 ? (S - 10) / 9.0 : (S - 10) / 10.0);
        EXPECT_DOUBLE_EQ(StoredSpeed("touchpad"), StoredSpeed());
        EXPECT_EQ(Speed->GetSpeed(), S);
        // A second object sees the same setting.
        EXPECT_EQ(CreateSystemMouseSpeed()->GetSpeed(), S);
    }
}

TEST_F(GnomeMouseSpeedTest, TheMouseIsReadWhateverTheTouchpadHolds) {
    auto Speed = CreateSystemMouseSpeed();
    Speed->SetSpeed(7);
    StoreTouchpadSpeed(0.9);
    EXPECT_EQ(Speed->GetSpeed(), 7);
}

TEST_F(GnomeMouseSpeedTest, SpeedsOutsideTheScaleAreStoredAtItsEnds) {
    auto Speed = CreateSystemMouseSpeed();
    Speed->SetSpeed(0);
    EXPECT_DOUBLE_EQ(StoredSpeed(), -1.0);
    EXPECT_DOUBLE_EQ(StoredSpeed("touchpad"), -1.0);
    Speed->SetSpeed(35);
    EXPECT_DOUBLE_EQ(StoredSpeed(), 1.0);
    EXPECT_DOUBLE_EQ(StoredSpeed("touchpad"), 1.0);
}

TEST_F(GnomeMouseSpeedTest, OnlyAGnomeSessionUsesGSettings) {
    for (const std::optional<std::string>& Desktop :
         {std::optional<std::string>("KDE"), std::optional<std::string>("XFCE"),
          std::optional<std::string>()}) {
        SCOPED_TRACE(Desktop.value_or("(unset)"));
        Env.Set("XDG_CURRENT_DESKTOP", Desktop);
        EXPECT_EQ(CreateGnomeMouseSpeed(), nullptr);
        const double Before = StoredSpeed();
        auto Speed = CreateSystemMouseSpeed();
        // Plasma and XFCE keep the speed in stores of their own, which may not be reachable here.
        try {
            Speed->SetSpeed(7);
        } catch (const std::exception&) {
        }
        const double After = StoredSpeed();
        EXPECT_TRUE(After == Before || (std::isnan(After) && std::isnan(Before)))
            << "GNOME's key was written";
        // And without an X display or a desktop's store there is nothing else to ask.
        if (!Desktop) {
            EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
        }
    }
}

// GNOME's own backend, dconf, hands writes to its service on the session bus, and g_settings_sync waits
// for that service without a bound. Here the service (the stand-in owning its name on a private bus) holds
// every call 10 s; the apply must end after about 2 s all the same, with the sync's thread reported at
// work. dconf needs a process whose GSettings has not chosen a backend yet, hence a fresh one.
bool ApplyEndsWithinTheBoundWhileDconfHangs() {
    // dconf talks over GLib's shared bus connection, which ends the process with SIGTERM when its bus goes
    // away, as the private one does at the end here.
    std::signal(SIGTERM, SIG_IGN);
    TScopedEnvironment Session;
    TTestFolder Folder;
    TPrivateBus Bus;
    Session.Set("DBUS_SESSION_BUS_ADDRESS", Bus.Address());
    Session.Set("GSETTINGS_BACKEND", "dconf");
    Session.Set("XDG_CONFIG_HOME", Folder.Path().string());
    Session.Set("XDG_RUNTIME_DIR", Folder.Path().string());
    TStandInProcess Dconf({KWIN_STANDIN, Bus.Address(), "--own", "ca.desrt.dconf", "--delay", "10000"});
    if (!WaitForBusName(Bus.Address(), "ca.desrt.dconf"))
        return false;
    auto Speed = CreateSystemMouseSpeed();
    const auto Start = std::chrono::steady_clock::now();
    Speed->SetSpeed(4);
    const auto Took = std::chrono::steady_clock::now() - Start;
    std::fprintf(stderr, "the apply took %lld ms\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Took).count()));
    // The sync still waits on its thread, inside GLib: the program must leave its environment alone.
    const bool Busy = Speed->BackgroundCallsRunning();
    std::fprintf(stderr, "a thread in GLib: %s\n", Busy ? "yes" : "no");
    return Took > std::chrono::milliseconds(1500) && Took < std::chrono::milliseconds(3500) && Busy;
}

TEST_F(GnomeMouseSpeedTest, AnApplyEndsWithinTheBoundWhileTheSettingsServiceHangs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _exit: the sync still waits on its own thread, which the process's end may not wait for.
    EXPECT_EXIT(::_exit(ApplyEndsWithinTheBoundWhileDconfHangs() ? 0 : 1), testing::ExitedWithCode(0),
                "the apply took");
}

double CurrentSpeed(const char* Schema) {
    GSettings* Settings = g_settings_new(Schema);
    const double Value = g_settings_get_double(Settings, "speed");
    g_object_unref(Settings);
    return Value;
}

// An administrator locked the touchpad's key: the error names it, and the mouse's key, which is writable,
// stays as it was.
bool ALockedKeyIsNamedAndNothingElseChanges() {
    testsupport::TRealDconf Dconf(DCONF, DCONF_SERVICE,
                                  "[org/gnome/desktop/peripherals/touchpad]\nspeed=0.25\n",
                                  {"/org/gnome/desktop/peripherals/touchpad/speed"});
    if (!Dconf.Ready())
        return false;
    const double Mouse = CurrentSpeed("org.gnome.desktop.peripherals.mouse");
    const double Touchpad = CurrentSpeed("org.gnome.desktop.peripherals.touchpad");
    std::string Error;
    try {
        CreateSystemMouseSpeed()->SetSpeed(4);
    } catch (const rtl::EOSError& Raised) {
        Error = rtl::StringToUtf8(Raised.Message());
    }
    std::fprintf(stderr, "error: %s\n", Error.c_str());
    g_settings_sync();
    const bool Kept = CurrentSpeed("org.gnome.desktop.peripherals.mouse") == Mouse &&
                      CurrentSpeed("org.gnome.desktop.peripherals.touchpad") == Touchpad && Touchpad == 0.25;
    std::fprintf(stderr, "both keys as they were: %s\n", Kept ? "yes" : "no");
    return Kept && Error ==
                       "マウスの速度を変更できませんでした (GSettings org.gnome.desktop.peripherals.touchpad "
                       "speed: the key is not writable)";
}

TEST_F(GnomeMouseSpeedTest, AKeyTheAdministratorLockedIsNamedAndNothingElseChanges) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(ALockedKeyIsNamedAndNothingElseChanges() ? 0 : 1), testing::ExitedWithCode(0),
                "both keys as they were");
}

// The real service, stopped: it never answers the write. The apply ends within its bound all the same.
bool ApplyEndsWithinTheBoundWhileTheRealDconfNeverAnswers() {
    testsupport::TRealDconf Dconf(DCONF, DCONF_SERVICE, "", {});
    if (!Dconf.Ready())
        return false;
    Dconf.Stop();
    auto Speed = CreateSystemMouseSpeed();
    const auto Start = std::chrono::steady_clock::now();
    try {
        Speed->SetSpeed(4);
    } catch (const std::exception&) {
    }
    const auto Took = std::chrono::steady_clock::now() - Start;
    std::fprintf(stderr, "the apply took %lld ms\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Took).count()));
    return Took < std::chrono::milliseconds(3500) && Speed->BackgroundCallsRunning();
}

TEST_F(GnomeMouseSpeedTest, AnApplyEndsWithinTheBoundWhenTheRealDconfNeverAnswers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(ApplyEndsWithinTheBoundWhileTheRealDconfNeverAnswers() ? 0 : 1),
                testing::ExitedWithCode(0), "the apply took");
}

// GSettings ends the process when asked for a schema it does not know; the schema source is read once
// per process, hence a fresh one.
TEST_F(GnomeMouseSpeedTest, MissingSchemaMeansNoGnomeSetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool None = false;
            {
                const testsupport::TScratchFolder Empty("noschemas");
                ::setenv("XDG_DATA_DIRS", Empty.Path().c_str(), 1);
                ::unsetenv("GSETTINGS_SCHEMA_DIR");
                ::setenv("XDG_DATA_HOME", Empty.Path().c_str(), 1);
                None = CreateGnomeMouseSpeed() == nullptr && !CreateSystemMouseSpeed()->GetSpeed();
            }
            std::exit(None ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace os

#include "os/MouseSpeed.h"
#include "os/posix/pointer/DesktopSession.h"
#include "rtl/Exceptions.h"
#include "support/ScopedEnvironment.h"
#include "support/StandInProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace os {
namespace {

const char* Name(TPointerService Service) {
    switch (Service) {
    case TPointerService::GSettings:
        return "GSettings";
    case TPointerService::KWin:
        return "KWin";
    case TPointerService::SwayIpc:
        return "SwayIpc";
    case TPointerService::Hyprland:
        return "Hyprland";
    case TPointerService::Labwc:
        return "Labwc";
    case TPointerService::Wayfire:
        return "Wayfire";
    case TPointerService::Cosmic:
        return "Cosmic";
    case TPointerService::XServer:
        return "XServer";
    case TPointerService::None:
        return "None";
    }
    return "?";
}

// Each session has its own private bus holding what its desktop puts there.
class DesktopSessionTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("GSETTINGS_BACKEND", "memory");
        Env.Set("DISPLAY", ":0");
        for (const char* Variable : {"XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_RUNTIME_DIR",
                                     "HYPRLAND_INSTANCE_SIGNATURE", "LABWC_PID", "WAYFIRE_CONFIG_FILE"})
            Env.Set(Variable, std::nullopt);
        Env.Set("DBUS_SESSION_BUS_ADDRESS", Bus.Address());
    }

    // Puts Names, and with Devices KWin's input-device service, on the bus for as long as Process lives.
    void Serve(std::optional<TStandInProcess>& Process, const std::vector<std::string>& Names, bool Devices) {
        if (Names.empty())
            return;
        std::vector<std::string> Argv{KWIN_STANDIN, Bus.Address()};
        for (const std::string& N : Names) {
            Argv.push_back("--own");
            Argv.push_back(N);
        }
        if (Devices) {
            Argv.push_back("--device");
            Argv.push_back("event4,1,1,0");
        }
        Process.emplace(Argv);
        for (const std::string& N : Names)
            EXPECT_TRUE(WaitForBusName(Bus.Address(), N)) << N;
    }

    TScopedEnvironment Env;
    TTestFolder Folder;
    TPrivateBus Bus;
};

TEST_F(DesktopSessionTest, TheSessionsSignalsChooseThePointerService) {
    const std::string Sway = (Folder.Path() / "sway-ipc.sock").string();
    const std::vector<std::string> PlasmaNames{"org.kde.KWin", "org.kde.plasmashell", "org.kde.kded6",
                                               "org.kde.StatusNotifierWatcher"};
    struct TCase {
        const char* Session;
        std::optional<std::string> Desktop, Wayland, SwaySocket;
        std::vector<std::string> BusNames;
        bool KWinDevices;
        TPointerService Expected;
    } Cases[] = {
        {"GNOME on Wayland", "GNOME", "wayland-0", std::nullopt, {}, false, TPointerService::GSettings},
        {"GNOME on X11", "ubuntu:GNOME", std::nullopt, std::nullopt, {}, false, TPointerService::GSettings},
        {"Budgie 10.9.3 on", "Budgie", std::nullopt, std::nullopt, {}, false, TPointerService::GSettings},
        {"Budgie before", "Budgie:GNOME", std::nullopt, std::nullopt, {}, false, TPointerService::GSettings},
        {"Plasma on Wayland", "KDE", "wayland-0", std::nullopt, PlasmaNames, true, TPointerService::KWin},
        // KWin as an X11 window manager owns its name but has no input-device service.
        {"Plasma on X11", "KDE", std::nullopt, std::nullopt, PlasmaNames, false, TPointerService::XServer},
        {"sway", "sway", "wayland-1", Sway, {}, false, TPointerService::SwayIpc},
        {"a plain X11 window manager",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {},
         false,
         TPointerService::XServer},
        {"Openbox naming itself", "Openbox", std::nullopt, std::nullopt, {}, false, TPointerService::XServer},
        {"Hyprland by name alone, without its socket's signature",
         "Hyprland",
         "wayland-1",
         std::nullopt,
         {"org.freedesktop.Notifications"},
         false,
         TPointerService::None},
        {"a Wayland bus with KDE's other names but no KWin",
         "LXQt",
         "wayland-0",
         std::nullopt,
         {"org.kde.StatusNotifierWatcher", "org.kde.kded6", "org.kde.KWinSomething"},
         false,
         TPointerService::None},
        {"a Wayland bus where KWin's name has no input devices",
         "KDE",
         "wayland-0",
         std::nullopt,
         {"org.kde.KWin"},
         false,
         TPointerService::None},
        {"KWin ahead of a stray SWAYSOCK", "KDE", "wayland-0", Sway, PlasmaNames, true,
         TPointerService::KWin},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Session);
        Env.Set("XDG_CURRENT_DESKTOP", C.Desktop);
        Env.Set("WAYLAND_DISPLAY", C.Wayland);
        Env.Set("SWAYSOCK", C.SwaySocket);
        std::optional<TStandInProcess> Desktop;
        Serve(Desktop, C.BusNames, C.KWinDevices);
        EXPECT_STREQ(Name(ChoosePointerService()), Name(C.Expected));
    }
}

// Environment in, compositor and service out: each compositor's own variable first, in a fixed order,
// then the first known name of XDG_CURRENT_DESKTOP; nothing of it outside a Wayland session.
TEST_F(DesktopSessionTest, TheCompositorsOwnVariablesComeBeforeTheDesktopsName) {
    struct TCase {
        const char* Session;
        std::vector<std::pair<std::string, std::string>> Environment;
        TWaylandCompositor Compositor;
        TPointerService Expected;
    } Cases[] = {
        {"Hyprland",
         {{"HYPRLAND_INSTANCE_SIGNATURE", "abc"}, {"XDG_CURRENT_DESKTOP", "Hyprland"}},
         TWaylandCompositor::Hyprland,
         TPointerService::Hyprland},
        {"Hyprland ahead of all others",
         {{"HYPRLAND_INSTANCE_SIGNATURE", "abc"},
          {"LABWC_PID", "1"},
          {"WAYFIRE_CONFIG_FILE", "/w.ini"},
          {"SWAYSOCK", "/s.sock"},
          {"XDG_CURRENT_DESKTOP", "COSMIC"}},
         TWaylandCompositor::Hyprland,
         TPointerService::Hyprland},
        {"labwc ahead of Wayfire, sway and the name",
         {{"LABWC_PID", "1"},
          {"WAYFIRE_CONFIG_FILE", "/w.ini"},
          {"SWAYSOCK", "/s.sock"},
          {"XDG_CURRENT_DESKTOP", "COSMIC"}},
         TWaylandCompositor::Labwc,
         TPointerService::Labwc},
        {"Wayfire ahead of sway",
         {{"WAYFIRE_CONFIG_FILE", "/w.ini"}, {"SWAYSOCK", "/s.sock"}},
         TWaylandCompositor::Wayfire,
         TPointerService::Wayfire},
        {"sway ahead of the name",
         {{"SWAYSOCK", "/s.sock"}, {"XDG_CURRENT_DESKTOP", "COSMIC"}},
         TWaylandCompositor::Sway,
         TPointerService::SwayIpc},
        {"COSMIC by name",
         {{"XDG_CURRENT_DESKTOP", "COSMIC"}},
         TWaylandCompositor::Cosmic,
         TPointerService::Cosmic},
        {"Wayfire by name",
         {{"XDG_CURRENT_DESKTOP", "wayfire"}},
         TWaylandCompositor::Wayfire,
         TPointerService::Wayfire},
        {"the first known name",
         {{"XDG_CURRENT_DESKTOP", "pop:niri:COSMIC"}},
         TWaylandCompositor::Niri,
         TPointerService::None},
        {"river", {{"XDG_CURRENT_DESKTOP", "river"}}, TWaylandCompositor::River, TPointerService::None},
        {"an empty variable is none",
         {{"LABWC_PID", ""}, {"XDG_CURRENT_DESKTOP", "labwc:wlroots"}},
         TWaylandCompositor::Other,
         TPointerService::None},
    };
    for (const bool Wayland : {true, false}) {
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(C.Session) + (Wayland ? "" : ", on X11"));
            TScopedEnvironment Session;
            Session.Set("WAYLAND_DISPLAY", Wayland ? std::optional<std::string>("wayland-1") : std::nullopt);
            for (const auto& [Variable, Value] : C.Environment)
                Session.Set(Variable, Value);
            EXPECT_EQ(CurrentWaylandCompositor(), Wayland ? C.Compositor : TWaylandCompositor::Other);
            EXPECT_STREQ(Name(ChoosePointerService()), Name(Wayland ? C.Expected : TPointerService::XServer));
        }
    }
}

TEST(DesktopNamesTest, EachElementOfTheListIsComparedWithoutCase) {
    struct TCase {
        const char* Desktops;
        TDesktopFamily Expected;
    } Cases[] = {
        {"GNOME", TDesktopFamily::Gnome},
        {"ubuntu:GNOME", TDesktopFamily::Gnome},
        {"Budgie", TDesktopFamily::Gnome},
        {"Budgie:GNOME", TDesktopFamily::Gnome},
        {"budgie", TDesktopFamily::Gnome},
        {"X-Cinnamon", TDesktopFamily::Cinnamon},
        {"x-cinnamon", TDesktopFamily::Cinnamon},
        {"MATE", TDesktopFamily::Mate},
        {"XFCE", TDesktopFamily::Xfce},
        {"xfce", TDesktopFamily::Xfce},
        {"KDE", TDesktopFamily::Kde},
        {"LXQt", TDesktopFamily::Lxqt},
        {"LXQT:", TDesktopFamily::Lxqt},
        {":MATE", TDesktopFamily::Mate},
        // The first known element decides.
        {"Unity:Unity7:ubuntu", TDesktopFamily::Other},
        {"GNOME-Flashback:GNOME", TDesktopFamily::Gnome},
        // Parts of a name are not the name.
        {"GNOMEish", TDesktopFamily::Other},
        {"KDE-like", TDesktopFamily::Other},
        {"Cinnamon", TDesktopFamily::Other},
        {"", TDesktopFamily::Other},
        {":", TDesktopFamily::Other},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Desktops);
        EXPECT_EQ(DesktopFamilyOf(C.Desktops), C.Expected);
    }
}

// A KWin that holds every call 10 s: the choice at start waits about 2 s, then finds no way to set the
// speed.
TEST_F(DesktopSessionTest, AKWinThatDoesNotAnswerHoldsTheChoiceNoLongerThanTheBound) {
    Env.Set("XDG_CURRENT_DESKTOP", "KDE");
    Env.Set("WAYLAND_DISPLAY", "wayland-0");
    TStandInProcess KWin({KWIN_STANDIN, Bus.Address(), "--own", "org.kde.KWin", "--device", "event4,1,1,0",
                          "--delay", "10000"});
    ASSERT_TRUE(WaitForBusName(Bus.Address(), "org.kde.KWin"));
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_STREQ(Name(ChoosePointerService()), "None");
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(3500));
}

// Without a session bus nothing may start one (GLib would run dbus-launch); the session counts as bare.
TEST_F(DesktopSessionTest, AWaylandSessionWithoutABusHasNoService) {
    Env.Set("WAYLAND_DISPLAY", "wayland-0");
    Env.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    Env.Set("XDG_RUNTIME_DIR", Folder.Path().string());
    Env.Set("PATH", Folder.Path().string()); // a dbus-launch would have to be found here
    EXPECT_STREQ(Name(ChoosePointerService()), "None");
}

TEST_F(DesktopSessionTest, AnUnknownWaylandSessionReadsNothingAndRefusesToApply) {
    struct TCase {
        std::optional<std::string> Desktop;
        std::u16string Message;
    } Cases[] = {
        {"Hyprland", u"このデスクトップ (Hyprland) ではマウスの速度を変更できません"},
        // Those whose user keeps the speed where the program may not write it: where that is.
        {"niri",
         u"このデスクトップ (niri) ではマウスの速度を変更できません。速度は config.kdl: input { mouse { "
         u"accel-speed … } } で設定できます"},
        {"river", u"このデスクトップ (river) ではマウスの速度を変更できません。速度は riverctl input … "
                  u"pointer-accel … で設定できます"},
        {std::nullopt, u"このデスクトップ (Wayland) ではマウスの速度を変更できません"},
        {"", u"このデスクトップ (Wayland) ではマウスの速度を変更できません"},
    };
    Env.Set("WAYLAND_DISPLAY", "wayland-1");
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Desktop.value_or("(unset)"));
        Env.Set("XDG_CURRENT_DESKTOP", C.Desktop);
        auto Speed = CreateSystemMouseSpeed();
        EXPECT_EQ(Speed->GetSpeed(), std::nullopt) << "the window then shows the fallback speed 10";
        try {
            Speed->SetSpeed(15);
            ADD_FAILURE() << "applying passed as done";
        } catch (const rtl::EOSError& Error) {
            EXPECT_EQ(Error.Message(), C.Message);
        }
    }
}

bool GlibModuleMapped() {
    std::ifstream Maps("/proc/self/maps");
    const std::string Text{std::istreambuf_iterator<char>(Maps), std::istreambuf_iterator<char>()};
    return Text.find("tavelko-desktop-glib.so") != std::string::npos;
}

// GLib and its family are mapped only by the sessions that need them: GNOME and Budgie, Wayland, and the
// desktops that keep the speed in GSettings or xfconf. Each choice runs in a fresh copy of this program, as
// the module stays once loaded; no fixture, as a private bus's daemon would hold that copy's pipe open
// (KWin's check finds no bus here).
TEST(GlibModuleTest, OnlyTheSessionsThatNeedItLoadTheGlibModule) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TScopedEnvironment Env;
    Env.Set("GSETTINGS_BACKEND", "memory");
    Env.Set("SWAYSOCK", std::nullopt);
    Env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    struct TCase {
        const char* Desktop;
        std::optional<std::string> Wayland;
        bool Loaded;
    } Cases[] = {
        {"KDE", std::nullopt, false},     {"LXQt", std::nullopt, false},
        {"Openbox", std::nullopt, false}, {"ubuntu:GNOME", std::nullopt, true},
        {"Budgie", std::nullopt, true},   {"X-Cinnamon", std::nullopt, true},
        {"MATE", std::nullopt, true},     {"KDE", "wayland-0", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Desktop + std::string(C.Wayland ? " on Wayland" : " on X11"));
        Env.Set("XDG_CURRENT_DESKTOP", C.Desktop);
        Env.Set("WAYLAND_DISPLAY", C.Wayland);
        // _Exit: the leak check at exit has no say in the child's answer.
        EXPECT_EXIT(
            {
                CreateSystemMouseSpeed();
                std::_Exit(GlibModuleMapped() ? 1 : 0);
            },
            testing::ExitedWithCode(C.Loaded ? 1 : 0), "");
    }
}

} // namespace
} // namespace os

// The speed where each desktop keeps it, against the desktop's real settings daemon from Debian: Cinnamon's
// muffin, mate-settings-daemon, XFCE's xfsettingsd with xfconfd, and Plasma's kcminit on X11. Each runs on
// its own Xvfb and a private session bus with the real dconf, in a scratch home that the bus's services see
// too. Xvfb's mouse is given the properties libinput's X driver gives a device, which the daemons look for.
//
// For each desktop: the daemon, then the program; "更新" with 17 leaves 0.7 at the device and in the store;
// with the program closed, a device set back to 0 and disabled and enabled (a re-plug, a resume) gets 0.7
// again from the daemons that apply on enable; the daemon started again (the next login) gives it 0.7; and
// the program started with 0.4 in the store shows 14.

#include "Desktop.h"
#include "MainWindowLayout.h"

#include "support/Polling.h"

// Before Xlib, whose macro None would rename gtest's type of that name.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testsupport::PollFor;

const std::string kProgram = TAVELKO_PROGRAM;
const std::string kMouse = "Xvfb mouse";

struct TDisplayClose {
    void operator()(Display* D) const { XCloseDisplay(D); }
};

// What libinput's X driver gives a pointer and Xvfb's mouse lacks: "libinput Accel Speed" (FLOAT, 32 bits)
// and "libinput Left Handed Enabled" (INTEGER, 8 bits; xfsettingsd takes a device without it for no
// libinput device). Not the XTEST pointer, which cannot be disabled.
void GiveLibinputProperties(const std::string& DisplayName, float Accel) {
    std::unique_ptr<Display, TDisplayClose> D(XOpenDisplay(DisplayName.c_str()));
    ASSERT_TRUE(D) << DisplayName;
    int Count = 0;
    XIDeviceInfo* Info = XIQueryDevice(D.get(), XIAllDevices, &Count);
    int Id = -1;
    for (int I = 0; I < Count; ++I)
        if (kMouse == Info[I].name)
            Id = Info[I].deviceid;
    XIFreeDeviceInfo(Info);
    ASSERT_GE(Id, 0) << "no " << kMouse;
    unsigned char Value[sizeof Accel];
    std::memcpy(Value, &Accel, sizeof Accel);
    XIChangeProperty(D.get(), Id, XInternAtom(D.get(), "libinput Accel Speed", False),
                     XInternAtom(D.get(), "FLOAT", False), 32, PropModeReplace, Value, 1);
    unsigned char RightHanded = 0;
    XIChangeProperty(D.get(), Id, XInternAtom(D.get(), "libinput Left Handed Enabled", False), XA_INTEGER, 8,
                     PropModeReplace, &RightHanded, 1);
    XSync(D.get(), False);
}

class DesktopStoreTest;
struct TStoreCase;
void PrintTo(const TStoreCase& Case, std::ostream* Out);

// A desktop and how its store and daemon are reached.
struct TStoreCase {
    const char* Name;
    const char* Desktop; // XDG_CURRENT_DESKTOP
    // The store's value for libinput's acceleration.
    std::function<double(double)> Units;
    // The store's value as it reads back; NAN when it holds none.
    std::function<double(DesktopStoreTest&)> Kept;
    std::function<void(DesktopStoreTest&, double Value)> Keep;
    // Starts the daemon (a long-running one into Daemon) and returns once it has applied the store.
    std::function<void(DesktopStoreTest&, std::optional<TChild>& Daemon)> StartDaemon;
    bool AppliesOnEnable;
    // One entry per device (XFCE): a device plugged in later gets its own.
    bool PerDevice = false;
};

void PrintTo(const TStoreCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class DesktopStoreTest : public testing::TestWithParam<TStoreCase> {
public:
    DesktopStoreTest() : Desk(false) {
        const fs::path Root = Desk.ConfigHome().parent_path();
        Home = Root / "home";
        for (const fs::path& Folder : {Home, Home / ".local" / "share", Home / ".cache"})
            fs::create_directories(Folder);
        // dconf, xfconfd and kcminit write below the home and its XDG folders; none may reach the real ones.
        // dconf's readers learn of a change through a file in the runtime folder, which the settings service
        // and every reader must share.
        const std::vector<std::pair<std::string, std::string>> Own{
            {"HOME", Home.string()},
            {"XDG_RUNTIME_DIR", (Root / "runtime").string()},
            {"XDG_CONFIG_HOME", Desk.ConfigHome().string()},
            {"XDG_DATA_HOME", (Home / ".local" / "share").string()},
            {"XDG_CACHE_HOME", (Home / ".cache").string()},
            {"XDG_CURRENT_DESKTOP", GetParam().Desktop},
        };
        for (const std::string& Entry : Desk.Environment()) {
            bool Keep = !Entry.starts_with("GSETTINGS_BACKEND=") && !Entry.starts_with("KDE_");
            for (const auto& [Name, Value] : Own)
                Keep = Keep && !Entry.starts_with(Name + "=");
            if (Keep)
                Env.push_back(Entry);
        }
        for (const auto& [Name, Value] : Own) {
            Env.push_back(Name + "=" + Value);
            Exports += Name + "='" + Value + "' ";
        }
        // The services the bus starts (dconf-service, xfconfd) take the bus's activation environment.
        EXPECT_EQ(
            Shell("dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME "
                  "XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP DISPLAY && echo done"),
            "done\n");
        GiveLibinputProperties(Desk.DisplayName(), 0.0F);
    }

    // Runs Command on the desktop, its bus and the scratch home; its standard output.
    std::string Shell(const std::string& Command) const {
        return Desk.Shell("export " + Exports + "; " + Command);
    }
    TChild Start(const std::vector<std::string>& Argv, const std::string& Log) const {
        return TChild(Argv, Env, false, (Screenshots() / Log).string());
    }

    // libinput's acceleration of Xvfb's mouse.
    double DeviceAccel() const {
        const std::string Text =
            Shell("xinput list-props '" + kMouse + "' | sed -n 's/.*libinput Accel Speed ([0-9]*):\\s*//p'");
        return Text.empty() ? NAN : std::stod(Text);
    }
    ::testing::AssertionResult DeviceBecomes(double Accel, std::chrono::milliseconds Timeout = 10s) const {
        if (PollFor(Timeout, [&] { return std::fabs(DeviceAccel() - Accel) < 1e-5; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the device holds " << DeviceAccel() << ", not " << Accel;
    }
    ::testing::AssertionResult StoreHolds(double Value) {
        const double Kept =
            PollFor(5s, [&]() -> double { return std::fabs(GetParam().Kept(*this) - Value) < 1e-5; })
                ? Value
                : GetParam().Kept(*this);
        if (std::fabs(Kept - Value) < 1e-5)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the store holds " << Kept << ", not " << Value;
    }
    bool OnBus(const std::string& Name) const {
        return PollFor(20s, [&] {
            return Shell(
                       "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                       "org.freedesktop.DBus.NameHasOwner string:" +
                       Name + " 2>/dev/null")
                       .find("true") != std::string::npos;
        });
    }

    // The mapped window titled Title, at the top level or, under a window manager (muffin), in its frame.
    std::optional<TWindowId> WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout) {
        return PollFor(Timeout, [&]() -> std::optional<TWindowId> {
            if (const auto Top = Desk.WaitForWindow(Title, 0ms))
                return Top;
            const auto Client = Desk.WaitForClient(Title, 0ms);
            return Client && Desk.IsMapped(*Client) ? Client : std::nullopt;
        });
    }
    // The program's window, started on this desktop.
    TWindowId StartProgram(std::optional<TChild>& App, const std::string& Log) {
        App.emplace(Start({kProgram}, Log));
        const auto Window = WaitForWindow("Tavelko", 20s);
        return Window ? *Window : 0;
    }
    // The speed the running copy read at start or applied last (its bus property).
    std::string ProgramSpeed() const {
        return Shell("gdbus call --session -d org.orvinproject.Tavelko -o /org/orvinproject/Tavelko -m "
                     "org.freedesktop.DBus.Properties.Get org.orvinproject.Tavelko Speed 2>&1");
    }
    std::string Shot(const std::string& Step) const {
        const fs::path File = Screenshots() / (std::string(GetParam().Name) + "-" + Step + ".png");
        Desk.Screenshot(File);
        return File.string();
    }
    static fs::path Screenshots() {
        const fs::path Folder = ScreenshotFolder() / "stores";
        fs::create_directories(Folder);
        return Folder;
    }

    fs::path KdeFile() const { return Desk.ConfigHome() / "kcminputrc"; }

    TDesktop Desk;
    fs::path Home;
    std::vector<std::string> Env;
    std::string Exports;
};

double Number(const std::string& Text) {
    try {
        return Text.empty() ? NAN : std::stod(Text);
    } catch (const std::exception&) {
        return NAN;
    }
}

// Waits for a window manager to own the screen.
bool WindowManagerRuns(const DesktopStoreTest& T) {
    return PollFor(20s, [&] {
        return T.Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
               std::string::npos;
    });
}

const TStoreCase kCases[] = {
    {"Cinnamon", "X-Cinnamon", [](double A) { return A; },
     [](DesktopStoreTest& T) {
         return Number(T.Shell("gsettings get org.cinnamon.desktop.peripherals.mouse speed"));
     },
     [](DesktopStoreTest& T, double V) {
         T.Shell("gsettings set org.cinnamon.desktop.peripherals.mouse speed " + std::to_string(V));
     },
     [](DesktopStoreTest& T, std::optional<TChild>& Daemon) {
         // muffin, the window manager, applies the settings; it needs cinnamon-settings-daemon's schemas.
         Daemon.emplace(T.Start({"muffin", "--replace"}, "muffin.log"));
         ASSERT_TRUE(WindowManagerRuns(T));
     },
     true},
    {"MATE", "MATE", [](double A) { return 1 + 4.5 * (A + 1); },
     [](DesktopStoreTest& T) {
         const double V = Number(T.Shell("gsettings get org.mate.peripherals-mouse motion-acceleration"));
         return V < 0 ? NAN : V;
     },
     [](DesktopStoreTest& T, double V) {
         T.Shell("gsettings set org.mate.peripherals-mouse motion-acceleration " + std::to_string(V));
     },
     [](DesktopStoreTest& T, std::optional<TChild>& Daemon) {
         Daemon.emplace(T.Start({"mate-settings-daemon"}, "mate-settings-daemon.log"));
         ASSERT_TRUE(T.OnBus("org.mate.SettingsDaemon"));
     },
     true},
    {"XFCE", "XFCE", [](double A) { return 5 * (A + 1); },
     [](DesktopStoreTest& T) {
         return Number(T.Shell("xfconf-query -c pointers -p /Xvfb_mouse/Acceleration 2>/dev/null"));
     },
     [](DesktopStoreTest& T, double V) {
         T.Shell("xfconf-query -c pointers -p /Xvfb_mouse/Acceleration -n -t double -s " + std::to_string(V));
     },
     [](DesktopStoreTest& T, std::optional<TChild>& Daemon) {
         Daemon.emplace(T.Start({"xfsettingsd", "--no-daemon", "--disable-wm-check"}, "xfsettingsd.log"));
         ASSERT_TRUE(T.OnBus("org.xfce.SettingsDaemon"));
     },
     false, true},
    {"KDE", "KDE", [](double A) { return A; },
     [](DesktopStoreTest& T) {
         return Number(T.Shell("kreadconfig5 --file '" + T.KdeFile().string() +
                               "' --group Mouse --key XLbInptPointerAcceleration"));
     },
     [](DesktopStoreTest& T, double V) {
         T.Shell("kwriteconfig5 --file '" + T.KdeFile().string() +
                 "' --group Mouse --key XLbInptPointerAcceleration " + std::to_string(V));
     },
     [](DesktopStoreTest& T, std::optional<TChild>&) {
         // At login Plasma runs the mouse module's init from plasma-desktop, which applies kcminputrc.
         TChild Init = T.Start({"kcminit", "kcm_mouse_init"}, "kcminit.log");
         ASSERT_EQ(Init.Wait(30s), 0);
     },
     false},
};

TEST_P(DesktopStoreTest, TheSpeedIsKeptWhereTheDesktopKeepsItAndOutlivesReplugsAndLogins) {
    const TStoreCase& C = GetParam();
    std::optional<TChild> Daemon, App;

    // 1. The daemon, then the program.
    C.StartDaemon(*this, Daemon);
    const TWindowId Window = StartProgram(App, "tavelko-1.log");
    ASSERT_NE(Window, 0U);

    // 2. 17 through the window: the device and the store hold 0.7.
    const auto [RX, RY] = RadioAt(Desk.Geometry(Window), 17);
    Desk.Click(RX, RY);
    const auto [AX, AY] = ApplyButtonAt(Desk.Geometry(Window));
    Desk.Click(AX, AY);
    EXPECT_TRUE(DeviceBecomes(0.7));
    EXPECT_TRUE(StoreHolds(C.Units(0.7)));
    Shot("applied-17");
    if (C.PerDevice) {
        // A pointer plugged in now (xinput makes the X server announce one, libinput's driver would give it
        // the property) gets the speed and an entry of its own.
        Shell("xinput create-master later && xinput set-prop --type=float 'later XTEST pointer' "
              "'libinput Accel Speed' 0");
        EXPECT_TRUE(PollFor(10s, [&] {
            return Shell("xfconf-query -c pointers -p /later_XTEST_pointer/Acceleration 2>&1") ==
                   "8.500000\n";
        })) << Shell("xfconf-query -c pointers -lv 2>&1");
        Shell("xinput remove-master 'later pointer'");
    }
    EXPECT_EQ(WaitForWindow("tavelko", 1s), std::nullopt) << "an error box came: " << Shot("error");

    // 3. Closed; the device back at 0, then disabled and enabled, as a re-plug or a resume does.
    Desk.RequestClose(Window);
    ASSERT_EQ(App->Wait(10s), 0);
    App.reset();
    GiveLibinputProperties(Desk.DisplayName(), 0.0F);
    ASSERT_TRUE(DeviceBecomes(0.0));
    Shell("xinput disable '" + kMouse + "' && sleep 0.5 && xinput enable '" + kMouse + "'");
    if (C.AppliesOnEnable) {
        EXPECT_TRUE(DeviceBecomes(0.7)) << "the daemon applies its store to a device that appears; it "
                                        << (Daemon && Daemon->Running() ? "runs" : "has ended");
    }
    EXPECT_TRUE(StoreHolds(C.Units(0.7)));

    // 4. The device reset and the daemon started again, as at the next login.
    Daemon.reset();
    GiveLibinputProperties(Desk.DisplayName(), 0.0F);
    ASSERT_TRUE(DeviceBecomes(0.0));
    C.StartDaemon(*this, Daemon);
    EXPECT_TRUE(DeviceBecomes(0.7));

    // 5. With 0.4 in the store the program shows 14; the device, which the daemon no longer follows,
    // holds 0.7 (speed 17).
    Daemon.reset();
    C.Keep(*this, C.Units(0.4));
    ASSERT_TRUE(StoreHolds(C.Units(0.4)));
    ASSERT_TRUE(DeviceBecomes(0.7));
    ASSERT_NE(StartProgram(App, "tavelko-5.log"), 0U);
    EXPECT_EQ(PollFor(10s, [&] { return ProgramSpeed().find("<14>") != std::string::npos; }), true)
        << ProgramSpeed();
    Shot("started-with-14");
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopStoreTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TStoreCase>& Info) { return Info.param.Name; });

} // namespace
} // namespace e2e

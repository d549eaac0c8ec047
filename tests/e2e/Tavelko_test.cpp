// The real program on a virtual display with a tray host, driven by synthetic input. The X core pointer
// is the pointer-speed service there; its acceleration is read back with xset.

#include "Desktop.h"
#include "MainWindowLayout.h"

#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TAVELKO_PROGRAM;
const std::string kStatusNotifierHost = STATUS_NOTIFIER_HOST;
const std::string kTitle = "Tavelko";
// The error box bears the application's title, taken from the executable's name.
const std::string kErrorBoxTitle = "tavelko";

// The X core pointer multiplier of each speed 1..20, as xset prints it.
const char* const kAcceleration[] = {"1/32", "1/16", "1/8",  "2/8",  "3/8",  "4/8", "5/8",
                                     "6/8",  "7/8",  "1/1",  "5/4",  "6/4",  "7/4", "8/4",
                                     "9/4",  "10/4", "11/4", "12/4", "13/4", "14/4"};

void WriteFile(const fs::path& Path, const std::string& Text) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// Config.xml as a save writes presets Set1 and Set2 over a file that it read.
std::string Rewritten(int Set1, int Set2) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><Set><Set1 Type=\"9\">" + std::to_string(Set1) +
           "</Set1><Set2 Type=\"9\">" + std::to_string(Set2) + "</Set2></Set></root>\n";
}

class TavelkoTest : public ::testing::Test {
protected:
    explicit TavelkoTest(bool Tray = true) : Desk(Tray) {}

    TWindowId StartWindow(std::optional<TChild>& Child, const std::vector<std::string>& Args = {}) {
        Child.emplace(Desk.Start(kProgram, Args));
        const auto Window = Desk.WaitForWindow(kTitle);
        if (!Window) {
            ADD_FAILURE() << "no window titled " << kTitle;
            return 0;
        }
        return *Window;
    }
    void SelectSpeed(TWindowId Window, int Speed) {
        const auto [X, Y] = RadioAt(Desk.Geometry(Window), Speed);
        Desk.Click(X, Y);
    }
    // Tool buttons by keyboard from a focused radio item: Tab enters the tool bar at "更新".
    void PressToolButton(TWindowId Window, int Position) {
        std::string Keys;
        for (int I = 0; I <= Position; ++I) {
            Keys += "Tab ";
        }
        Desk.Key(Window, Keys + "space");
    }
    // A click on "最小化", the second tool button, wherever the keyboard focus is.
    void Minimise(TWindowId Window) {
        // The focus goes only to a window on screen: once it is there, so is the button.
        Desk.Shell("xdotool windowfocus --sync " + std::to_string(Window));
        const TRect R = Desk.Geometry(Window);
        Desk.Click(R.X + 80, R.Y + 15);
    }
    // Whether the radio item of Speed shows as selected: its centre dot is dark.
    bool LooksSelected(TWindowId Window, int Speed) {
        const auto [X, Y] = RadioAt(Desk.Geometry(Window), Speed);
        const std::string Pixel = Desk.Shell("import -window root -crop 1x1+" + std::to_string(X) + "+" +
                                             std::to_string(Y) + " -depth 8 txt:- | tail -1");
        const auto Hash = Pixel.find('#');
        return Hash != std::string::npos && std::stoi(Pixel.substr(Hash + 1, 2), nullptr, 16) < 0x80;
    }
    std::string Shot(const std::string& Name) {
        const fs::path File = ScreenshotFolder() / (Name + ".png");
        Desk.Screenshot(File);
        return File.string();
    }
    std::string Crop(TWindowId Window, int X, int Y, int W, int H) {
        const TRect R = Desk.Geometry(Window);
        return Desk.Shell("import -window root -crop " + std::to_string(W) + "x" + std::to_string(H) + "+" +
                          std::to_string(R.X + X) + "+" + std::to_string(R.Y + Y) +
                          " -depth 8 txt:- | md5sum");
    }

    // Waits for the pointer speed to become the one of Speed, as the X server reports it.
    ::testing::AssertionResult SpeedBecomes(int Speed, std::chrono::milliseconds Timeout = 5s) {
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        std::string Now;
        while ((Now = Desk.PointerAcceleration()) != kAcceleration[Speed - 1]) {
            if (std::chrono::steady_clock::now() >= Deadline) {
                return ::testing::AssertionFailure()
                       << "the acceleration is " << Now << ", not " << kAcceleration[Speed - 1];
            }
            std::this_thread::sleep_for(20ms);
        }
        return ::testing::AssertionSuccess();
    }
    // Whether the tool bar comes to look otherwise than Before within a few seconds: a preset button has
    // taken its new caption, so the handler that set it has run.
    bool CaptionsChange(TWindowId Window, const std::string& Before) {
        const auto Deadline = std::chrono::steady_clock::now() + 5s;
        while (Crop(Window, 0, 0, 526, 29) == Before) {
            if (std::chrono::steady_clock::now() >= Deadline) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    // Two clicks a person makes one after the other, not a double click: longer apart than the interval.
    static void PauseBetweenClicks() { std::this_thread::sleep_for(700ms); }
    void WritePresets(int Set1, int Set2) {
        WriteFile(Desk.ConfigFile(),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1 Type=\"9\">" +
                      std::to_string(Set1) + "</Set1><Set2 Type=\"9\">" + std::to_string(Set2) +
                      "</Set2></Set></root>");
    }

    TDesktop Desk;
};

TEST_F(TavelkoTest, TheWindowOpensCentredWithTheSystemSpeedSelected) {
    Desk.Shell("xset m 7/4 1");
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    const TRect R = Desk.Geometry(Window);
    EXPECT_EQ(R.Width, 526);
    EXPECT_EQ(R.Height, 426);
    EXPECT_EQ(R.X, (Desk.Width() - 526) / 2);
    EXPECT_EQ(R.Y, (Desk.Height() - 426) / 2);
    EXPECT_TRUE(LooksSelected(Window, 13));
    EXPECT_FALSE(LooksSelected(Window, 14));
    EXPECT_FALSE(Desk.WaitForTrayIcon("tavelko", 300ms)) << "the tray icon is hidden without /T";
    std::printf("screenshot: %s\n", Shot("window").c_str());
    EXPECT_EQ(Desk.PointerAcceleration(), "7/4") << "opening the window applies nothing";
}

TEST_F(TavelkoTest, TheWindowScalesWithTheDisplay) {
    Desk.Shell("echo 'Xft.dpi: 144' | xrdb -merge");
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    const TRect R = Desk.Geometry(Window);
    EXPECT_EQ(R.Width, 789);
    EXPECT_EQ(R.Height, 639);
    EXPECT_NEAR(R.X, (Desk.Width() - 789) / 2, 1);
    std::printf("screenshot: %s\n", Shot("window-144dpi").c_str());
}

TEST_F(TavelkoTest, ApplyChangesThePointerSpeedByMouseAndKeyboard) {
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    SelectSpeed(Window, 20);
    const auto [X, Y] = ApplyButtonAt(Desk.Geometry(Window));
    Desk.Click(X, Y);
    EXPECT_EQ(Desk.PointerAcceleration(), kAcceleration[19]);

    SelectSpeed(Window, 2);
    Desk.Key(Window, "Up"); // arrows move within the group
    PressToolButton(Window, 0);
    EXPECT_EQ(Desk.PointerAcceleration(), kAcceleration[0]);
    EXPECT_TRUE(App->Running());
}

// A mouse plugged in while the program runs: `xinput create-master` makes the X server announce new devices
// as hot-plugging does; libinput's driver would give the pointer its properties, here xinput does.
TEST_F(TavelkoTest, APointerPluggedInAfterAnApplyGetsTheSpeed) {
    const auto PlugIn = [this](const std::string& Name) {
        Desk.Shell("xinput create-master " + Name + " && xinput set-prop --type=float '" + Name +
                   " XTEST pointer' 'libinput Accel Speed' 0.5");
    };
    const auto Accel = [this](const std::string& Name) {
        return Desk.Shell("xinput list-props '" + Name +
                          " XTEST pointer' | sed -n 's/.*libinput Accel Speed ([0-9]*):\\s*//p'");
    };
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    PlugIn("early");
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Accel("early"), "0.500000\n") << "nothing applied in this run yet";

    SelectSpeed(Window, 5);
    const auto [X, Y] = ApplyButtonAt(Desk.Geometry(Window));
    Desk.Click(X, Y);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Accel("early"), "-0.555556\n") << "speed 5 is (5-10)/9, on every libinput pointer";
    PlugIn("later");
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    while (Accel("later") != "-0.555556\n" && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(Accel("later"), "-0.555556\n");
    Desk.Shell("xinput remove-master 'early pointer'; xinput remove-master 'later pointer'");
    EXPECT_TRUE(App->Running());
}

TEST_F(TavelkoTest, PresetButtonsChangeTheirCaptionsAndTheCloseWritesTheFile) {
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    ASSERT_TRUE(fs::exists(Desk.ConfigFile())) << "the store makes the file at start";
    const std::string Before = Crop(Window, 0, 0, 526, 29);
    SelectSpeed(Window, 5);
    PressToolButton(Window, 2); // 設定１
    EXPECT_NE(Crop(Window, 0, 0, 526, 29), Before);
    SelectSpeed(Window, 17);
    PressToolButton(Window, 3); // 設定２
    std::printf("screenshot: %s\n", Shot("presets").c_str());

    Desk.RequestClose(Window); // what the close box and Alt+F4 send
    EXPECT_EQ(App->Wait(10s), 0);
    // Each preset button saved at once; the later saves read what the first one wrote, without its
    // indentation.
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()), Rewritten(5, 17));

    // The next start shows the stored presets; "終了" closes and writes them again.
    const TWindowId Again = StartWindow(App);
    ASSERT_NE(Again, 0U);
    SelectSpeed(Again, 1);
    PressToolButton(Again, 4); // 終了
    EXPECT_EQ(App->Wait(10s), 0);
    EXPECT_NE(testsupport::FileBytes(Desk.ConfigFile()).find("<Set2 Type=\"9\">17</Set2>"),
              std::string::npos);
}

TEST_F(TavelkoTest, AnyFirstArgumentButExactlySlashTShowsTheWindow) {
    const std::vector<std::string> Cases[] = {{"/t"}, {"-T"}, {"/Tray"}, {"/T "}, {"x", "/T"}};
    for (const auto& Args : Cases) {
        SCOPED_TRACE(Args.front() + (Args.size() > 1 ? " " + Args[1] : ""));
        std::optional<TChild> App;
        const TWindowId Window = StartWindow(App, Args);
        ASSERT_NE(Window, 0U);
        EXPECT_FALSE(Desk.WaitForTrayIcon("tavelko", 200ms));
        Desk.RequestClose(Window);
        EXPECT_EQ(App->Wait(10s), 0);
    }
}

TEST_F(TavelkoTest, WithoutADataFolderTheProgramEndsSilently) {
    WriteFile(Desk.ConfigHome() / "Orvin Project", "a file where the folder belongs");
    TChild App = Desk.Start(kProgram);
    EXPECT_EQ(App.Wait(10s), 0);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));
    EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle, 0ms));
}

TEST_F(TavelkoTest, ASecondStartEndsAtOnceAndLeavesTheFirstAlone) {
    std::optional<TChild> First;
    const TWindowId Window = StartWindow(First);
    ASSERT_NE(Window, 0U);
    fs::remove_all(Desk.ConfigHome() / "Orvin Project");
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{}, std::vector<std::string>{"/T"}}) {
        TChild Second = Desk.Start(kProgram, Args);
        EXPECT_EQ(Second.Wait(10s), 0);
    }
    EXPECT_TRUE(fs::is_directory(Desk.ConfigFile().parent_path()))
        << "a second start prepares the data folder before it gives way";
    EXPECT_TRUE(First->Running());
    EXPECT_TRUE(Desk.IsMapped(Window));
    EXPECT_FALSE(Desk.WaitForTrayIcon("tavelko", 300ms));

    // Once the first copy has ended the next one runs normally.
    Desk.RequestClose(Window);
    EXPECT_EQ(First->Wait(10s), 0);
    EXPECT_NE(StartWindow(First), 0U);
}

TEST_F(TavelkoTest, SlashTStartsInTheTrayWhereClicksCycleAndShowTheWindow) {
    WriteFile(Desk.ConfigFile(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1 Type=\"9\">3</Set1>"
              "<Set2 Type=\"9\">35</Set2></Set></root>");
    Desk.Shell("xset m 7/4 1");
    TChild App = Desk.Start(kProgram, {"/T"});
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 500ms));
    const TRect R = Desk.Geometry(*Icon);
    const int X = R.X + R.Width / 2, Y = R.Y + R.Height / 2;
    Desk.Shell("xdotool mousemove 640 512"); // off the icon, so the picture shows it
    std::printf("screenshot: %s\n", Shot("tray-start").c_str());

    Desk.Click(X, Y, 1, 2);
    EXPECT_EQ(Desk.PointerAcceleration(), kAcceleration[2]) << "preset 1";
    Desk.Click(X, Y, 1, 2);
    EXPECT_EQ(Desk.PointerAcceleration(), kAcceleration[19]) << "preset 2, 35 applied as 20";
    Desk.Click(X, Y, 1, 2);
    EXPECT_EQ(Desk.PointerAcceleration(), kAcceleration[12]) << "back to the speed read at start";
    Desk.Shell("xdotool mousemove 640 512");
    std::printf("screenshot: %s\n", Shot("tray-cycled").c_str());

    Desk.Click(X, Y, 1);
    Desk.Click(X, Y, 2);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 500ms)) << "left and middle presses do nothing";
    Desk.Click(X, Y, 2, 2);
    EXPECT_EQ(Desk.PointerAcceleration(), kAcceleration[2]) << "a middle double click cycles too";
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));

    // A right double click shows the window on its first press and cycles on the second.
    Desk.Click(X, Y, 3, 2);
    const auto Window = Desk.WaitForWindow(kTitle);
    ASSERT_TRUE(Window) << "a right press shows the window";
    EXPECT_EQ(Desk.PointerAcceleration(), kAcceleration[19]);
    EXPECT_TRUE(App.Running());
}

TEST_F(TavelkoTest, MinimiseHidesTheWindowToTheTray) {
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    SelectSpeed(Window, 8);
    PressToolButton(Window, 1); // 最小化
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle));
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon);
    const TRect R = Desk.Geometry(*Icon);
    Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 3);
    EXPECT_TRUE(Desk.WaitForWindow(kTitle));
}

TEST_F(TavelkoTest, AMalformedFileShowsTheErrorBoxAtStartAndAtTheClose) {
    WriteFile(Desk.ConfigFile(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set>");
    TChild App = Desk.Start(kProgram);
    auto Box = Desk.WaitForWindow(kErrorBoxTitle);
    ASSERT_TRUE(Box) << "the error box shows while the window is created";
    std::printf("screenshot: %s\n", Shot("error-box").c_str());
    Desk.Key(*Box, "Return");
    const auto Window = Desk.WaitForWindow(kTitle);
    ASSERT_TRUE(Window) << "the window still opens";
    std::printf("screenshot: %s\n", Shot("error-window").c_str());

    Desk.RequestClose(*Window);
    Box = Desk.WaitForWindow(kErrorBoxTitle);
    ASSERT_TRUE(Box) << "the close fails the same way";
    Desk.Key(*Box, "Return");
    EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
    EXPECT_TRUE(App.Running());
    EXPECT_TRUE(Desk.IsMapped(*Window));
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set>");
}

// A Wayland session under a compositor that offers no way to set the speed (Hyprland here). The program
// draws through XWayland, which the Xvfb display stands for; the desktop's private session bus has no KWin.
TEST_F(TavelkoTest, AnUnknownWaylandSessionSaysTheSpeedCannotBeChangedAndCarriesOn) {
    std::vector<std::string> Session = Desk.Environment(); // QT_QPA_PLATFORM=xcb keeps it on the X display
    Session.push_back("WAYLAND_DISPLAY=wayland-1");
    Session.push_back("XDG_CURRENT_DESKTOP=Hyprland");
    Desk.Shell("xset m 7/4 1");

    TChild App({kProgram}, Session);
    const auto Window = Desk.WaitForWindow(kTitle);
    ASSERT_TRUE(Window);
    EXPECT_TRUE(LooksSelected(*Window, 10)) << "no speed to read: the fallback";
    SelectSpeed(*Window, 5);
    PressToolButton(*Window, 2); // 設定１
    const auto [X, Y] = ApplyButtonAt(Desk.Geometry(*Window));
    Desk.Click(X, Y);
    auto Box = Desk.WaitForWindow(kErrorBoxTitle);
    ASSERT_TRUE(Box) << "applying says the speed cannot be changed";
    std::printf("screenshot: %s\n", Shot("unknown-wayland-error").c_str());
    EXPECT_EQ(Desk.PointerAcceleration(), "7/4") << "XWayland's pointer, which moves nothing, is left alone";
    Desk.Key(*Box, "Return");
    EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
    EXPECT_TRUE(App.Running());

    // The tray's cycle meets the same answer.
    SelectSpeed(*Window, 5);     // the keys start from the radio group
    PressToolButton(*Window, 1); // 最小化
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon);
    const TRect R = Desk.Geometry(*Icon);
    Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 1, 2);
    Box = Desk.WaitForWindow(kErrorBoxTitle);
    ASSERT_TRUE(Box) << "a double click on the icon says so too";
    std::printf("screenshot: %s\n", Shot("unknown-wayland-tray-error").c_str());
    Desk.Key(*Box, "Return");
    EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
    EXPECT_TRUE(App.Running());

    Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 3);
    ASSERT_TRUE(Desk.WaitForWindow(kTitle));
    Desk.RequestClose(*Window);
    EXPECT_EQ(App.Wait(10s), 0);
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()), Rewritten(5, 10));
}

// ---- presets saved when set: ends that never run the close query

// The X server goes first, as the compositor does at a Wayland logout: the program ends with its display
// connection and runs no close query. The session's SIGTERM comes after.
TEST_F(TavelkoTest, APresetSetBeforeTheDisplayGoesIsKept) {
    WritePresets(3, 35);
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    const std::string Before = Crop(Window, 0, 0, 526, 29);
    SelectSpeed(Window, 5);
    PressToolButton(Window, 2); // 設定１
    ASSERT_TRUE(CaptionsChange(Window, Before));
    Desk.EndDisplay();
    const auto Ended = App->Wait(5s);
    EXPECT_TRUE(Ended) << "the program ends with its display";
    App->Signal(SIGTERM);
    EXPECT_TRUE(App->Wait(10s));
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()), Rewritten(5, 35));
}

// A kill runs no close query either, nor does a crash or a power cut.
TEST_F(TavelkoTest, APresetSetBeforeAKillIsKept) {
    WritePresets(3, 35);
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    const std::string Before = Crop(Window, 0, 0, 526, 29);
    SelectSpeed(Window, 17);
    PressToolButton(Window, 3); // 設定２
    ASSERT_TRUE(CaptionsChange(Window, Before));
    std::printf("screenshot: %s\n", Shot("preset-before-kill").c_str());
    App->Signal(SIGKILL);
    EXPECT_EQ(App->Wait(10s), 128 + SIGKILL);
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()), Rewritten(3, 17));
}

// ---- a slow desktop service

// A Plasma Wayland session whose KWin (the stand-in on the desktop's bus) answers the read at start but
// takes 10 s over every write, a sway session whose compositor (the stand-in on a socket) sends each
// answer one byte every 100 ms, and a Hyprland whose socket never answers. The program draws through XWayland, which the Xvfb display stands for.
// "更新" must give the error box after about 2 s and leave the program working; a session end that comes
// while the apply waits still saves the presets.
TEST_F(TavelkoTest, ASlowDesktopServiceGivesTheErrorBoxWithinTheBoundAndTheProgramCarriesOn) {
    const fs::path SwaySocket = Desk.ConfigHome().parent_path() / "sway-ipc.sock";
    struct TCase {
        const char* Name;
        std::vector<std::string> Session;
        int ReadAtStart;
    } Cases[] = {
        {"KWin", {"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=KDE"}, 15},
        // Its read at start runs out too: no value, shown as 10.
        {"sway",
         {"WAYLAND_DISPLAY=wayland-1", "XDG_CURRENT_DESKTOP=sway", "SWAYSOCK=" + SwaySocket.string()},
         10},
        // A Hyprland that takes the connection and never answers: the read at start runs out too.
        {"Hyprland",
         {"WAYLAND_DISPLAY=wayland-1", "XDG_CURRENT_DESKTOP=Hyprland", "HYPRLAND_INSTANCE_SIGNATURE=slow"},
         10},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::error_code Ignored;
        fs::remove(Desk.ConfigFile(), Ignored);
        std::vector<std::string> Session = Desk.Environment();
        Session.insert(Session.end(), C.Session.begin(), C.Session.end());
        std::string Bus;
        for (const std::string& Variable : Session) {
            if (Variable.starts_with("DBUS_SESSION_BUS_ADDRESS=")) {
                Bus = Variable.substr(Variable.find('=') + 1);
            }
        }
        std::optional<TChild> Service;
        if (std::string(C.Name) == "KWin") {
            Service.emplace(std::vector<std::string>{KWIN_STANDIN, Bus, "--own", "org.kde.KWin", "--device",
                                                     "event4,1,1,0.5", "--delay-writes", "10000"},
                            Session, true);
            Desk.Shell("gdbus wait --session --timeout 10 org.kde.KWin");
        } else if (std::string(C.Name) == "Hyprland") {
            // In the desktop's XDG_RUNTIME_DIR, where Hyprland 0.40 and later put it.
            const fs::path Socket = Desk.ConfigHome().parent_path() / "runtime/hypr/slow/.socket.sock";
            fs::create_directories(Socket.parent_path());
            Service.emplace(
                std::vector<std::string>{HYPRLAND_STANDIN, Socket.string(),
                                         (Desk.ConfigHome().parent_path() / "hyprland.log").string(),
                                         "--mute"},
                Session, true);
            Desk.Shell("for i in $(seq 100); do [ -S '" + Socket.string() + "' ] && break; sleep 0.1; done");
        } else {
            Service.emplace(std::vector<std::string>{SWAY_STANDIN, SwaySocket.string(),
                                                     (Desk.ConfigHome().parent_path() / "sway.log").string(),
                                                     "--trickle", "100"},
                            Session, true);
            Desk.Shell("for i in $(seq 100); do [ -S '" + SwaySocket.string() +
                       "' ] && break; sleep 0.1; done");
        }

        TChild App({kProgram}, Session);
        const auto Window = Desk.WaitForWindow(kTitle);
        ASSERT_TRUE(Window);
        EXPECT_TRUE(LooksSelected(*Window, C.ReadAtStart));
        SelectSpeed(*Window, 5);
        const auto [X, Y] = ApplyButtonAt(Desk.Geometry(*Window));
        const auto Pressed = std::chrono::steady_clock::now();
        Desk.Click(X, Y);
        const auto Box = Desk.WaitForWindow(kErrorBoxTitle);
        const auto Took = std::chrono::steady_clock::now() - Pressed;
        ASSERT_TRUE(Box) << "the apply that ran out says so";
        EXPECT_LT(Took, 4s) << "the service holds the apply 10 s or more; the bound is 2 s";
        EXPECT_GT(Took, 1500ms) << "the box came before the bound: the service did not hold the apply";
        std::printf("screenshot: %s\n", Shot(std::string("slow-") + C.Name + "-error").c_str());
        Desk.Key(*Box, "Return");
        EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
        EXPECT_TRUE(App.Running());

        // The window goes on: "設定１" stores the speed; then a session end arrives while "更新" waits.
        PressToolButton(*Window, 2);
        Desk.Click(X, Y);
        std::this_thread::sleep_for(500ms);
        App.Signal(SIGTERM);
        EXPECT_EQ(App.Wait(10s), 0);
        EXPECT_NE(testsupport::FileBytes(Desk.ConfigFile()).find("<Set1 Type=\"9\">5</Set1>"),
                  std::string::npos)
            << testsupport::FileBytes(Desk.ConfigFile());
    }
}

// ---- the session's end

TEST_F(TavelkoTest, TheSessionsSignalsRunTheCloseQueryAndEndWithCodeZero) {
    for (const int Signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(Signal));
        std::error_code Ignored;
        fs::remove(Desk.ConfigFile(), Ignored);
        std::optional<TChild> App;
        const TWindowId Window = StartWindow(App);
        ASSERT_NE(Window, 0U);
        const std::string Before = Crop(Window, 0, 0, 526, 29);
        SelectSpeed(Window, 5);
        PressToolButton(Window, 2); // 設定１
        ASSERT_TRUE(CaptionsChange(Window, Before));
        // The preset was saved when set: without the file, only the close query can write it again.
        fs::remove(Desk.ConfigFile());
        App->Signal(Signal);
        EXPECT_EQ(App->Wait(10s), 0);
        EXPECT_NE(testsupport::FileBytes(Desk.ConfigFile()).find("<Set1 Type=\"9\">5</Set1>"),
                  std::string::npos);
    }
}

TEST_F(TavelkoTest, AFailingCloseQueryAtTheSessionEndSaysWhyOnStandardErrorWithoutABox) {
    WriteFile(Desk.ConfigFile(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set>");
    const fs::path Errors = Desk.ConfigHome() / "stderr.txt";
    TChild App = Desk.Start(kProgram, {}, Errors.string());
    const auto Box = Desk.WaitForWindow(kErrorBoxTitle);
    ASSERT_TRUE(Box) << "the start shows its error as before";
    Desk.Key(*Box, "Return");
    ASSERT_TRUE(Desk.WaitForWindow(kTitle));
    const std::string AtStart = testsupport::FileBytes(Errors);

    App.Signal(SIGTERM);
    EXPECT_EQ(App.Wait(10s), 0);
    EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle, 0ms));
    const std::string Said = testsupport::FileBytes(Errors).substr(AtStart.size());
    EXPECT_TRUE(Said.starts_with("tavelko: ")) << Said;
    EXPECT_GT(Said.size(), 12U) << "the message follows the name";
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set>");

    // The session may end while the box of the start is still open: the program ends all the same.
    TChild Again = Desk.Start(kProgram, {}, Errors.string());
    ASSERT_TRUE(Desk.WaitForWindow(kErrorBoxTitle));
    Again.Signal(SIGTERM);
    EXPECT_EQ(Again.Wait(10s), 0);
    EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle, 0ms));
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));
}

// The X session manager (XSMP), as X11 desktops end a session: xsm from Debian starts the program from its
// startup file. A checkpoint asks for the data and the program goes on; a shutdown asks, then ends it.
class SessionManagerTest : public TavelkoTest {
protected:
    // Fills in the session name in xsm's dialog titled Title and presses its first button.
    ::testing::AssertionResult Confirm(const std::string& Title, const std::string& Shot) {
        const auto Dialog = Desk.WaitForWindow(Title);
        if (!Dialog) {
            return ::testing::AssertionFailure() << "no dialog " << Title;
        }
        const TRect D = Desk.Geometry(*Dialog);
        Desk.Shell("xdotool windowfocus --sync " + std::to_string(*Dialog) + " mousemove " +
                   std::to_string(D.X + 173) + " " + std::to_string(D.Y + 17) + " type " + Title);
        std::printf("screenshot: %s\n", this->Shot(Shot).c_str());
        Desk.Click(D.X + 48, D.Y + 136);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(SessionManagerTest, ACheckpointSavesAndTheLogoutEndsTheProgramWithoutABox) {
    struct TCase {
        const char* Name;
        bool Malformed;
    };
    for (const TCase& C : {TCase{"presets changed", false}, TCase{"a malformed Config.xml", true}}) {
        SCOPED_TRACE(C.Name);
        const std::string Suffix = C.Malformed ? "-malformed" : "";
        const fs::path Home = Desk.ConfigHome() / ("home" + Suffix);
        const fs::path ExitFile = Home / "exit", Errors = Home / "stderr.txt";
        WriteFile(Home / "start.sh", "#!/bin/sh\n'" + kProgram + "' 2>'" + Errors.string() + "'\necho $? >'" +
                                         ExitFile.string() + "'\n");
        fs::permissions(Home / "start.sh", fs::perms::owner_all);
        WriteFile(Home / ".xsmstartup", (Home / "start.sh").string() + "\n");
        const std::string Malformed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set>";
        if (C.Malformed) {
            WriteFile(Desk.ConfigFile(), Malformed);
        } else {
            std::error_code Ignored;
            fs::remove(Desk.ConfigFile(), Ignored);
        }
        TChild SessionManager({"env", "HOME=" + Home.string(), "xsm"}, Desk.Environment(), true);
        if (C.Malformed) {
            const auto Box = Desk.WaitForWindow(kErrorBoxTitle);
            ASSERT_TRUE(Box);
            Desk.Key(*Box, "Return");
        }
        const auto Window = Desk.WaitForWindow(kTitle);
        ASSERT_TRUE(Window) << "xsm starts the program";
        const auto Xsm = Desk.WaitForWindow("xsm: Default");
        ASSERT_TRUE(Xsm);
        const TRect M = Desk.Geometry(*Xsm);
        // A preset button saves at once: the file is taken away after that save, so that what the session
        // manager's requests write shows. Over a malformed file the save shows its box, which is closed.
        const auto SetPreset = [&](int Speed, int Button, const std::string& Element) {
            SelectSpeed(*Window, Speed);
            PressToolButton(*Window, Button);
            if (C.Malformed) {
                const auto Box = Desk.WaitForWindow(kErrorBoxTitle);
                ASSERT_TRUE(Box) << "the save of the preset fails";
                Desk.Key(*Box, "Return");
                ASSERT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
                return;
            }
            const auto Until = std::chrono::steady_clock::now() + 5s;
            while (testsupport::FileBytes(Desk.ConfigFile()).find(Element) == std::string::npos &&
                   std::chrono::steady_clock::now() < Until) {
                std::this_thread::sleep_for(50ms);
            }
            ASSERT_NE(testsupport::FileBytes(Desk.ConfigFile()).find(Element), std::string::npos);
            fs::remove(Desk.ConfigFile());
        };
        SetPreset(5, 2, "<Set1 Type=\"9\">5</Set1>"); // 設定１
        if (HasFatalFailure()) {
            return;
        }

        // "Checkpoint", the first button of xsm's window.
        const std::string Before = testsupport::FileBytes(Errors);
        Desk.Click(M.X + 45, M.Y + 49);
        ASSERT_TRUE(Confirm("Checkpoint", "xsm-checkpoint" + Suffix));
        const auto Saved = [&] {
            return C.Malformed
                       ? testsupport::FileBytes(Errors).size() > Before.size()
                       : testsupport::FileBytes(Desk.ConfigFile()).find("<Set1 Type=\"9\">5</Set1>") !=
                             std::string::npos;
        };
        const auto Deadline = std::chrono::steady_clock::now() + 20s;
        while (!Saved() && std::chrono::steady_clock::now() < Deadline) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(Saved()) << "the checkpoint runs the close query";
        EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle, 0ms));
        EXPECT_TRUE(Desk.IsMapped(*Window)) << "and the program goes on";
        EXPECT_FALSE(fs::exists(ExitFile));

        SetPreset(17, 3, "<Set2 Type=\"9\">17</Set2>"); // 設定２
        if (HasFatalFailure()) {
            return;
        }
        // "Shutdown" is a menu button: press, move to "With Checkpoint", release.
        Desk.Shell("xdotool mousemove " + std::to_string(M.X + 143) + " " + std::to_string(M.Y + 49) +
                   " mousedown 1 sleep 0.5 mousemove " + std::to_string(M.X + 160) + " " +
                   std::to_string(M.Y + 77) + " sleep 0.2 mouseup 1");
        ASSERT_TRUE(Confirm("Shutdown", "xsm-shutdown" + Suffix));
        while (!fs::exists(ExitFile) && std::chrono::steady_clock::now() < Deadline + 20s) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(testsupport::FileBytes(ExitFile), "0\n") << "the program ends with code 0";
        EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle, 0ms)) << "no box holds the logout up";
        if (C.Malformed) {
            EXPECT_NE(testsupport::FileBytes(Errors).find("tavelko: "), std::string::npos)
                << "the reason is on standard error";
            EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()), Malformed);
        } else {
            EXPECT_NE(testsupport::FileBytes(Desk.ConfigFile()).find("<Set2 Type=\"9\">17</Set2>"),
                      std::string::npos);
        }
        EXPECT_EQ(SessionManager.Wait(10s), 0) << "xsm ends with the session";
    }
}

// ---- a tray on the session bus

class StatusNotifierTest : public TavelkoTest {
protected:
    // Watcher: the stand-in's options.
    explicit StatusNotifierTest(const std::vector<std::string>& Watcher = {}) : TavelkoTest(false) {
        Desk.StartStatusNotifierHost(kStatusNotifierHost, true, Watcher);
    }

    // The bus name of the program's item, once it has registered.
    std::string WaitForItem() {
        const auto Deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < Deadline) {
            const auto Items = Desk.StatusNotifierItems();
            if (!Items.empty()) {
                return Items.front().substr(0, Items.front().find('/'));
            }
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }
    std::string CallItem(const std::string& Item, const std::string& Method,
                         const std::string& Args = "0 0") {
        return Desk.Shell("gdbus call --session --dest " + Item +
                          " --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem." + Method +
                          " " + Args + " 2>&1");
    }
    std::string ItemProperty(const std::string& Item, const std::string& Name) {
        return Desk.Shell("gdbus call --session --dest " + Item +
                          " --object-path /StatusNotifierItem --method org.freedesktop.DBus.Properties.Get "
                          "org.kde.StatusNotifierItem " +
                          Name + " 2>&1");
    }
};

TEST_F(StatusNotifierTest, ActivationsCycleTheSlotsAndTheContextRequestOrTheMenuShowsTheWindow) {
    WritePresets(3, 35);
    Desk.Shell("xset m 7/4 1");
    TChild App = Desk.Start(kProgram, {"/T"});
    const std::string Item = WaitForItem();
    ASSERT_FALSE(Item.empty()) << "the item registers with the watcher";
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 300ms));
    EXPECT_NE(ItemProperty(Item, "Title").find("'Tavelko'"), std::string::npos);
    EXPECT_NE(ItemProperty(Item, "ToolTip").find("'Tavelko - 13'"), std::string::npos);

    const std::string MainIcon = ItemProperty(Item, "IconPixmap");
    EXPECT_GT(MainIcon.size(), 1000U) << "pictures in several sizes";
    CallItem(Item, "Activate");
    EXPECT_TRUE(SpeedBecomes(3)) << "preset 1";
    const std::string Slot1Icon = ItemProperty(Item, "IconPixmap");
    EXPECT_NE(Slot1Icon, MainIcon) << "the picture of slot 1";
    PauseBetweenClicks();
    CallItem(Item, "Activate");
    EXPECT_TRUE(SpeedBecomes(20)) << "preset 2, 35 applied as 20";
    EXPECT_NE(ItemProperty(Item, "IconPixmap"), Slot1Icon) << "the picture of slot 2";
    EXPECT_NE(ItemProperty(Item, "ToolTip").find("'Tavelko - 35'"), std::string::npos)
        << ItemProperty(Item, "ToolTip");
    PauseBetweenClicks();
    CallItem(Item, "SecondaryActivate");
    EXPECT_TRUE(SpeedBecomes(13)) << "a middle click cycles back to the speed read at start";
    PauseBetweenClicks();
    // A double click arrives as two activations at once; they move one slot.
    Desk.Shell("for i in 1 2; do gdbus call --session --dest " + Item +
               " --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 0 0; done");
    EXPECT_TRUE(SpeedBecomes(3));
    PauseBetweenClicks();
    EXPECT_TRUE(SpeedBecomes(3, 0ms)) << "and no more";
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));

    CallItem(Item, "ContextMenu");
    const auto Window = Desk.WaitForWindow(kTitle);
    ASSERT_TRUE(Window) << "the context request shows the window";
    EXPECT_TRUE(App.Running());

    // Hosts that open the item's menu on a right click find one item, "表示", which shows the window too.
    const std::string Menu = " --object-path /MenuBar --method com.canonical.dbusmenu.";
    const std::string Layout =
        Desk.Shell("gdbus call --session --dest " + Item + Menu + "GetLayout 0 1 '[]' 2>&1");
    EXPECT_NE(Layout.find("'label': <'表示'>"), std::string::npos) << Layout;
    Minimise(*Window);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle));
    Desk.Shell("gdbus call --session --dest " + Item + Menu + "Event 1 clicked '<0>' 0");
    EXPECT_TRUE(Desk.WaitForWindow(kTitle)) << "a click on 表示";
    Minimise(*Window);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle));
    Desk.Shell("gdbus call --session --dest " + Item + Menu + "AboutToShow 0");
    EXPECT_TRUE(Desk.WaitForWindow(kTitle)) << "the menu opening, as XFCE's right click does";
}

TEST_F(StatusNotifierTest, TheMenusItemIsInTheSessionsLanguage) {
    TChild App(std::vector<std::string>{kProgram, "/T"}, Desk.Environment("en_US.UTF-8"));
    const std::string Item = WaitForItem();
    ASSERT_FALSE(Item.empty());
    const std::string Layout =
        Desk.Shell("gdbus call --session --dest " + Item +
                   " --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout 0 1 "
                   "'[]' 2>&1");
    EXPECT_NE(Layout.find("'label': <'Show'>"), std::string::npos) << Layout;
    EXPECT_NE(ItemProperty(Item, "Title").find("'Tavelko'"), std::string::npos) << "the name stays";
    EXPECT_NE(ItemProperty(Item, "ToolTip").find("'Tavelko - "), std::string::npos) << "and so does the tip";
}

TEST_F(StatusNotifierTest, TheMenuAnswersEveryCallAndTakesClicksInAGroup) {
    const fs::path Errors = Desk.ConfigHome() / "errors.txt";
    fs::create_directories(Errors.parent_path());
    TChild App = Desk.Start(kProgram, {"/T"}, Errors.string());
    const std::string Item = WaitForItem();
    ASSERT_FALSE(Item.empty());
    // dbus-send waits 100 ms for the answer and says NoReply when none comes.
    const auto Ask = [&](const std::string& Id, const std::string& Name) {
        return Desk.Shell("dbus-send --session --print-reply --reply-timeout=100 --dest=" + Item +
                          " /MenuBar com.canonical.dbusmenu.GetProperty int32:" + Id + " string:" + Name +
                          " 2>&1");
    };
    const struct {
        const char* Id;
        const char* Name;
        const char* Answer;
    } Cases[] = {{"1", "label", "表示"},
                 {"1", "no-such-property", "com.canonical.dbusmenu.UnknownProperty"},
                 {"0", "label", "com.canonical.dbusmenu.UnknownProperty"},
                 {"7", "label", "com.canonical.dbusmenu.UnknownId"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Id) + " " + C.Name);
        const std::string Reply = Ask(C.Id, C.Name);
        EXPECT_NE(Reply.find(C.Answer), std::string::npos) << Reply;
    }

    // Hosts built on libdbusmenu send the click on "表示" as a group of events.
    const std::string Menu =
        "gdbus call --session --dest " + Item + " --object-path /MenuBar --method com.canonical.dbusmenu.";
    EXPECT_NE(Desk.Shell(Menu + "EventGroup \"[(7, 'clicked', <0>, uint32 0)]\" 2>&1").find("UnknownId"),
              std::string::npos);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 300ms));
    EXPECT_NE(Desk.Shell(Menu + "EventGroup \"[(1, 'clicked', <0>, uint32 0)]\" 2>&1").find("[]"),
              std::string::npos);
    EXPECT_TRUE(Desk.WaitForWindow(kTitle)) << "a click on 表示 in a group";
    std::printf("screenshot: %s\n", Shot("menu-event-group").c_str());

    const std::string Logged = testsupport::FileBytes(Errors);
    EXPECT_EQ(Logged.find("Skipped method"), std::string::npos) << Logged;
    EXPECT_EQ(Logged.find("QDBusVariant"), std::string::npos) << Logged;
    EXPECT_TRUE(App.Running());
}

// A host that drops the item while it sets it up, as GNOME's AppIndicator extension now and then does.
class DroppingWatcherTest : public StatusNotifierTest {
protected:
    DroppingWatcherTest() : StatusNotifierTest({"--drop-once"}) {}
};

TEST_F(DroppingWatcherTest, TheItemRegistersAgainAndStaysListed) {
    TChild App = Desk.Start(kProgram, {"/T"});
    // The item takes its name on the bus, registers and is dropped at once.
    const std::string Name = "org.kde.StatusNotifierItem-" + std::to_string(App.Pid()) + "-1";
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Desk.Shell("gdbus call --session --dest org.freedesktop.DBus --object-path / --method "
                      "org.freedesktop.DBus.ListNames")
                   .find(Name) == std::string::npos &&
           std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Desk.StatusNotifierItems().empty()) << "the watcher has dropped the item";

    EXPECT_EQ(WaitForItem(), Name) << "the item registers again";
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Desk.StatusNotifierItems(), std::vector<std::string>{Name + "/StatusNotifierItem"})
        << "and stays listed, once";
    CallItem(Name, "ContextMenu");
    EXPECT_TRUE(Desk.WaitForWindow(kTitle)) << "the host reaches the program through it";
    std::printf("screenshot: %s\n", Shot("dropped-item-listed").c_str());
}

// A host that loses the item now and then, after it had listed it: four times in one run.
class LosingWatcherTest : public StatusNotifierTest {
protected:
    LosingWatcherTest() : StatusNotifierTest({"--drop-later", "4"}) {}
};

TEST_F(LosingWatcherTest, TheItemRegistersAgainAfterEachDrop) {
    TChild App = Desk.Start(kProgram, {"/T"});
    const std::string Name = "org.kde.StatusNotifierItem-" + std::to_string(App.Pid()) + "-1";
    const std::vector<std::string> Listed{Name + "/StatusNotifierItem"};
    // Each drop comes 1.5 s after a registration; listed for 4 s on end, the item has outlived the
    // fourth. The three tries of old were spent by then, and the item stayed away.
    const auto Deadline = std::chrono::steady_clock::now() + 40s;
    auto ListedSince = std::chrono::steady_clock::now();
    bool WasListed = false;
    bool Stays = false;
    while (!Stays && std::chrono::steady_clock::now() < Deadline) {
        const bool IsListed = Desk.StatusNotifierItems() == Listed;
        if (IsListed && !WasListed) {
            ListedSince = std::chrono::steady_clock::now();
        }
        WasListed = IsListed;
        Stays = IsListed && std::chrono::steady_clock::now() - ListedSince > 4s;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(Stays) << "the item is listed again after the fourth drop";
    CallItem(Name, "ContextMenu");
    EXPECT_TRUE(Desk.WaitForWindow(kTitle)) << "the host reaches the program through it";
    std::printf("screenshot: %s\n", Shot("item-listed-after-four-drops").c_str());
}

TEST_F(StatusNotifierTest, OneIconAtATimeInTheXEmbedTrayWhileNoWatcherIsThere) {
    Desk.StartTrayer();
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    Minimise(Window);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle));
    EXPECT_FALSE(WaitForItem().empty());
    EXPECT_FALSE(Desk.WaitForTrayIcon("tavelko", 1500ms)) << "no second icon in the XEmbed tray";

    Desk.StopStatusNotifierHost();
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon) << "the icon moves into the XEmbed tray";
    // The tray may still be placing the new icon when it is found; a press that misses it is made again,
    // which changes nothing once the window shows.
    bool Shown = false;
    for (int Try = 0; Try < 3 && !Shown; ++Try) {
        const TRect R = Desk.Geometry(*Icon);
        Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 3);
        Shown = Desk.WaitForWindow(kTitle, 4s).has_value();
    }
    EXPECT_TRUE(Shown);

    // A watcher that comes back takes the icon over again.
    Minimise(Window);
    Desk.StartStatusNotifierHost(kStatusNotifierHost);
    EXPECT_FALSE(WaitForItem().empty());
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Desk.WaitForTrayIcon("tavelko", 0ms) && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(Desk.WaitForTrayIcon("tavelko", 0ms)) << "the XEmbed icon leaves";
}

TEST_F(TavelkoTest, AWatcherWithoutAHostLeavesTheIconInTheXEmbedTray) {
    Desk.StartStatusNotifierHost(kStatusNotifierHost, false);
    TChild App = Desk.Start(kProgram, {"/T"});
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon) << "nobody would show the item on the bus";
    const TRect R = Desk.Geometry(*Icon);
    Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 3);
    EXPECT_TRUE(Desk.WaitForWindow(kTitle));
    EXPECT_TRUE(Desk.StatusNotifierItems().empty());
}

// ---- XFCE's panel

class XfcePanelTest : public TavelkoTest {
protected:
    XfcePanelTest() : TavelkoTest(false) { Desk.StartXfcePanel(); }
};

TEST_F(XfcePanelTest, ClicksCycleOneSlotEachAndTheRightClickShowsTheWindow) {
    WritePresets(3, 35);
    Desk.Shell("xset m 7/4 1");
    TChild App = Desk.Start(kProgram, {"/T"});
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Desk.StatusNotifierItems().empty() && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(Desk.StatusNotifierItems().empty()) << "the item registers with the panel";
    std::this_thread::sleep_for(1s); // the panel draws the new item
    Desk.Shell("xdotool mousemove 1200 900");
    std::printf("screenshot: %s\n", Shot("xfce-panel").c_str());
    // The panel runs along the top edge with the Status Tray plugin alone; its first item is here.
    const int X = 13, Y = 16;

    Desk.Click(X, Y);
    EXPECT_TRUE(SpeedBecomes(3)) << "a click applies preset 1";
    PauseBetweenClicks();
    Desk.Click(X, Y);
    EXPECT_TRUE(SpeedBecomes(20)) << "the next click applies preset 2";
    PauseBetweenClicks();
    Desk.Click(X, Y, 1, 2);
    EXPECT_TRUE(SpeedBecomes(13)) << "a double click moves one slot";
    PauseBetweenClicks();
    EXPECT_TRUE(SpeedBecomes(13, 0ms));
    Desk.Shell("xdotool mousemove 1200 900");
    std::printf("screenshot: %s\n", Shot("xfce-panel-cycled").c_str());
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));

    Desk.Click(X, Y, 3);
    EXPECT_TRUE(Desk.WaitForWindow(kTitle)) << "the right click shows the window";
    std::printf("screenshot: %s\n", Shot("xfce-panel-menu").c_str());
    Desk.Shell("xdotool key Escape");
    EXPECT_TRUE(App.Running());
}

// ---- no tray at all

class NoTrayTest : public TavelkoTest {
protected:
    NoTrayTest() : TavelkoTest(false) { Desk.StartWindowManager(); }

    ::testing::AssertionResult StateBecomes(TWindowId Window, int State) {
        const auto Deadline = std::chrono::steady_clock::now() + 10s;
        while (Desk.WmState(Window) != State) {
            if (std::chrono::steady_clock::now() >= Deadline) {
                return ::testing::AssertionFailure()
                       << "WM_STATE " << Desk.WmState(Window) << ", not " << State;
            }
            std::this_thread::sleep_for(20ms);
        }
        return ::testing::AssertionSuccess();
    }
    static constexpr int kNormal = 1;
    static constexpr int kIconic = 3;
};

TEST_F(NoTrayTest, SlashTStartsMinimisedOnTheTaskBar) {
    // A panel with a task bar and no tray, as XFCE's without its Status Tray plugin.
    Desk.StartXfcePanel("tasklist");
    TChild App = Desk.Start(kProgram, {"/T"});
    const auto Window = Desk.WaitForClient(kTitle);
    ASSERT_TRUE(Window) << "the window manager lists the window";
    EXPECT_TRUE(StateBecomes(*Window, kIconic));
    std::this_thread::sleep_for(1s); // the task bar draws its new button
    std::printf("screenshot: %s\n", Shot("no-tray-start").c_str());
    // A click on its button in the task bar, the panel's only one, brings it back; it works as ever.
    Desk.Click(100, 16);
    EXPECT_TRUE(StateBecomes(*Window, kNormal));
    Minimise(*Window);
    EXPECT_TRUE(StateBecomes(*Window, kIconic));
    Desk.Click(100, 16);
    EXPECT_TRUE(StateBecomes(*Window, kNormal));
    Desk.RequestClose(*Window);
    EXPECT_EQ(App.Wait(10s), 0);
}

TEST_F(NoTrayTest, MinimiseMinimisesUntilATrayHostComes) {
    TChild App = Desk.Start(kProgram);
    const auto Window = Desk.WaitForClient(kTitle);
    ASSERT_TRUE(Window);
    EXPECT_TRUE(StateBecomes(*Window, kNormal));
    Minimise(*Window);
    EXPECT_TRUE(StateBecomes(*Window, kIconic)) << "minimised, since there is no tray";
    Desk.Shell("xdotool windowactivate " + std::to_string(*Window));
    EXPECT_TRUE(StateBecomes(*Window, kNormal));

    // An XEmbed tray starts: "最小化" hides to it again, and its icon brings the window back.
    Desk.StartTrayer();
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon) << "the icon moves into the new tray";
    Minimise(*Window);
    EXPECT_TRUE(StateBecomes(*Window, 0)) << "hidden";
    const TRect R = Desk.Geometry(*Icon);
    Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 3);
    EXPECT_TRUE(StateBecomes(*Window, kNormal));
}

TEST_F(NoTrayTest, ATrayThatComesLaterTakesTheWindowOfASlashTStartWithoutAClock) {
    TChild App = Desk.Start(kProgram, {"/T"});
    const auto Window = Desk.WaitForClient(kTitle);
    ASSERT_TRUE(Window);
    EXPECT_TRUE(StateBecomes(*Window, kIconic));
    // Waiting for a tray costs nothing: the program sleeps until the X server reports a new owner of the
    // tray selection. A clock that looked for one would wake it every second or so.
    std::this_thread::sleep_for(500ms);
    const long Before = VoluntaryContextSwitches(App.Pid());
    std::this_thread::sleep_for(4500ms);
    EXPECT_LE(VoluntaryContextSwitches(App.Pid()) - Before, 2) << "wake-ups while idle";

    Desk.StartTrayer();
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon) << "the icon docks in the tray that has come";
    EXPECT_TRUE(StateBecomes(*Window, 0)) << "the window leaves the task bar for the tray";
    Desk.Shell("xdotool mousemove 640 512");
    std::printf("screenshot: %s\n", Shot("late-tray").c_str());
    const TRect R = Desk.Geometry(*Icon);
    Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 3);
    EXPECT_TRUE(StateBecomes(*Window, kNormal)) << "the icon's right press shows it";
}

TEST_F(NoTrayTest, AfterAWatcherWithAHostStartsMinimiseHidesToItsItem) {
    TChild App = Desk.Start(kProgram);
    const auto Window = Desk.WaitForClient(kTitle);
    ASSERT_TRUE(Window);
    Minimise(*Window);
    EXPECT_TRUE(StateBecomes(*Window, kIconic));

    Desk.StartStatusNotifierHost(kStatusNotifierHost);
    EXPECT_TRUE(StateBecomes(*Window, 0)) << "the minimised window goes to the tray that has come";
    std::string Item;
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Item.empty() && std::chrono::steady_clock::now() < Deadline) {
        const auto Items = Desk.StatusNotifierItems();
        Item = Items.empty() ? std::string() : Items.front().substr(0, Items.front().find('/'));
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(Item.empty());
    Desk.Shell("gdbus call --session --dest " + Item +
               " --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.ContextMenu 0 0");
    EXPECT_TRUE(StateBecomes(*Window, kNormal));
    Minimise(*Window);
    EXPECT_TRUE(StateBecomes(*Window, 0)) << "hidden to the tray";
}

// ---- the verbs of a later start, over the desktop's private session bus

class VerbTest : public TavelkoTest {
protected:
    // Runs the program with Args as a later start would and returns its exit code; its error output goes
    // to Errors.
    std::optional<int> Later(const std::vector<std::string>& Args, std::string* Errors = nullptr,
                             std::vector<std::string> Environment = {}) {
        const fs::path ErrorFile = fs::temp_directory_path() / ("tavelko-later-" + std::to_string(getpid()));
        if (Environment.empty()) {
            Environment = Desk.Environment();
        }
        std::vector<std::string> Argv{kProgram};
        Argv.insert(Argv.end(), Args.begin(), Args.end());
        TChild Child(Argv, Environment, false, ErrorFile.string());
        const std::optional<int> Code = Child.Wait(10s);
        if (Errors != nullptr) {
            *Errors = testsupport::FileBytes(ErrorFile);
        }
        fs::remove(ErrorFile);
        return Code;
    }
    std::string Call(const std::string& Method, const std::string& Args = "") {
        return Desk.Shell("gdbus call --session --dest org.orvinproject.Tavelko --object-path "
                          "/org/orvinproject/Tavelko --method " +
                          Method + " " + Args + " 2>&1");
    }
    std::string Property(const std::string& Name) {
        return Call("org.freedesktop.DBus.Properties.Get", "org.orvinproject.Tavelko " + Name);
    }
    // Starts the running copy in the tray.
    void StartInTray(std::optional<TChild>& First) {
        First.emplace(Desk.Start(kProgram, {"/T"}));
        ASSERT_TRUE(Desk.WaitForTrayIcon("tavelko"));
    }
};

TEST_F(VerbTest, NextAndThePresetsFromALaterStartApplyTheSlotsInTheRunningCopy) {
    WritePresets(3, 17);
    Desk.Shell("xset m 7/4 1");
    std::optional<TChild> First;
    StartInTray(First);
    struct Step {
        const char* Verb;
        int Speed;
        const char* Slot;
    };
    const Step Steps[] = {{"/Next", 3, "<1>"},     {"/next", 17, "<2>"},   {"--next", 13, "<0>"},
                          {"/Preset2", 17, "<2>"}, {"/Preset1", 3, "<1>"}, {"--preset2", 17, "<2>"}};
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Verb);
        EXPECT_EQ(Later({S.Verb}), 0);
        EXPECT_TRUE(SpeedBecomes(S.Speed));
        EXPECT_NE(Property("Slot").find(S.Slot), std::string::npos) << Property("Slot");
        EXPECT_NE(Property("Speed").find("<" + std::to_string(S.Speed) + ">"), std::string::npos);
    }
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms)) << "the verbs show no window";
    First->Terminate();
    EXPECT_EQ(First->Wait(10s), 0);
}

TEST_F(VerbTest, APlainLaterStartShowsTheRunningCopyAndALaterSlashTDoesNothing) {
    std::optional<TChild> First;
    StartInTray(First);
    EXPECT_EQ(Later({"/T"}), 0);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms)) << "a later /T leaves the running copy in the tray";
    EXPECT_EQ(Later({}), 0);
    const auto Window = Desk.WaitForWindow(kTitle);
    ASSERT_TRUE(Window) << "a later start without a verb shows the running copy's window";
    std::printf("screenshot: %s\n", Shot("verbs-plain-later-start").c_str());
    // An argument the program does not know is no verb: the same.
    Minimise(*Window);
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle));
    EXPECT_EQ(Later({"/Tray"}), 0);
    EXPECT_TRUE(Desk.WaitForWindow(kTitle));
    Desk.RequestClose(*Window);
    EXPECT_EQ(First->Wait(10s), 0);
}

TEST_F(VerbTest, NextWithNoCopyRunningStartsOneInTheTrayThatAppliesPresetOne) {
    WritePresets(3, 17);
    Desk.Shell("xset m 7/4 1");
    TChild App = Desk.Start(kProgram, {"/Next"});
    EXPECT_TRUE(Desk.WaitForTrayIcon("tavelko"));
    EXPECT_TRUE(SpeedBecomes(3));
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));
    EXPECT_TRUE(App.Running());
    std::printf("screenshot: %s\n", Shot("verbs-next-first-start").c_str());
    EXPECT_EQ(Later({"/Next"}), 0) << "and it is the running copy now";
    EXPECT_TRUE(SpeedBecomes(17));
    App.Terminate();
    EXPECT_EQ(App.Wait(10s), 0);
}

TEST_F(VerbTest, AVerbThatCannotReachTheRunningCopyEndsWithCodeOneAndSaysWhy) {
    WritePresets(3, 17);
    Desk.Shell("xset m 7/4 1");
    std::optional<TChild> First;
    StartInTray(First);
    // The one start here without the desktop's bus: the running copy is there, the way to it is not.
    std::vector<std::string> NoBus;
    for (const std::string& Entry : Desk.Environment()) {
        if (!Entry.starts_with("DBUS_SESSION_BUS_ADDRESS=")) {
            NoBus.push_back(Entry);
        }
    }
    std::string Errors;
    EXPECT_EQ(Later({"/Next"}, &Errors, NoBus), 1);
    EXPECT_NE(Errors.find("tavelko: 起動中の Tavelko に届きませんでした: セッションバスがありません"),
              std::string::npos)
        << Errors;
    // In an English session the same reason, in English, and nothing of QtDBus's own words.
    std::vector<std::string> English = Desk.Environment("en_US.UTF-8");
    std::erase_if(English,
                  [](const std::string& Entry) { return Entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    EXPECT_EQ(Later({"/Next"}, &Errors, English), 1);
    EXPECT_NE(Errors.find("tavelko: Could not reach the running Tavelko: No session bus\n"),
              std::string::npos)
        << Errors;
    EXPECT_EQ(Later({}, &Errors, NoBus), 0) << "a plain later start stays silent";
    EXPECT_EQ(Errors, "");
    EXPECT_EQ(Desk.PointerAcceleration(), "7/4");
    EXPECT_TRUE(Desk.WaitForNoWindow(kTitle, 0ms));

    First->Terminate();
    EXPECT_EQ(First->Wait(10s), 0);
}

// From an ssh shell, a systemd user unit or a key daemon: no DISPLAY, no WAYLAND_DISPLAY, the session bus
// all the same. The hand-over needs no display; starting a copy does.
TEST_F(VerbTest, AVerbNeedsNoDisplayToReachTheRunningCopy) {
    WritePresets(3, 17);
    Desk.Shell("xset m 7/4 1");
    std::vector<std::string> NoDisplay, NoPlatform;
    for (const std::string& Entry : Desk.Environment()) {
        if (!Entry.starts_with("DISPLAY=")) {
            NoDisplay.push_back(Entry);
            if (!Entry.starts_with("QT_QPA_PLATFORM=")) {
                NoPlatform.push_back(Entry);
            }
        }
    }
    std::optional<TChild> First;
    StartInTray(First);
    std::string Errors;
    EXPECT_EQ(Later({"/Next"}, &Errors, NoDisplay), 0) << Errors;
    EXPECT_TRUE(SpeedBecomes(3));
    EXPECT_EQ(Later({"/Preset2"}, &Errors, NoPlatform), 0) << Errors;
    EXPECT_TRUE(SpeedBecomes(17));
    EXPECT_EQ(Errors, "");
    EXPECT_EQ(Later({}, &Errors, NoDisplay), 0) << "without a verb: the window";
    EXPECT_TRUE(Desk.WaitForWindow(kTitle));
    std::printf("screenshot: %s\n", Shot("verbs-without-display").c_str());
    First->Terminate();
    EXPECT_EQ(First->Wait(10s), 0);

    // No copy runs: this one would have to show windows.
    for (const auto* Environment : {&NoDisplay, &NoPlatform}) {
        SCOPED_TRACE(Environment == &NoDisplay ? "QT_QPA_PLATFORM=xcb" : "no QT_QPA_PLATFORM");
        for (const char* Verb : {"/Next", "/T"}) {
            SCOPED_TRACE(Verb);
            EXPECT_EQ(Later({Verb}, &Errors, *Environment), 1);
            EXPECT_EQ(Errors, "tavelko: ディスプレイがありません\n");
        }
    }
    std::vector<std::string> English;
    for (const std::string& Entry : Desk.Environment("en_US.UTF-8")) {
        if (!Entry.starts_with("DISPLAY=")) {
            English.push_back(Entry);
        }
    }
    EXPECT_EQ(Later({"/Next"}, &Errors, English), 1);
    EXPECT_EQ(Errors, "tavelko: no display\n");
    EXPECT_TRUE(SpeedBecomes(17, 0ms)) << "preset 2, and no more";
}

TEST_F(VerbTest, ARunningCopyShowingABoxRefusesVerbs) {
    WriteFile(Desk.ConfigFile(), "<?xml version=\"1.0\"?><root><Set>");
    TChild First = Desk.Start(kProgram, {"/T"});
    const auto Box = Desk.WaitForWindow(kErrorBoxTitle);
    ASSERT_TRUE(Box) << "the broken file's box at start";
    std::string Errors;
    EXPECT_EQ(Later({"/Next"}, &Errors), 1);
    EXPECT_NE(Errors.find("メッセージを表示しているため、受け付けませんでした"), std::string::npos) << Errors;
    const auto Windows = Desk.Shell("xdotool search --onlyvisible --name '^tavelko$' | wc -l");
    EXPECT_EQ(Windows, "1\n") << "no second box";
    Desk.Key(*Box, "Return");
    EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
    First.Terminate();
    First.Wait(10s);
}

// A Config.xml the start cannot read (a folder at its name) leaves the presets unknown, and nothing applies
// them: /Preset1 and /Preset2 are refused with the reason and move nothing, /Next and the double click pass
// over them to the current speed. Once the file reads, /Preset1 reads it again and applies its value.
TEST_F(VerbTest, PresetsTheStartCouldNotReadAreNeverAppliedUntilTheFileReads) {
    fs::create_directories(Desk.ConfigFile());
    Desk.Shell("xset m 7/4 1");
    TChild First = Desk.Start(kProgram, {"/T"});
    const auto Box = Desk.WaitForWindow(kErrorBoxTitle);
    ASSERT_TRUE(Box) << "the file's error at start";
    Desk.Key(*Box, "Return");
    ASSERT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
    const auto Icon = Desk.WaitForTrayIcon("tavelko");
    ASSERT_TRUE(Icon);
    // Another program changes the speed, so that applying the speed read at start (13) shows.
    Desk.Shell("xset m 1/1 1");

    std::string Errors;
    EXPECT_EQ(Later({"/Preset1"}, &Errors), 1);
    EXPECT_NE(
        Errors.find("tavelko: 起動中の Tavelko は Config.xml から設定１を読めないため、適用しませんでした"),
        std::string::npos)
        << Errors;
    EXPECT_EQ(Later({"/Preset2"}, &Errors), 1);
    EXPECT_NE(Errors.find("設定２を読めないため"), std::string::npos) << Errors;
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Desk.PointerAcceleration(), "1/1") << "nothing moves";
    EXPECT_NE(Property("Slot").find("<0>"), std::string::npos) << Property("Slot");

    EXPECT_EQ(Later({"/Next"}), 0);
    EXPECT_TRUE(SpeedBecomes(13)) << "the next known slot is the current speed";
    EXPECT_NE(Property("Slot").find("<0>"), std::string::npos) << Property("Slot");
    Desk.Shell("xset m 1/1 1");
    const TRect R = Desk.Geometry(*Icon);
    Desk.Click(R.X + R.Width / 2, R.Y + R.Height / 2, 1, 2);
    EXPECT_TRUE(SpeedBecomes(13)) << "the double click too";
    // The tip shows the slot in force, never a 0 for an unknown one.
    Desk.Shell("xdotool mousemove " + std::to_string(R.X + R.Width / 2 + 1) + " " +
               std::to_string(R.Y + R.Height / 2 + 1));
    std::this_thread::sleep_for(1500ms);
    std::printf("screenshot: %s\n", Shot("unknown-presets-tip").c_str());

    // Readable, but Set1 is no integer: each preset reads on its own. Preset 2 is taken; preset 1 stays
    // unknown, refused with the reason and no box. (Set2 was once left unread at 0: /Preset2 applied speed 1
    // and the close wrote 0 over it.)
    fs::remove(Desk.ConfigFile());
    WriteFile(Desk.ConfigFile(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1 Type=\"9\">abc"
                                 "</Set1><Set2 Type=\"9\">17</Set2></Set></root>");
    EXPECT_EQ(Later({"/Preset2"}, &Errors), 0) << Errors;
    EXPECT_TRUE(SpeedBecomes(17));
    EXPECT_EQ(Later({"/Preset1"}, &Errors), 1);
    EXPECT_NE(Errors.find("設定１を読めないため"), std::string::npos) << Errors;

    // The file reads again: the request takes it, and the cycle goes on through the presets. (Taken: so no
    // box came up for the bad preset, which would refuse it.)
    WritePresets(3, 17);
    EXPECT_EQ(Later({"/Preset1"}, &Errors), 0) << Errors;
    EXPECT_TRUE(SpeedBecomes(3));
    EXPECT_NE(Property("Slot").find("<1>"), std::string::npos) << Property("Slot");
    EXPECT_EQ(Later({"/Next"}), 0);
    EXPECT_TRUE(SpeedBecomes(17));
    Desk.Shell("xdotool mousemove 640 512");
    Desk.Shell("xdotool mousemove " + std::to_string(R.X + R.Width / 2) + " " +
               std::to_string(R.Y + R.Height / 2));
    std::this_thread::sleep_for(1500ms);
    std::printf("screenshot: %s\n", Shot("unknown-presets-read-tip").c_str());
    First.Terminate();
    EXPECT_EQ(First.Wait(10s), 0);
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()), Rewritten(3, 17));
}

TEST_F(VerbTest, ApplyPresetOutsideOneAndTwoIsAnErrorAndChangesNothing) {
    WritePresets(3, 17);
    Desk.Shell("xset m 7/4 1");
    std::optional<TChild> First;
    StartInTray(First);
    for (const char* Index : {"7", "0", "3"}) {
        SCOPED_TRACE(Index);
        EXPECT_NE(Call("org.orvinproject.Tavelko.ApplyPreset", Index)
                      .find("org.freedesktop.DBus.Error.InvalidArgs"),
                  std::string::npos);
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Desk.PointerAcceleration(), "7/4");
    EXPECT_NE(Property("Slot").find("<0>"), std::string::npos);
    EXPECT_NE(Property("Speed").find("<13>"), std::string::npos);
    EXPECT_EQ(Call("org.orvinproject.Tavelko.ApplyPreset", "2"), "()\n");
    EXPECT_TRUE(SpeedBecomes(17));
    First->Terminate();
    EXPECT_EQ(First->Wait(10s), 0);
}

TEST_F(VerbTest, TheWindowsClassIsTheOneTheDesktopEntryNames) {
    std::ifstream Entry(TAVELKO_DESKTOP_ENTRY);
    std::string Line, Class;
    while (std::getline(Entry, Line)) {
        if (Line.starts_with("StartupWMClass=")) {
            Class = Line.substr(std::strlen("StartupWMClass="));
        }
    }
    ASSERT_EQ(Class, "tavelko");
    std::optional<TChild> App;
    const TWindowId Window = StartWindow(App);
    ASSERT_NE(Window, 0U);
    EXPECT_EQ(Desk.Shell("xprop -id " + std::to_string(Window) + " WM_CLASS"),
              "WM_CLASS(STRING) = \"" + Class + "\", \"" + Class + "\"\n");
    Desk.RequestClose(Window);
    EXPECT_EQ(App->Wait(10s), 0);
}

// Slot and Speed follow a move made in the tray, with PropertiesChanged for those who watch.
TEST_F(StatusNotifierTest, TheStatusOnTheBusFollowsATrayActivation) {
    WritePresets(3, 35);
    Desk.Shell("xset m 7/4 1");
    TChild App = Desk.Start(kProgram, {"/T"});
    const std::string Item = WaitForItem();
    ASSERT_FALSE(Item.empty());
    const fs::path Log = fs::temp_directory_path() / ("tavelko-monitor-" + std::to_string(getpid()));
    TChild Monitor({"sh", "-c",
                    "exec dbus-monitor --session \"type='signal',path='/org/orvinproject/Tavelko',"
                    "member='PropertiesChanged'\" > " +
                        Log.string()},
                   Desk.Environment(), true);
    std::this_thread::sleep_for(500ms);
    CallItem(Item, "Activate");
    EXPECT_TRUE(SpeedBecomes(3));
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    std::string Seen;
    while ((Seen = testsupport::FileBytes(Log)).find("int32 3") == std::string::npos &&
           std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(50ms);
    }
    // dbus-monitor's layout, each run of white space made one blank.
    std::string Signal;
    for (char C : Seen) {
        if (!std::isspace(static_cast<unsigned char>(C))) {
            Signal += C;
        } else if (!Signal.empty() && Signal.back() != ' ') {
            Signal += ' ';
        }
    }
    EXPECT_NE(
        Signal.find("member=PropertiesChanged string \"org.orvinproject.Tavelko\" array [ dict entry( string "
                    "\"Slot\" variant int32 1 ) dict entry( string \"Speed\" variant int32 3 ) ]"),
        std::string::npos)
        << Signal;
    const std::string Slot = Desk.Shell("gdbus call --session --dest org.orvinproject.Tavelko --object-path "
                                        "/org/orvinproject/Tavelko --method "
                                        "org.freedesktop.DBus.Properties.GetAll org.orvinproject.Tavelko");
    EXPECT_EQ(Slot, "({'Slot': <1>, 'Speed': <3>},)\n");
    Monitor.Terminate();
    fs::remove(Log);
    App.Terminate();
    EXPECT_EQ(App.Wait(10s), 0);
}

} // namespace
} // namespace e2e

// The real program on a virtual display with a tray host, driven by synthetic input. The X core pointer
// is the pointer-speed service there; its acceleration is read back with xset.

#include "Desktop.h"

#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TAVELKO_PROGRAM;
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

class TavelkoTest : public ::testing::Test {
protected:
    // The centre of radio item Speed in the window at R (the group's columns are filled top to bottom).
    static std::pair<int, int> RadioAt(const TRect& R, int Speed) {
        const int Column = (Speed - 1) / 4;
        const int Row = (Speed - 1) % 4;
        return {R.X + 19 + Column * 1016 / 10, R.Y + 119 + Row * 77};
    }
    // The first tool button, "更新".
    static std::pair<int, int> ApplyButtonAt(const TRect& R) { return {R.X + 25, R.Y + 15}; }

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
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n\t<Set>\n"
              "\t\t<Set1 Type=\"9\">5</Set1>\n\t\t<Set2 Type=\"9\">17</Set2>\n"
              "\t</Set>\n</root>\n");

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
// draws through XWayland, which the Xvfb display stands for; its session bus, a private one, has no KWin.
TEST_F(TavelkoTest, AnUnknownWaylandSessionSaysTheSpeedCannotBeChangedAndCarriesOn) {
    const fs::path Bus = Desk.ConfigHome().parent_path() / "bus";
    TChild BusDaemon({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--syslog-only",
                      "--address=unix:path=" + Bus.string()},
                     Desk.Environment(), true);
    for (int I = 0; I < 1000 && !fs::exists(Bus); ++I) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fs::exists(Bus)) << "the session bus did not start";
    std::vector<std::string> Session = Desk.Environment(); // QT_QPA_PLATFORM=xcb keeps it on the X display
    Session.push_back("WAYLAND_DISPLAY=wayland-1");
    Session.push_back("XDG_CURRENT_DESKTOP=Hyprland");
    Session.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + Bus.string());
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
    EXPECT_EQ(testsupport::FileBytes(Desk.ConfigFile()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n\t<Set>\n"
              "\t\t<Set1 Type=\"9\">5</Set1>\n\t\t<Set2 Type=\"9\">10</Set2>\n"
              "\t</Set>\n</root>\n");
}

} // namespace
} // namespace e2e

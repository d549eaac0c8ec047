// The real program in the Wayland compositors that keep the speed in a file of their own or take it over a
// socket: COSMIC, labwc, Wayfire and Hyprland. None of them runs here, so each gets what the compositor
// itself reads or speaks: its file, or our stand-in for its socket or its process (tests/standins). The
// window runs on the test's X server (Qt's xcb platform, as the desktop's environment forces it), while the
// environment names the compositor as a Wayland session does.
//
// For each: the program starts in the tray ("/T"), a later start sends "/Preset2", and the compositor's
// file or stand-in then holds speed 17, libinput's 0.7.

#include "Desktop.h"
#include "MainWindowLayout.h"

#include "support/FileBytes.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testsupport::FileBytes;

const std::string kProgram = TAVELKO_PROGRAM;
const std::string kTitle = "Tavelko";
// The error box bears the application's title, taken from the executable's name.
const std::string kErrorBoxTitle = "tavelko";

void WriteFile(const fs::path& Path, const std::string& Text) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

class CompositorTest;

struct TCompositorCase {
    const char* Name;
    // Makes the compositor's side ready and gives the session's variables that name it.
    std::function<std::vector<std::string>(CompositorTest&)> Arrange;
    // Whether the compositor's side holds libinput's 0.7 now.
    std::function<bool(CompositorTest&)> HoldsSeventeen;
};

void PrintTo(const TCompositorCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class CompositorTest : public testing::TestWithParam<TCompositorCase> {
public:
    fs::path Root() const { return Desk.ConfigHome().parent_path(); }

    TDesktop Desk;
    std::optional<TChild> StandIn;
};

TEST_P(CompositorTest, PresetTwoFromALaterStartReachesTheCompositor) {
    WriteFile(Desk.ConfigFile(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1 Type=\"9\">3"
                                 "</Set1><Set2 Type=\"9\">17</Set2></Set></root>");
    std::vector<std::string> Environment = Desk.Environment();
    Environment.push_back("WAYLAND_DISPLAY=wayland-tavelko");
    for (const std::string& Variable : GetParam().Arrange(*this))
        Environment.push_back(Variable);

    const fs::path Errors = Root() / "errors";
    TChild First({kProgram, "/T"}, Environment, false, Errors.string());
    ASSERT_TRUE(Desk.WaitForTrayIcon("tavelko")) << FileBytes(Errors);
    TChild Later({kProgram, "/Preset2"}, Environment, false, (Root() / "later-errors").string());
    EXPECT_EQ(Later.Wait(10s), 0) << FileBytes(Root() / "later-errors");
    EXPECT_TRUE(testsupport::PollFor(5s, [&] { return GetParam().HoldsSeventeen(*this); }))
        << FileBytes(Errors);
    First.Terminate();
    EXPECT_EQ(First.Wait(10s), 0);
}

const TCompositorCase kCases[] = {
    {"COSMIC", [](CompositorTest&) { return std::vector<std::string>{"XDG_CURRENT_DESKTOP=COSMIC"}; },
     [](CompositorTest& T) {
         const std::string Default =
             FileBytes(T.Desk.ConfigHome() / "cosmic/com.system76.CosmicComp/v1/input_default");
         const std::string Touchpad =
             FileBytes(T.Desk.ConfigHome() / "cosmic/com.system76.CosmicComp/v1/input_touchpad");
         return Default.find("speed: 0.7,") != std::string::npos &&
                Touchpad.find("speed: 0.7,") != std::string::npos &&
                Touchpad.find("tap_config: Some((") != std::string::npos;
     }},
    {"labwc",
     [](CompositorTest& T) {
         WriteFile(
             T.Desk.ConfigHome() / "labwc/rc.xml",
             "<?xml version=\"1.0\"?>\n<labwc_config>\n  <libinput>\n    <device category=\"default\">\n"
             "      <pointerSpeed>0</pointerSpeed>\n    </device>\n  </libinput>\n</labwc_config>\n");
         T.StandIn.emplace(std::vector<std::string>{LABWC_STANDIN, (T.Root() / "sighups").string()});
         return std::vector<std::string>{"LABWC_PID=" + std::to_string(T.StandIn->Pid()),
                                         "XDG_CURRENT_DESKTOP=labwc:wlroots"};
     },
     [](CompositorTest& T) {
         return FileBytes(T.Desk.ConfigHome() / "labwc/rc.xml").find("<pointerSpeed>0.7</pointerSpeed>") !=
                    std::string::npos &&
                std::atoi(FileBytes(T.Root() / "sighups").c_str()) >= 1;
     }},
    {"Wayfire",
     [](CompositorTest& T) {
         WriteFile(T.Root() / "wayfire.ini", "[core]\nplugins = move\n\n[input]\nmouse_cursor_speed = 0\n");
         return std::vector<std::string>{"WAYFIRE_CONFIG_FILE=" + (T.Root() / "wayfire.ini").string(),
                                         "XDG_CURRENT_DESKTOP=Wayfire"};
     },
     [](CompositorTest& T) {
         return FileBytes(T.Root() / "wayfire.ini") ==
                "[core]\nplugins = move\n\n[input]\nmouse_cursor_speed = 0.7\ntouchpad_cursor_speed = 0.7\n";
     }},
    {"Hyprland",
     [](CompositorTest& T) {
         // Desk's XDG_RUNTIME_DIR, with Hyprland's folder in it (0.40 and later).
         const fs::path Socket = T.Root() / "runtime/hypr/tavelko-test/.socket.sock";
         fs::create_directories(Socket.parent_path());
         T.StandIn.emplace(
             std::vector<std::string>{HYPRLAND_STANDIN, Socket.string(), (T.Root() / "requests").string()});
         testsupport::PollFor(10s, [&] { return fs::exists(Socket); });
         return std::vector<std::string>{"HYPRLAND_INSTANCE_SIGNATURE=tavelko-test",
                                         "XDG_CURRENT_DESKTOP=Hyprland"};
     },
     [](CompositorTest& T) {
         return FileBytes(T.Root() / "requests").find("keyword input:sensitivity 0.7\n") != std::string::npos;
     }},
};

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCompositorCase>& Info) { return Info.param.Name; });

// niri and river keep no speed a program may set: "更新" gives the box that says where their users set it,
// and the program goes on. In English for niri, as the catalog gives it; the screenshots show the text.
TEST(CompositorBoxTest, NiriAndRiverSayWhereTheirUsersSetTheSpeed) {
    for (const auto& [Desktop, Lang] : {std::pair<std::string, std::string>{"niri", "en_US.UTF-8"},
                                        std::pair<std::string, std::string>{"river", ""}}) {
        SCOPED_TRACE(Desktop);
        TDesktop Desk;
        std::vector<std::string> Session = Lang.empty() ? Desk.Environment() : Desk.Environment(Lang);
        Session.push_back("WAYLAND_DISPLAY=wayland-1");
        Session.push_back("XDG_CURRENT_DESKTOP=" + Desktop);
        TChild App({kProgram}, Session);
        const auto Window = Desk.WaitForWindow(kTitle);
        ASSERT_TRUE(Window);
        const auto [X, Y] = ApplyButtonAt(Desk.Geometry(*Window));
        Desk.Click(X, Y);
        const auto Box = Desk.WaitForWindow(kErrorBoxTitle);
        ASSERT_TRUE(Box) << "applying says where the speed is set";
        const fs::path Shot = ScreenshotFolder() / (Desktop + "-where-to-set-the-speed.png");
        Desk.Screenshot(Shot);
        std::printf("screenshot: %s\n", Shot.c_str());
        Desk.Key(*Box, "Return");
        EXPECT_TRUE(Desk.WaitForNoWindow(kErrorBoxTitle));
        EXPECT_TRUE(App.Running());
        Desk.RequestClose(*Window);
        EXPECT_EQ(App.Wait(10s), 0);
    }
}

} // namespace
} // namespace e2e

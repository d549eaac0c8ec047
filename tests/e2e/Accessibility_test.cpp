// The program as a screen reader meets it: the window walked through AT-SPI on the desktop's accessibility
// bus, which the session bus starts on demand as on any Linux desktop, with accessibility switched on the
// way Orca switches it (org.a11y.Status IsEnabled). The X core pointer is the pointer-speed service here.

#include "Desktop.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace e2e {
namespace {

const std::string kProgram = TAVELKO_PROGRAM;
const std::string kTitle = "Tavelko";

// An AT-SPI object or string, released when dropped.
template <class T> struct TUnref {
    void operator()(T* P) const { g_object_unref(P); }
};
using TAccessible = std::unique_ptr<AtspiAccessible, TUnref<AtspiAccessible>>;
struct TFree {
    void operator()(gchar* P) const { g_free(P); }
};
using TText = std::unique_ptr<gchar, TFree>;

std::string Name(AtspiAccessible* Object) {
    TText Text(atspi_accessible_get_name(Object, nullptr));
    return Text ? Text.get() : "";
}

AtspiRole Role(AtspiAccessible* Object) {
    return atspi_accessible_get_role(Object, nullptr);
}

std::vector<TAccessible> Children(AtspiAccessible* Object) {
    std::vector<TAccessible> Result;
    const gint Count = atspi_accessible_get_child_count(Object, nullptr);
    for (gint I = 0; I < Count; ++I) {
        if (AtspiAccessible* Child = atspi_accessible_get_child_at_index(Object, I, nullptr)) {
            Result.emplace_back(Child);
        }
    }
    return Result;
}

// The first object below Root, depth first, that Wanted accepts.
TAccessible Find(AtspiAccessible* Root, const std::function<bool(AtspiAccessible*)>& Wanted) {
    for (TAccessible& Child : Children(Root)) {
        if (Wanted(Child.get())) {
            return std::move(Child);
        }
        if (TAccessible Found = Find(Child.get(), Wanted)) {
            return Found;
        }
    }
    return {};
}

TAccessible FindNamed(AtspiAccessible* Root, AtspiRole Wanted, const std::string& Text) {
    return Find(Root, [&](AtspiAccessible* A) { return Role(A) == Wanted && Name(A) == Text; });
}

bool HasState(AtspiAccessible* Object, AtspiStateType State) {
    AtspiStateSet* Set = atspi_accessible_get_state_set(Object);
    const bool Result = Set != nullptr && atspi_state_set_contains(Set, State);
    if (Set != nullptr) {
        g_object_unref(Set);
    }
    return Result;
}

// Runs the action named Action of Object, as a screen reader's command does.
::testing::AssertionResult DoAction(AtspiAccessible* Object, const std::string& Action) {
    AtspiAction* Actions = atspi_accessible_get_action_iface(Object);
    if (Actions == nullptr) {
        return ::testing::AssertionFailure() << Name(Object) << " has no actions";
    }
    std::string Offered;
    const gint Count = atspi_action_get_n_actions(Actions, nullptr);
    for (gint I = 0; I < Count; ++I) {
        TText Each(atspi_action_get_action_name(Actions, I, nullptr));
        const std::string This = Each ? Each.get() : "";
        if (This == Action) {
            const bool Done = atspi_action_do_action(Actions, I, nullptr);
            g_object_unref(Actions);
            return Done ? ::testing::AssertionSuccess()
                        : ::testing::AssertionFailure() << Action << " on " << Name(Object) << " failed";
        }
        Offered += " " + This;
    }
    g_object_unref(Actions);
    return ::testing::AssertionFailure() << Name(Object) << " offers no " << Action << ", only" << Offered;
}

template <class F> bool Eventually(F Probe, std::chrono::milliseconds Timeout = 10s) {
    return testsupport::PollFor(Timeout, [&]() -> bool { return Probe(); });
}

class AccessibilityTest : public ::testing::Test {
protected:
    AccessibilityTest() : Desk(false) {
        // The accessibility bus comes from the session bus's own activation of at-spi2-core's launcher;
        // IsEnabled is what a screen reader sets on it before programs look.
        Desk.Shell("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                   "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>'");
        // This process reaches the accessibility bus the way a screen reader does, through the session bus
        // (its address alone, so that the program finds it the same way rather than through us).
        for (const std::string& Entry : Desk.Environment()) {
            for (const char* Name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY"}) {
                if (Entry.starts_with(std::string(Name) + "=")) {
                    setenv(Name, Entry.substr(std::string(Name).size() + 1).c_str(), 1);
                }
            }
        }
        unsetenv("AT_SPI_BUS_ADDRESS");
        atspi_init();
    }
    ~AccessibilityTest() override { atspi_exit(); }

    // The program's application object on the registry's desktop, waiting for it to embed itself.
    TAccessible Application() {
        TAccessible Found;
        Eventually([&] {
            TAccessible Desktop(atspi_get_desktop(0));
            for (TAccessible& App : Children(Desktop.get())) {
                if (atspi_accessible_get_process_id(App.get(), nullptr) ==
                    static_cast<guint>(Program->Pid())) {
                    Found = std::move(App);
                    return true;
                }
            }
            return false;
        });
        return Found;
    }

    std::string Shot(const std::string& Name) {
        const std::filesystem::path File = ScreenshotFolder() / (Name + ".png");
        Desk.Screenshot(File);
        return File.string();
    }

    TDesktop Desk;
    std::optional<TChild> Program;
};

TEST_F(AccessibilityTest, AScreenReaderChoosesASpeedAndAppliesItByTheControlsActions) {
    Desk.Shell("xset m 1/1 1"); // speed 10
    Program.emplace(Desk.Start(kProgram));
    ASSERT_TRUE(Desk.WaitForWindow(kTitle));
    const TAccessible App = Application();
    ASSERT_TRUE(App) << "the program did not appear on the accessibility bus";

    const std::vector<TAccessible> Windows = Children(App.get());
    ASSERT_EQ(Windows.size(), 1U);
    AtspiAccessible* Window = Windows[0].get();
    EXPECT_EQ(Role(Window), ATSPI_ROLE_FRAME) << "a screen reader announces a frame as a window";
    EXPECT_EQ(Name(Window), kTitle);

    // The speeds stand in a group whose name a screen reader says on entering it.
    const TAccessible Group =
        Find(Window, [](AtspiAccessible* A) { return Name(A) == "移動速度" && Role(A) != ATSPI_ROLE_LABEL; });
    ASSERT_TRUE(Group) << "no group named 移動速度";
    EXPECT_EQ(Role(Group.get()), ATSPI_ROLE_PANEL);
    for (int Speed = 1; Speed <= 20; ++Speed) {
        EXPECT_TRUE(FindNamed(Group.get(), ATSPI_ROLE_RADIO_BUTTON, std::to_string(Speed))) << Speed;
    }
    // The preset buttons show their presets, which start as the system's speed.
    for (const char* Caption : {"更新", "最小化", "設定１(10)", "設定２(10)", "終了"}) {
        EXPECT_TRUE(FindNamed(Window, ATSPI_ROLE_PUSH_BUTTON, Caption)) << Caption;
    }
    const TAccessible Ten = FindNamed(Window, ATSPI_ROLE_RADIO_BUTTON, "10");
    const TAccessible Five = FindNamed(Window, ATSPI_ROLE_RADIO_BUTTON, "5");
    const TAccessible Apply = FindNamed(Window, ATSPI_ROLE_PUSH_BUTTON, "更新");
    ASSERT_TRUE(Ten && Five && Apply);
    EXPECT_TRUE(HasState(Ten.get(), ATSPI_STATE_CHECKED)) << "the system's speed is selected";

    // Toggle checks the item without a click; the selection must follow the checked item.
    ASSERT_TRUE(DoAction(Five.get(), "Toggle"));
    EXPECT_TRUE(Eventually([&] { return HasState(Five.get(), ATSPI_STATE_CHECKED); }));
    EXPECT_FALSE(HasState(Ten.get(), ATSPI_STATE_CHECKED));
    EXPECT_EQ(Desk.PointerAcceleration(), "1/1") << "choosing applies nothing yet";
    ASSERT_TRUE(DoAction(Apply.get(), "Press"));
    EXPECT_TRUE(Eventually([&] { return Desk.PointerAcceleration() == "3/8"; }, 5s))
        << "speed 5 is 3/8, the pointer has " << Desk.PointerAcceleration();
    std::printf("screenshot: %s\n", Shot("accessibility-applied-5").c_str());
}

// The window in the user's language: the captions a screen reader reads, and the fixed client area that
// they fit at 100 % and 200 %. The Japanese texts are the catalog's ids; English goes beyond the original
// program, which spoke Japanese only.
struct TLanguageCase {
    const char* Lang;
    int Scale;
    std::string Group;
    std::vector<std::string> Buttons;
};

void PrintTo(const TLanguageCase& C, std::ostream* Out) {
    *Out << C.Lang << " at " << C.Scale * 100 << " %";
}

// The desktop's environment in a session of the language Lang, at Scale.
std::vector<std::string> SessionEnvironment(const TDesktop& Desk, const std::string& Lang, int Scale) {
    std::vector<std::string> Result = Desk.Environment(Lang);
    std::erase_if(Result, [](const std::string& Entry) { return Entry.starts_with("QT_SCALE_FACTOR="); });
    Result.push_back("QT_SCALE_FACTOR=" + std::to_string(Scale));
    return Result;
}

class AccessibilityLanguageTest : public AccessibilityTest,
                                  public ::testing::WithParamInterface<TLanguageCase> {};

TEST_P(AccessibilityLanguageTest, TheCaptionsAreInTheSessionsLanguageAndFitTheWindow) {
    const TLanguageCase& C = GetParam();
    Desk.Shell("xset m 1/1 1"); // speed 10
    Program.emplace(std::vector<std::string>{kProgram}, SessionEnvironment(Desk, C.Lang, C.Scale));
    const std::optional<TWindowId> Id = Desk.WaitForWindow(kTitle);
    ASSERT_TRUE(Id);
    const TRect Frame = Desk.Geometry(*Id);
    EXPECT_EQ(Frame.Width, 526 * C.Scale);
    EXPECT_EQ(Frame.Height, 426 * C.Scale);
    const TAccessible App = Application();
    ASSERT_TRUE(App) << "the program did not appear on the accessibility bus";
    const std::vector<TAccessible> Windows = Children(App.get());
    ASSERT_EQ(Windows.size(), 1U);
    AtspiAccessible* Window = Windows[0].get();
    EXPECT_EQ(Name(Window), kTitle) << "the title is the program's name in every language";

    EXPECT_TRUE(
        Find(Window, [&](AtspiAccessible* A) { return Name(A) == C.Group && Role(A) == ATSPI_ROLE_PANEL; }))
        << "no group named " << C.Group;
    const auto Extents = [](AtspiAccessible* Object) {
        AtspiComponent* Component = atspi_accessible_get_component_iface(Object);
        AtspiRect* Rect =
            Component ? atspi_component_get_extents(Component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
        const TRect Result = Rect ? TRect{Rect->x, Rect->y, Rect->width, Rect->height} : TRect{};
        g_free(Rect);
        if (Component != nullptr) {
            g_object_unref(Component);
        }
        return Result;
    };
    const TRect Inside = Extents(Window);
    int Right = Inside.X;
    for (const std::string& Caption : C.Buttons) {
        SCOPED_TRACE(Caption);
        const TAccessible Button = FindNamed(Window, ATSPI_ROLE_PUSH_BUTTON, Caption);
        ASSERT_TRUE(Button);
        // A tool bar too narrow for its buttons hides the last ones behind an extension arrow.
        EXPECT_TRUE(HasState(Button.get(), ATSPI_STATE_SHOWING));
        const TRect R = Extents(Button.get());
        EXPECT_GE(R.X, Right) << "in the tool bar's order, side by side";
        EXPECT_LE(R.X + R.Width, Inside.X + Inside.Width) << "within the window";
        Right = R.X + R.Width;
    }
    const std::string Name = std::string(C.Lang).substr(0, 2) + "-" + std::to_string(C.Scale * 100);
    const std::filesystem::path File = ScreenshotFolder() / ("language-" + Name + ".png");
    std::filesystem::create_directories(File.parent_path());
    Desk.Shell("import -window " + std::to_string(*Id) + " '" + File.string() + "'");
    std::printf("screenshot: %s\n", File.c_str());
}

TEST_F(AccessibilityTest, AnErrorBoxSpeaksTheSessionsLanguage) {
    // A Config.xml that ends half-way: the box at start gives the reason and the line, one message each.
    std::filesystem::create_directories(Desk.ConfigFile().parent_path());
    std::ofstream(Desk.ConfigFile()) << "<?xml version=\"1.0\"?><root><Set>";
    Program.emplace(std::vector<std::string>{kProgram}, SessionEnvironment(Desk, "en_US.UTF-8", 1));
    const std::optional<TWindowId> Box = Desk.WaitForWindow("tavelko");
    ASSERT_TRUE(Box) << "no error box";
    const TAccessible App = Application();
    ASSERT_TRUE(App);
    std::string Message;
    EXPECT_TRUE(Eventually([&] {
        const TAccessible Label = Find(App.get(), [](AtspiAccessible* A) {
            return Role(A) == ATSPI_ROLE_LABEL && Name(A).find("Line") != std::string::npos;
        });
        Message = Label ? Name(Label.get()) : "";
        return !Message.empty();
    }));
    EXPECT_NE(Message.find("The document ends too early"), std::string::npos) << Message;
    EXPECT_NE(Message.find("Line: 1"), std::string::npos) << Message;
    const std::filesystem::path File = ScreenshotFolder() / "language-en-error-box.png";
    std::filesystem::create_directories(File.parent_path());
    Desk.Shell("import -window root '" + File.string() + "'");
    std::printf("screenshot: %s\n", File.c_str());
}

const std::vector<std::string> kEnglish{"Apply", "Minimize", "Preset 1 (10)", "Preset 2 (10)", "Exit"};
const std::vector<std::string> kJapanese{"更新", "最小化", "設定１(10)", "設定２(10)", "終了"};

INSTANTIATE_TEST_SUITE_P(Languages, AccessibilityLanguageTest,
                         ::testing::Values(TLanguageCase{"en_US.UTF-8", 1, "Pointer speed", kEnglish},
                                           TLanguageCase{"en_US.UTF-8", 2, "Pointer speed", kEnglish},
                                           TLanguageCase{"ja_JP.UTF-8", 1, "移動速度", kJapanese},
                                           TLanguageCase{"ja_JP.UTF-8", 2, "移動速度", kJapanese},
                                           // No catalog of its own: English, not the Japanese ids.
                                           TLanguageCase{"de_DE.UTF-8", 1, "Pointer speed", kEnglish}),
                         [](const auto& Info) {
                             return std::string(Info.param.Lang).substr(0, 2) + "_" +
                                    std::to_string(Info.param.Scale * 100);
                         });

} // namespace
} // namespace e2e

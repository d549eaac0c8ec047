// The real program against the settings files and folders that users and other programs leave: a new
// account, a home named in bytes that are not UTF-8, a settings file linked from a dotfile tree, and files
// that are hostile or broken. On a virtual display with a tray host.

#include "Desktop.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TAVELKO_PROGRAM;
const std::string kTitle = "Tavelko";
const std::string kErrorBoxTitle = "tavelko";

void WriteFile(const fs::path& Path, const std::string& Text) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

std::string Presets(int Set1, int Set2) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1 Type=\"9\">" + std::to_string(Set1) +
           "</Set1><Set2 Type=\"9\">" + std::to_string(Set2) + "</Set2></Set></root>";
}

class FilesTest : public ::testing::Test {
protected:
    // The desktop's environment with the named variables replaced (a value of none removes one).
    std::vector<std::string>
    EnvironmentWith(const std::vector<std::pair<std::string, const char*>>& Changes) {
        std::vector<std::string> Result;
        for (const std::string& Entry : Desk.Environment()) {
            bool Changed = false;
            for (const auto& [Name, Value] : Changes) {
                Changed = Changed || Entry.starts_with(Name + "=");
            }
            if (!Changed) {
                Result.push_back(Entry);
            }
        }
        for (const auto& [Name, Value] : Changes) {
            if (Value != nullptr) {
                Result.push_back(Name + "=" + Value);
            }
        }
        return Result;
    }
    std::string Shot(const std::string& Name) {
        const fs::path File = ScreenshotFolder() / (Name + ".png");
        Desk.Screenshot(File);
        return File.string();
    }
    // Stores the selected speed Speed as preset 1 through the window, by mouse and keyboard.
    void StorePreset1(TWindowId Window, int Speed) {
        const TRect R = Desk.Geometry(Window);
        Desk.Click(R.X + 19 + (Speed - 1) / 4 * 1016 / 10, R.Y + 119 + (Speed - 1) % 4 * 77);
        Desk.Key(Window, "Tab Tab Tab space"); // 設定１
    }
    // Starts the program with Environment, stores Speed as preset 1 and closes it through its window.
    void RunAndClose(const std::vector<std::string>& Environment, int Speed) {
        TChild App({kProgram}, Environment);
        const auto Window = Desk.WaitForWindow(kTitle);
        ASSERT_TRUE(Window) << "the program starts";
        StorePreset1(*Window, Speed);
        Desk.RequestClose(*Window);
        EXPECT_EQ(App.Wait(10s), 0);
    }

    TDesktop Desk;
};

// A new account, or a new $XDG_CONFIG_HOME: the configuration folder does not exist yet. It is made private
// to the user, and the close writes Config.xml there.
TEST_F(FilesTest, ANewAccountGetsItsConfigurationFolder) {
    const fs::path Config = Desk.ConfigHome().parent_path() / "fresh" / "config";
    RunAndClose(EnvironmentWith({{"XDG_CONFIG_HOME", Config.c_str()}}), 6);
    EXPECT_EQ(fs::status(Config).permissions(), fs::perms::owner_all);
    EXPECT_NE(testsupport::FileBytes(Config / "Orvin Project" / "Tavelko" / "Config.xml")
                  .find("<Set1 Type=\"9\">6</Set1>"),
              std::string::npos);
}

// A home folder named in Latin-1 on a UTF-8 system, with no configuration folder yet.
TEST_F(FilesTest, AHomeThatIsNotUtf8) {
    const fs::path Home = Desk.ConfigHome().parent_path() / "h\xF6me";
    fs::create_directory(Home);
    RunAndClose(EnvironmentWith({{"HOME", Home.c_str()}, {"XDG_CONFIG_HOME", nullptr}}), 4);
    EXPECT_NE(testsupport::FileBytes(Home / ".config" / "Orvin Project" / "Tavelko" / "Config.xml")
                  .find("<Set1 Type=\"9\">4</Set1>"),
              std::string::npos);
    for (const auto& Entry : fs::directory_iterator(Home.parent_path())) {
        EXPECT_EQ(Entry.path().filename().string().find("\xEF\xBF\xBD"), std::string::npos)
            << "a folder under a name of replacement characters: " << Entry.path();
    }
}

// Dotfile managers make Config.xml a link into their own tree: the link stays and its target gets the
// presets.
TEST_F(FilesTest, ALinkedSettingsFileKeepsItsLink) {
    const fs::path Target = Desk.ConfigHome().parent_path() / "dotfiles" / "Config.xml";
    WriteFile(Target, Presets(3, 35));
    fs::create_directories(Desk.ConfigFile().parent_path());
    fs::create_symlink("../../../dotfiles/Config.xml", Desk.ConfigFile());
    RunAndClose(Desk.Environment(), 9);
    EXPECT_TRUE(fs::is_symlink(Desk.ConfigFile()));
    const std::string Saved = testsupport::FileBytes(Target);
    EXPECT_NE(Saved.find("<Set1 Type=\"9\">9</Set1>"), std::string::npos) << Saved;
    EXPECT_NE(Saved.find("<Set2 Type=\"9\">35</Set2>"), std::string::npos) << Saved;
    EXPECT_EQ(std::distance(fs::directory_iterator(Target.parent_path()), fs::directory_iterator()), 1);
}

// Each file shows the error box at start, and the window opens after it: no crash, no hang, no silent end.
TEST_F(FilesTest, HostileSettingsFilesShowTheErrorBox) {
    const fs::path File = Desk.ConfigFile();
    const struct {
        const char* Name;
        std::function<void()> Make;
    } Cases[] = {
        {"markup", // shown as it is written, not as rich text with a link
         [&] {
             WriteFile(File, "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1>&lt;b&gt;x&lt;/b&gt;"
                             "&lt;a href=\"x\"&gt;link&lt;/a&gt;</Set1></Set></root>");
         }},
        {"entity-chain", // 30,000 entities, each referring to the one before
         [&] {
             std::string Text = "<!DOCTYPE root [\n<!ENTITY e0 \"7\">\n";
             for (int I = 1; I < 30000; ++I) {
                 Text += "<!ENTITY e" + std::to_string(I) + " \"&e" + std::to_string(I - 1) + ";\">\n";
             }
             WriteFile(File, Text + "]>\n<root><Set><Set1>&e29999;</Set1></Set></root>\n");
         }},
        {"fifo",
         [&] {
             ::mkfifo(File.c_str(), 0600);
         }},
        {"device",
         [&] {
             fs::create_symlink("/dev/zero", File);
         }},
        {"huge",
         [&] {
             WriteFile(File, Presets(3, 4));
             fs::resize_file(File, (16u << 20) + 1);
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(File);
        fs::create_directories(File.parent_path());
        C.Make();
        TChild App = Desk.Start(kProgram);
        const auto Box = Desk.WaitForWindow(kErrorBoxTitle, 20s);
        ASSERT_TRUE(Box) << "the error box shows";
        std::printf("screenshot: %s\n", Shot(std::string("hostile-") + C.Name).c_str());
        Desk.Key(*Box, "Return");
        const auto Window = Desk.WaitForWindow(kTitle);
        ASSERT_TRUE(Window) << "the window opens after it";
        EXPECT_TRUE(App.Running());
    }
}

} // namespace
} // namespace e2e

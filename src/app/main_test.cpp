#include "app/main.h"

#include "os/MouseSpeed.h"
#include "rtl/Exceptions.h"
#include "support/FakeShellFolders.h"
#include "support/Orvin.h"
#include "ui/Application.h"

#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

// The system pointer speed as the window sees it; each set remembers the cursor shown meanwhile.
class TFakeMouseSpeed : public os::IMouseSpeed {
public:
    TFakeMouseSpeed(std::optional<std::int32_t> Speed, ui::TScreen& Screen)
        : FSpeed(Speed), FScreen(Screen) {}
    std::optional<std::int32_t> GetSpeed() override { return FSpeed; }
    void SetSpeed(std::int32_t Speed) override {
        Sets.push_back(Speed);
        CursorsDuringSet.push_back(FScreen.Cursor());
        if (Refusal)
            throw rtl::EOSError(*Refusal);
    }
    std::optional<rtl::String> Refusal; // what every set raises once given, as a desktop that cannot set it
    std::vector<std::int32_t> Sets;
    std::vector<ui::TCursor> CursorsDuringSet;

private:
    std::optional<std::int32_t> FSpeed;
    ui::TScreen& FScreen;
};

struct TRecordingErrorBox : ui::IErrorBox {
    std::vector<rtl::String> Messages;
    void ShowError(const rtl::String&, const rtl::String& Message) override { Messages.push_back(Message); }
};

void WriteFile(const fs::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The file as the program writes it on a close with presets A and B, starting from no file.
std::string FreshFile(int A, int B) {
    return kDeclaration + "\n<root>\n\t<Set>\n\t\t<Set1 Type=\"9\">" + std::to_string(A) +
           "</Set1>\n\t\t<Set2 Type=\"9\">" + std::to_string(B) + "</Set2>\n\t</Set>\n</root>\n";
}

// The same written again by a later save, which reads the file: white space between elements is not kept.
std::string SavedAgain(int A, int B) {
    return kDeclaration + "\n<root><Set><Set1 Type=\"9\">" + std::to_string(A) + "</Set1><Set2 Type=\"9\">" +
           std::to_string(B) + "</Set2></Set></root>\n";
}

// A private data folder per test, reached the way the program reaches it.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folders.emplace(rtl::Utf8ToString(Root.string()));
        support::SetOrvinServices(&*Folders, nullptr);
        ASSERT_TRUE(support::PrepareAppDataFolder(u"Tavelko", false));
        Config = fs::path(rtl::StringToUtf8(support::UserAppDataDir())) / "Config.xml";
        App.SetErrorBox(&Box);
        App.Screen().SetMenuFont({u"Menu Sans", 9});
    }
    void TearDown() override { support::SetOrvinServices(nullptr, nullptr); }

    TmainForm& Create(std::optional<std::int32_t> SystemSpeed, rtl::String FirstArgument = u"") {
        Speed.emplace(SystemSpeed, App.Screen());
        return App.CreateForm<TmainForm>(*Speed, std::move(FirstArgument));
    }

    testsupport::TScratchFolder Scratch{"tavelko-main"};
    fs::path Root = Scratch.Path();
    fs::path Config;
    std::optional<TFakeShellFolders> Folders;
    TRecordingErrorBox Box;
    ui::TApplication App{u"Tavelko"};
    std::optional<TFakeMouseSpeed> Speed;
};

TEST_F(MainFormTest, FirstRunSelectsTheSystemSpeedAndUsesItForBothPresets) {
    TmainForm& Form = Create(7);
    EXPECT_TRUE(Box.Messages.empty());
    EXPECT_EQ(Form.RGSPEED.ItemIndex(), 6);
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(7)");
    EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(7)");
    EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 7");
    EXPECT_FALSE(Form.TrayIcon.Visible());
    EXPECT_EQ(Form.Font(), (ui::TFont{u"Menu Sans", 10}));
    EXPECT_TRUE(Speed->Sets.empty()) << "creating the window applies nothing";
    // The store writes a new file at once, and nothing of the load is saved.
    const std::string Text = testsupport::FileBytes(Config);
    EXPECT_NE(Text.find("<root"), std::string::npos);
    EXPECT_EQ(Text.find("Set"), std::string::npos);
}

TEST_F(MainFormTest, TheSystemSpeedIsLimitedByTheGroupButStaysTheRawPresetDefault) {
    struct Case {
        std::optional<std::int32_t> System;
        int ItemIndex;
        std::int32_t Slot0;   // seen in the hint and in what "更新" stores
        std::int32_t Applied; // what "更新" sends to the system
        std::u16string Preset;
    };
    const Case Cases[] = {
        {20, 19, 20, 20, u"設定１(20)"},
        {1, 0, 1, 1, u"設定１(1)"},
        {25, 19, 20, 20, u"設定１(25)"},
        {0, -1, 0, 1, u"設定１(0)"},
        {-5, -1, 0, 1, u"設定１(-5)"},
        {std::nullopt, 9, 10, 10, u"設定１(10)"},
        {INT32_MIN, -1, 0, 1, u"設定１(-2147483648)"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.System.value_or(-999));
        fs::remove(Config);
        ui::TApplication Local(u"Tavelko");
        Local.SetErrorBox(&Box);
        TFakeMouseSpeed Fake(C.System, Local.Screen());
        TmainForm& Form = Local.CreateForm<TmainForm>(Fake, u"");
        EXPECT_EQ(Form.RGSPEED.ItemIndex(), C.ItemIndex);
        EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - " + rtl::IntToStr(C.Slot0));
        EXPECT_EQ(Form.TBSet1.Caption(), C.Preset);
        Form.TBSet2.Click();
        EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(" + rtl::IntToStr(C.Slot0) + u")");
        Form.TBApply.Click();
        EXPECT_EQ(Fake.Sets, std::vector<std::int32_t>{C.Applied});
    }
    EXPECT_TRUE(Box.Messages.empty());
}

TEST_F(MainFormTest, OnlyExactlySlashTShowsTheTrayIconAtStart) {
    struct Case {
        std::u16string Argument;
        bool Visible;
    };
    const Case Cases[] = {{u"/T", true},  {u"/t", false},    {u"", false},
                          {u"-T", false}, {u"/Tray", false}, {u"/T ", false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Argument));
        ui::TApplication Local(u"Tavelko");
        TFakeMouseSpeed Fake(12, Local.Screen());
        TmainForm& Form = Local.CreateForm<TmainForm>(Fake, C.Argument);
        EXPECT_EQ(Form.TrayIcon.Visible(), C.Visible);
        EXPECT_EQ(Form.TrayIcon.ShownImage(), ui::TTrayIcon::kMainIcon);
        EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 12");
    }
}

TEST_F(MainFormTest, ApplyUsesTheSelectionWithTheBusyCursorAndLeavesTheTrayAlone) {
    TmainForm& Form = Create(5);
    Form.TBApply.Click(); // unchanged selection still reaches the system
    Form.RGSPEED.SetItemIndex(13);
    Form.TBApply.Click();
    EXPECT_EQ(Speed->Sets, (std::vector<std::int32_t>{5, 14}));
    EXPECT_EQ(Speed->CursorsDuringSet, (std::vector<ui::TCursor>{ui::crHourGlass, ui::crHourGlass}));
    EXPECT_EQ(App.Screen().Cursor(), ui::crDefault);
    EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 5");
    EXPECT_EQ(Form.TrayIcon.IconIndex(), 0);
}

TEST_F(MainFormTest, PresetButtonsStoreTheSelectionInTheirCaptionsAndTheFileAtOnce) {
    TmainForm& Form = Create(5);
    Form.RGSPEED.SetItemIndex(6);
    Form.TBSet1.Click();
    EXPECT_EQ(testsupport::FileBytes(Config), FreshFile(7, 5)) << "what a close would write";
    Form.RGSPEED.SetItemIndex(14);
    Form.TBSet2.Click();
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(7)");
    EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(15)");
    EXPECT_TRUE(Speed->Sets.empty());
    EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 5");
    EXPECT_TRUE(Box.Messages.empty());
    EXPECT_EQ(testsupport::FileBytes(Config), SavedAgain(7, 15));
    Form.UserClose();
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(testsupport::FileBytes(Config), SavedAgain(7, 15));
}

TEST_F(MainFormTest, APresetWhoseSaveFailsStaysSetAndIsSavedByTheNextSave) {
    TmainForm& Form = Create(5);
    fs::remove_all(Config.parent_path());
    Form.RGSPEED.SetItemIndex(6);
    Form.TBSet1.Click();
    ASSERT_EQ(Box.Messages.size(), 1U) << "the save's error is shown";
    EXPECT_NE(Box.Messages[0].find(u"Config.xml"), rtl::String::npos) << rtl::StringToUtf8(Box.Messages[0]);
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(7)");
    EXPECT_FALSE(App.Terminated());
    fs::create_directories(Config.parent_path());
    Form.UserClose();
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(testsupport::FileBytes(Config), FreshFile(7, 5));
}

// A file the start cannot read (held, denied, an I/O error; here what a test can make on every system)
// leaves the presets unknown: no save writes the zeros in their slots over the file's values, and the first
// save that reads the file takes them from it.
TEST_F(MainFormTest, PresetsTheStartCouldNotReadAreTakenFromTheFileByTheFirstSaveThatReadsIt) {
    const struct {
        const char* Name;
        std::function<void()> Spoil;
    } Cases[] = {
        {"a folder in its place",
         [&] {
             fs::create_directory(Config);
         }},
        {"larger than a settings file may be",
         [&] {
             WriteFile(Config, kDeclaration + "<root/>");
             fs::resize_file(Config, (16u << 20) + 1);
         }},
    };
    const auto Spoilt = [&] {
        return fs::is_directory(Config) ? std::uintmax_t{0} : fs::file_size(Config);
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Config);
        C.Spoil();
        const std::uintmax_t Before = Spoilt();
        Box.Messages.clear();
        ui::TApplication Local(u"Tavelko");
        Local.SetErrorBox(&Box);
        TFakeMouseSpeed Fake(11, Local.Screen());
        TmainForm& Form = Local.CreateForm<TmainForm>(Fake, u"");
        ASSERT_EQ(Box.Messages.size(), 1U);
        EXPECT_EQ(Form.TBSet2.Caption(), u"設定２");
        // Still unreadable: the set shows the error and keeps the preset, the file stays as it is.
        Form.RGSPEED.SetItemIndex(6);
        Form.TBSet1.Click();
        EXPECT_EQ(Box.Messages.size(), 2U);
        EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(7)");
        EXPECT_EQ(Spoilt(), Before);
        // Readable again: the close takes preset 2 from the file and writes it back as it was.
        fs::remove_all(Config);
        WriteFile(Config, kDeclaration +
                              "<root><Set><Set1 Type=\"9\">3</Set1><Set2 Type=\"9\">35</Set2></Set></root>");
        Form.UserClose();
        EXPECT_EQ(Box.Messages.size(), 2U);
        EXPECT_TRUE(Local.Terminated());
        EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(35)");
        EXPECT_EQ(testsupport::FileBytes(Config), SavedAgain(7, 35));
    }
}

// Bad content met by that save, unlike at start, leaves its preset unknown: its text stays in the file for
// the user to mend, no box comes up, and the preset that reads is taken.
TEST_F(MainFormTest, BadContentMetByTheSaveThatReadsUnknownPresetsKeepsItsText) {
    fs::create_directory(Config);
    TmainForm& Form = Create(11, u"/T");
    ASSERT_EQ(Box.Messages.size(), 1U);
    fs::remove(Config);
    WriteFile(Config,
              kDeclaration + "<root><Set><Set1 Type=\"9\">abc</Set1><Set2 Type=\"9\">5</Set2></Set></root>");
    Form.RGSPEED.SetItemIndex(8);
    Form.TBSet2.Click();
    EXPECT_EQ(Box.Messages.size(), 1U);
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１");
    EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(9)");
    EXPECT_EQ(testsupport::FileBytes(Config),
              kDeclaration +
                  "\n<root><Set><Set1 Type=\"9\">abc</Set1><Set2 Type=\"9\">9</Set2></Set></root>\n");
    Form.TrayIcon.DblClick();
    EXPECT_EQ(Form.TrayIcon.IconIndex(), 2) << "the double click passes over it";
    // Mended by the user: the next save takes it.
    WriteFile(Config,
              kDeclaration + "<root><Set><Set1 Type=\"9\">4</Set1><Set2 Type=\"9\">9</Set2></Set></root>");
    Form.UserClose();
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(Box.Messages.size(), 1U);
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(4)");
    EXPECT_EQ(testsupport::FileBytes(Config), SavedAgain(4, 9));
}

TEST_F(MainFormTest, DoubleClickCyclesTheSlotsAppliesThemClampedAndShowsTheStoredValue) {
    WriteFile(Config,
              kDeclaration + "<root><Set><Set1 Type=\"9\">35</Set1><Set2 Type=\"9\">-3</Set2></Set></root>");
    TmainForm& Form = Create(8, u"/T");
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(35)");
    EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(-3)");
    // Changing the selection without "更新" does not change slot 0.
    Form.RGSPEED.SetItemIndex(2);

    struct Step {
        int IconIndex;
        std::u16string Hint;
        std::int32_t Applied;
    };
    const Step Steps[] = {
        {1, u"Tavelko - 35", 20}, {2, u"Tavelko - -3", 1}, {0, u"Tavelko - 8", 8}, {1, u"Tavelko - 35", 20}};
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.IconIndex);
        Form.TrayIcon.DblClick();
        EXPECT_EQ(Form.TrayIcon.IconIndex(), S.IconIndex);
        EXPECT_EQ(Form.TrayIcon.ShownImage(), S.IconIndex);
        EXPECT_EQ(Form.TrayIcon.Hint(), S.Hint);
        EXPECT_EQ(Speed->Sets.back(), S.Applied);
        EXPECT_EQ(Speed->CursorsDuringSet.back(), ui::crHourGlass);
    }
    EXPECT_EQ(Form.RGSPEED.ItemIndex(), 2);
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(35)");
}

TEST_F(MainFormTest, MinimiseAndTheRightButtonMoveTheWindowToTheTrayAndBack) {
    TmainForm& Form = Create(8);
    App.Run();
    ASSERT_TRUE(Form.Visible());
    Form.TBMin.Click();
    EXPECT_FALSE(Form.Visible());
    EXPECT_TRUE(Form.TrayIcon.Visible());
    EXPECT_EQ(Form.TrayIcon.ShownImage(), ui::TTrayIcon::kMainIcon);

    for (ui::TMouseButton Button : {ui::TMouseButton::mbLeft, ui::TMouseButton::mbMiddle}) {
        Form.TrayIcon.MouseDown(Button, 0, 0, 0);
        EXPECT_FALSE(Form.Visible());
    }
    Form.TrayIcon.MouseDown(ui::TMouseButton::mbRight, ui::ssRight, 0, 0);
    EXPECT_TRUE(Form.Visible());

    // Minimising again leaves the icon's image and hint as they are.
    Form.TrayIcon.DblClick();
    Form.TBMin.Click();
    EXPECT_FALSE(Form.Visible());
    EXPECT_TRUE(Form.TrayIcon.Visible());
    EXPECT_EQ(Form.TrayIcon.ShownImage(), 1);
    EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 8");
}

TEST_F(MainFormTest, CloseWritesBothPresetsAndEndsTheProgram) {
    TmainForm& Form = Create(4);
    Form.RGSPEED.SetItemIndex(11);
    Form.TBSet1.Click();
    EXPECT_EQ(testsupport::FileBytes(Config), FreshFile(12, 4));
    Form.TBClose.Click();
    EXPECT_TRUE(Box.Messages.empty());
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(testsupport::FileBytes(Config), SavedAgain(12, 4));
}

TEST_F(MainFormTest, ASpeedTheDesktopRefusesShowsItsMessageAndTheWindowCarriesOn) {
    TmainForm& Form = Create(std::nullopt, u"/T");
    const rtl::String Message = u"このデスクトップ (Hyprland) ではマウスの速度を変更できません";
    Speed->Refusal = Message;
    Form.RGSPEED.SetItemIndex(4);
    Form.TBSet1.Click();
    Form.TBApply.Click();
    Form.TrayIcon.DblClick();
    EXPECT_EQ(Box.Messages, (std::vector<rtl::String>{Message, Message}));
    EXPECT_EQ(Speed->Sets, (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(App.Screen().Cursor(), ui::crDefault);
    EXPECT_EQ(Form.TrayIcon.IconIndex(), 1) << "the cycle has moved on to preset 1";
    Form.TBClose.Click();
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(testsupport::FileBytes(Config), SavedAgain(5, 10));
}

TEST_F(MainFormTest, CloseKeepsForeignContentAndRewritesAnUnchangedFile) {
    const std::string Original =
        kDeclaration +
        "<root><Other a=\"1\">x</Other><Set><Set1 Type=\"9\">6</Set1><Keep>k</Keep></Set></root>";
    WriteFile(Config, Original);
    TmainForm& Form = Create(9);
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(6)");
    EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(9)");
    fs::remove(Config);
    WriteFile(Config, Original); // what another hand wrote meanwhile is read again at the close
    Form.UserClose();
    const std::string Text = testsupport::FileBytes(Config);
    EXPECT_NE(Text.find("<Other a=\"1\">x</Other>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("<Set1 Type=\"9\">6</Set1><Keep>k</Keep>"), std::string::npos) << Text;
    const auto Set2 = Text.find("<Set2 Type=\"9\">9</Set2>");
    EXPECT_NE(Set2, std::string::npos) << Text;
    EXPECT_GT(Set2, Text.find("<Keep>")) << "a missing value is appended last";
    EXPECT_TRUE(App.Terminated());
}

TEST_F(MainFormTest, AnUnreadablePresetIsShownAndLeavesTheCaptionsAndHint) {
    struct Case {
        const char* Name;
        std::string Set;
        std::u16string Message; // empty: any parser message
        std::int32_t Written1;  // what the close writes over it
        std::int32_t Written2;
    };
    const Case Cases[] = {
        {"malformed", "<Set><Set1>3</Set1>", u"", 0, 0},
        // Each preset reads on its own: a bad Set1 once left Set2 at 0, which the close wrote over its 5.
        {"text in Set1", "<Set><Set1 Type=\"9\">abc</Set1><Set2 Type=\"9\">5</Set2></Set>",
         u"'abc' は整数ではありません", 0, 5},
        {"empty Set1", "<Set><Set1 Type=\"9\"></Set1></Set>", u"'' は整数ではありません", 0, 11},
        {"text in both", "<Set><Set1 Type=\"9\">abc</Set1><Set2 Type=\"9\">x</Set2></Set>",
         u"'abc' は整数ではありません", 0, 0},
        {"text in Set2", "<Set><Set1 Type=\"9\">4</Set1><Set2 Type=\"9\">abc</Set2></Set>",
         u"'abc' は整数ではありません", 4, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Config, kDeclaration + "<root>" + C.Set + "</root>");
        Box.Messages.clear();
        ui::TApplication Local(u"Tavelko");
        Local.SetErrorBox(&Box);
        TFakeMouseSpeed Fake(11, Local.Screen());
        Local.Screen().SetMenuFont({u"Menu Sans", 9});
        TmainForm& Form = Local.CreateForm<TmainForm>(Fake, u"/T");
        ASSERT_EQ(Box.Messages.size(), 1U);
        if (!C.Message.empty()) {
            EXPECT_EQ(Box.Messages[0], C.Message);
        }
        EXPECT_EQ(Form.TBSet1.Caption(), u"設定１");
        EXPECT_EQ(Form.TBSet2.Caption(), u"設定２");
        EXPECT_EQ(Form.TrayIcon.Hint(), u"");
        // The steps before the load ran, the ones after it did not.
        EXPECT_TRUE(Form.TrayIcon.Visible());
        EXPECT_EQ(Form.Font(), (ui::TFont{u"Menu Sans", 10}));
        EXPECT_EQ(Form.RGSPEED.ItemIndex(), 10);
        // The presets in force are seen on the tray icon.
        Form.TrayIcon.DblClick();
        EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - " + rtl::IntToStr(C.Written1));
        EXPECT_EQ(Fake.Sets.back(), std::max(C.Written1, 1));

        if (std::string_view(C.Name) == "malformed") {
            // The close fails the same way: nothing is written and the window stays.
            const std::string Before = testsupport::FileBytes(Config);
            Form.UserClose();
            EXPECT_EQ(Box.Messages.size(), 2U);
            EXPECT_FALSE(Local.Terminated());
            EXPECT_EQ(testsupport::FileBytes(Config), Before);
            fs::remove(Config);
        }
        Form.UserClose();
        EXPECT_TRUE(Local.Terminated());
        const std::string Text = testsupport::FileBytes(Config);
        EXPECT_NE(Text.find("<Set1 Type=\"9\">" + std::to_string(C.Written1) + "</Set1>"), std::string::npos)
            << Text;
        EXPECT_NE(Text.find("<Set2 Type=\"9\">" + std::to_string(C.Written2) + "</Set2>"), std::string::npos)
            << Text;
    }
}

TEST_F(MainFormTest, AFolderThatIsGoneAtTheCloseKeepsTheWindowOpen) {
    TmainForm& Form = Create(3);
    fs::remove_all(Config.parent_path());
    Form.UserClose();
    EXPECT_EQ(Box.Messages.size(), 1U);
    EXPECT_FALSE(App.Terminated());
    // Once the folder is back the close goes through.
    fs::create_directories(Config.parent_path());
    Form.UserClose();
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(testsupport::FileBytes(Config), FreshFile(3, 3));
}

// ---- requests from a later start

TEST_F(MainFormTest, VerbsMoveAsTheTrayIconDoesAndSetItsHint) {
    WriteFile(Config,
              kDeclaration + "<root><Set><Set1 Type=\"9\">3</Set1><Set2 Type=\"9\">17</Set2></Set></root>");
    TmainForm& Form = Create(8, u"/T");
    Form.ListenForRequests();
    struct Step {
        ui::TRemoteVerb Verb;
        int IconIndex;
        std::int32_t Applied;
    };
    const Step Steps[] = {
        {ui::TRemoteVerb::rvNext, 1, 3},    {ui::TRemoteVerb::rvNext, 2, 17},
        {ui::TRemoteVerb::rvNext, 0, 8},    {ui::TRemoteVerb::rvPreset2, 2, 17},
        {ui::TRemoteVerb::rvPreset1, 1, 3}, {ui::TRemoteVerb::rvPreset1, 1, 3},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(static_cast<int>(S.Verb));
        ASSERT_EQ(Form.Remote.Accept({S.Verb, {}}), ui::TRemoteAnswer::raAccepted);
        Form.Remote.Perform();
        EXPECT_EQ(Form.TrayIcon.IconIndex(), S.IconIndex);
        EXPECT_EQ(Form.TrayIcon.ShownImage(), S.IconIndex);
        EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - " + rtl::IntToStr(S.Applied));
        EXPECT_EQ(Speed->Sets.back(), S.Applied);
    }
    EXPECT_FALSE(Form.Visible());
    ASSERT_EQ(Form.Remote.Accept({ui::TRemoteVerb::rvShow, {}}), ui::TRemoteAnswer::raAccepted);
    Form.Remote.Perform();
    EXPECT_TRUE(Form.Visible());
    EXPECT_EQ(Form.TrayIcon.IconIndex(), 1) << "showing moves no slot";
}

TEST_F(MainFormTest, RequestsWaitForTheWindowAndAreRefusedWhileABoxIsUp) {
    TmainForm& Form = Create(8, u"/T");
    EXPECT_EQ(Form.Remote.Accept({ui::TRemoteVerb::rvNext, {}}), ui::TRemoteAnswer::raNotReady);
    Form.ListenForRequests();
    // A box that, while it is up, is asked for another request: it runs a message loop of its own.
    struct TAskingBox : ui::IErrorBox {
        TmainForm* Form = nullptr;
        std::optional<ui::TRemoteAnswer> Answer;
        void ShowError(const rtl::String&, const rtl::String&) override {
            Answer = Form->Remote.Accept({ui::TRemoteVerb::rvNext, {}});
        }
    } Asking;
    Asking.Form = &Form;
    App.SetErrorBox(&Asking);
    Speed->Refusal = u"refused";
    ASSERT_EQ(Form.Remote.Accept({ui::TRemoteVerb::rvNext, {}}), ui::TRemoteAnswer::raAccepted);
    Form.Remote.Perform();
    EXPECT_EQ(Asking.Answer, ui::TRemoteAnswer::raRefused);
    EXPECT_EQ(Form.Remote.Accept({ui::TRemoteVerb::rvNext, {}}), ui::TRemoteAnswer::raAccepted)
        << "the box is gone";
}

// A preset the start could not read is not known, and no move applies it: it once gave its 0, speed 1, and
// the tip "Tavelko - 0". /Preset1 and /Preset2 read the file again and are refused while it stays unreadable;
// the double click and /Next pass over it.
TEST_F(MainFormTest, UnknownPresetsAreNeverAppliedAndARequestForOneReadsTheFileAgain) {
    fs::create_directory(Config);
    TmainForm& Form = Create(11, u"/T");
    ASSERT_EQ(Box.Messages.size(), 1U);
    Form.ListenForRequests();
    const auto Request = [&](ui::TRemoteVerb Verb) {
        const ui::TRemoteAnswer Answer = Form.Remote.Accept({Verb, {}});
        Form.Remote.Perform();
        return Answer;
    };
    EXPECT_EQ(Request(ui::TRemoteVerb::rvPreset1), ui::TRemoteAnswer::raPresetUnknown);
    EXPECT_EQ(Request(ui::TRemoteVerb::rvPreset2), ui::TRemoteAnswer::raPresetUnknown);
    EXPECT_TRUE(Speed->Sets.empty()) << "nothing moves";
    EXPECT_EQ(Form.TrayIcon.Hint(), u"");

    Form.TrayIcon.DblClick();
    EXPECT_EQ(Request(ui::TRemoteVerb::rvNext), ui::TRemoteAnswer::raAccepted);
    EXPECT_EQ(Speed->Sets, (std::vector<std::int32_t>{11, 11})) << "slot 0 each time";
    EXPECT_EQ(Form.TrayIcon.IconIndex(), 0);
    EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 11");
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１");
    EXPECT_EQ(Box.Messages.size(), 1U);

    // Readable again: the request takes both presets from the file and applies its own.
    fs::remove(Config);
    WriteFile(Config,
              kDeclaration + "<root><Set><Set1 Type=\"9\">3</Set1><Set2 Type=\"9\">17</Set2></Set></root>");
    EXPECT_EQ(Request(ui::TRemoteVerb::rvPreset1), ui::TRemoteAnswer::raAccepted);
    EXPECT_EQ(Speed->Sets.back(), 3);
    EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 3");
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１(3)");
    EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(17)");
    Form.TrayIcon.DblClick();
    EXPECT_EQ(Speed->Sets.back(), 17);
    EXPECT_EQ(Box.Messages.size(), 1U);
}

// A request that reads the file again takes each preset on its own. One whose content is no integer stays
// unknown: its own request is refused (the sender says why) and no box opens in the running copy, /Next
// passes over it, and no save writes over its text. It once became 0, applied as speed 1, and the sound
// preset beside it was never read: /Preset2 applied 0 and the close wrote 0 over the file's 15.
TEST_F(MainFormTest, ARequestThatReadsBadContentTakesTheSoundPresetAndRefusesTheBadOne) {
    fs::create_directory(Config);
    TmainForm& Form = Create(11, u"/T");
    ASSERT_EQ(Box.Messages.size(), 1U);
    Form.ListenForRequests();
    fs::remove(Config);
    const std::string Set = "<root><Set><Set1 Type=\"9\">abc</Set1><Set2 Type=\"9\">15</Set2></Set></root>";
    WriteFile(Config, kDeclaration + Set);
    const auto Request = [&](ui::TRemoteVerb Verb) {
        const ui::TRemoteAnswer Answer = Form.Remote.Accept({Verb, {}});
        Form.Remote.Perform();
        return Answer;
    };
    EXPECT_EQ(Request(ui::TRemoteVerb::rvPreset2), ui::TRemoteAnswer::raAccepted);
    EXPECT_EQ(Speed->Sets, std::vector<std::int32_t>{15});
    EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - 15");
    EXPECT_EQ(Form.TBSet1.Caption(), u"設定１");
    EXPECT_EQ(Form.TBSet2.Caption(), u"設定２(15)");

    EXPECT_EQ(Request(ui::TRemoteVerb::rvPreset1), ui::TRemoteAnswer::raPresetUnknown);
    EXPECT_EQ(Request(ui::TRemoteVerb::rvNext), ui::TRemoteAnswer::raAccepted);
    EXPECT_EQ(Request(ui::TRemoteVerb::rvNext), ui::TRemoteAnswer::raAccepted);
    EXPECT_EQ(Speed->Sets, (std::vector<std::int32_t>{15, 11, 15})) << "preset 1 is passed over";
    EXPECT_EQ(Box.Messages.size(), 1U);

    Form.UserClose();
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(Box.Messages.size(), 1U);
    EXPECT_EQ(testsupport::FileBytes(Config), kDeclaration + "\n" + Set + "\n") << "no 0 written over either";
}

// Requests that waited together (a burst while an apply held the window) are applied once, at the slot they
// end at, and the icon and the tip show that slot.
TEST_F(MainFormTest, RequestsThatWaitedTogetherAreAppliedOnceAtTheSlotTheyEndAt) {
    WriteFile(Config,
              kDeclaration + "<root><Set><Set1 Type=\"9\">3</Set1><Set2 Type=\"9\">17</Set2></Set></root>");
    TmainForm& Form = Create(8, u"/T");
    Form.ListenForRequests();
    using enum ui::TRemoteVerb;
    struct Case {
        std::vector<ui::TRemoteVerb> Burst;
        int IconIndex;
        std::int32_t Applied;
    };
    const Case Cases[] = {
        {{rvNext, rvNext}, 2, 17},        {{rvNext, rvNext, rvNext, rvNext}, 0, 8},
        {{rvPreset2, rvNext}, 0, 8},      {{rvNext, rvPreset1}, 1, 3},
        {{rvNext, rvNext, rvNext}, 1, 3}, {std::vector<ui::TRemoteVerb>(1000, rvNext), 2, 17},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Burst.size());
        const std::size_t Before = Speed->Sets.size();
        for (ui::TRemoteVerb Verb : C.Burst) {
            ASSERT_EQ(Form.Remote.Accept({Verb, {}}), ui::TRemoteAnswer::raAccepted);
        }
        for (std::size_t I = 0; I < C.Burst.size(); ++I) {
            Form.Remote.Perform();
        }
        EXPECT_EQ(Speed->Sets.size(), Before + 1) << "one apply";
        EXPECT_EQ(Speed->Sets.back(), C.Applied);
        EXPECT_EQ(Form.TrayIcon.IconIndex(), C.IconIndex);
        EXPECT_EQ(Form.TrayIcon.Hint(), u"Tavelko - " + rtl::IntToStr(C.Applied));
    }
}

TEST_F(MainFormTest, TheStatusIsTheSlotInForceAndTheSpeedLastApplied) {
    WriteFile(Config,
              kDeclaration + "<root><Set><Set1 Type=\"9\">30</Set1><Set2 Type=\"9\">17</Set2></Set></root>");
    TmainForm& Form = Create(8, u"/T");
    Form.PublishStatus(std::nullopt);
    EXPECT_EQ(Form.Remote.Slot(), 0);
    EXPECT_EQ(Form.Remote.Speed(), 8) << "the speed read at start";
    Form.TrayIcon.DblClick();
    Form.PublishStatus(20);
    EXPECT_EQ(Form.Remote.Slot(), 1);
    EXPECT_EQ(Form.Remote.Speed(), 20);
}

} // namespace
} // namespace app

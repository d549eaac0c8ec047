#include "app/main.h"

#include "os/MouseSpeed.h"
#include "rtl/Exceptions.h"
#include "rtl/Translation.h"
#include "settings/XMLIniFiles.h"
#include "support/Orvin.h"
#include "ui/Application.h"
#include "xml/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace app {

TmainForm* mainForm = nullptr;

namespace {

// What the window assumes when the system will not tell its pointer speed.
constexpr std::int32_t kFallbackSpeed = 10;

// At log-on virus scanners and backup or sync clients may hold Config.xml for seconds: the start waits that
// long for it, the saves only as long as the file system's default.
constexpr std::chrono::seconds kStartBusyFileWait{5};

const char16_t* const kPresetNames[] = {nullptr, u"Set1", u"Set2"};
// TRANSLATORS: the caption of a preset's tool button once it holds a speed (%1$s): preset 1 (the noun).
const char* const kPresetCaptions[] = {nullptr, rtl::TrNoop("設定１(%1$s)"),
                                       // TRANSLATORS: the caption of a preset's tool button once it holds a
                                       // speed (%1$s): preset 2 (the noun).
                                       rtl::TrNoop("設定２(%1$s)")};

rtl::String ConfigFileName() {
    return support::UserAppDataDir() + u"Config.xml";
}

rtl::String Decimal(std::int32_t Value) {
    return rtl::IntToStr(Value);
}

} // namespace

TmainForm::TmainForm(ui::TApplication& Application, os::IMouseSpeed& MouseSpeed, rtl::String FirstArgument)
    : ui::TForm(Application), FMouseSpeed(MouseSpeed), FFirstArgument(std::move(FirstArgument)) {
    SetCaption(u"Tavelko");
    SetClientSize(526, 426);
    SetBorderStyle(ui::TBorderStyle::bsDialog);
    SetPosition(ui::TPosition::poScreenCenter);
    SetFont({u"Segoe UI", 9});

    ToolBar.SetAlign(ui::TAlign::alTop);
    ToolBar.SetHeight(29);
    ToolBar.SetButtonHeight(23);
    ToolBar.SetButtonWidth(46);
    ToolBar.SetShowCaptions(true);
    ToolBar.SetTabOrder(1);
    const struct {
        ui::TToolButton& Button;
        const char* Caption;
        void (TmainForm::*Click)(ui::TObject*);
    } Buttons[] = {
        // TRANSLATORS: a tool button: applies the chosen speed to the system.
        {TBApply, rtl::TrNoop("更新"), &TmainForm::TBApplyClick},
        {ToolButton1, nullptr, nullptr},
        // TRANSLATORS: a tool button: hides the window to the tray.
        {TBMin, rtl::TrNoop("最小化"), &TmainForm::TBMinClick},
        {ToolButton2, nullptr, nullptr},
        // TRANSLATORS: a tool button that keeps the chosen speed as preset 1; "preset 1" is a noun here.
        {TBSet1, rtl::TrNoop("設定１"), &TmainForm::TBSet1Click},
        // TRANSLATORS: a tool button that keeps the chosen speed as preset 2; "preset 2" is a noun here.
        {TBSet2, rtl::TrNoop("設定２"), &TmainForm::TBSet2Click},
        {ToolButton3, nullptr, nullptr},
        // TRANSLATORS: a tool button: closes the program.
        {TBClose, rtl::TrNoop("終了"), &TmainForm::TBCloseClick},
        {ToolButton4, nullptr, nullptr},
    };
    for (const auto& B : Buttons) {
        if (B.Caption == nullptr) {
            B.Button.SetStyle(ui::TToolButtonStyle::tbsSeparator);
            B.Button.SetWidth(8);
        } else {
            B.Button.SetCaption(rtl::Tr(B.Caption));
            B.Button.SetAutoSize(true);
            B.Button.OnClick = [this, Click = B.Click](ui::TObject* Sender) {
                (this->*Click)(Sender);
            };
        }
        ToolBar.Add(B.Button);
    }

    RGSPEED.SetAlign(ui::TAlign::alClient);
    // TRANSLATORS: the caption of the group of the twenty speeds: the pointer's speed.
    RGSPEED.SetCaption(rtl::Tr("移動速度"));
    RGSPEED.SetColumns(5);
    std::vector<rtl::String> Items;
    for (int I = 1; I <= 20; ++I) {
        Items.push_back(Decimal(I));
    }
    RGSPEED.SetItems(std::move(Items));
    RGSPEED.SetTabOrder(0);

    ImageList.SetSize(32, 32);
    for (const char16_t* Name : {u"tray0", u"tray1", u"tray2"}) {
        ImageList.Add(Name);
    }
    TrayIcon.SetIcons(&ImageList);
    TrayIcon.OnDblClick = [this](ui::TObject* Sender) {
        TrayIconDblClick(Sender);
    };
    TrayIcon.OnMouseDown = [this](ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                  int Y) {
        TrayIconMouseDown(Sender, Button, Shift, X, Y);
    };

    OnCreate = [this](ui::TObject* Sender) {
        FormCreate(Sender);
    };
    OnCloseQuery = [this](ui::TObject* Sender, bool& CanClose) {
        FormCloseQuery(Sender, CanClose);
    };
}

void TmainForm::FormCreate(ui::TObject*) {
    TrayIcon.SetVisible(FFirstArgument == u"/T");

    ui::TFont WindowFont = Font();
    WindowFont.Name = Application().Screen().MenuFont().Name;
    WindowFont.Size = 10;
    SetFont(WindowFont);

    const std::int32_t Speed = FMouseSpeed.GetSpeed().value_or(kFallbackSpeed);
    FSystemSpeed = Speed;
    // Written so that the lowest integer cannot overflow; the group limits the rest.
    RGSPEED.SetItemIndex(std::max(Speed, 0) - 1);
    MSet[0] = RGSPEED.ItemIndex() + 1;

    try {
        settings::TXMLIniFile Store(ConfigFileName(), xml::NewFileSystem(kStartBusyFileWait));
        Store.OpenNode(u"/Set", true);
        MSet[1] = Store.ReadInteger(u"Set1", Speed);
        MSet[2] = Store.ReadInteger(u"Set2", Speed);
        Store.CloseNode();
    } catch (const rtl::EFileError&) {
        // The file was not read, so the presets are not known; unlike bad content, which the saves
        // overwrite, the file's values must survive until a save has read them.
        FUnknown[1] = FUnknown[2] = true;
        throw;
    }

    TrayIcon.SetHint(Caption() + u" - " + Decimal(MSet[static_cast<std::size_t>(TrayIcon.IconIndex())]));
    ShowPreset(1);
    ShowPreset(2);
}

void TmainForm::TBApplyClick(ui::TObject*) {
    MSet[0] = RGSPEED.ItemIndex() + 1;
    ApplyMouseSpeed(MSet[0]);
}

void TmainForm::TBCloseClick(ui::TObject*) {
    Close();
}

void TmainForm::FormCloseQuery(ui::TObject*, bool&) {
    SavePresets();
}

// "設定１" and "設定２" save at once, not only at the close: a session whose display goes before the
// program is told to end (a Wayland logout), a kill, a crash or a power cut never runs the close query.
// A save that fails shows its error; the preset stays set, and the next save or the close tries again.
void TmainForm::TBSet1Click(ui::TObject*) {
    MSet[1] = RGSPEED.ItemIndex() + 1;
    FUnknown[1] = false;
    ShowPreset(1);
    SavePresets();
}

void TmainForm::TBSet2Click(ui::TObject*) {
    MSet[2] = RGSPEED.ItemIndex() + 1;
    FUnknown[2] = false;
    ShowPreset(2);
    SavePresets();
}

void TmainForm::TrayIconDblClick(ui::TObject*) {
    int Index = TrayIcon.IconIndex();
    if (Index < 0 || Index > 2) {
        return; // only this handler moves the index, always within the three slots
    }
    Index = (Index + 1) % 3;
    TrayIcon.SetIconIndex(Index);
    const std::int32_t Speed = MSet[static_cast<std::size_t>(Index)];
    TrayIcon.SetHint(Caption() + u" - " + Decimal(Speed));
    ApplyMouseSpeed(Speed);
}

void TmainForm::TrayIconMouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
    if (Button == ui::TMouseButton::mbRight) {
        Show();
    }
}

void TmainForm::TBMinClick(ui::TObject*) {
    Hide();
    TrayIcon.SetVisible(true);
}

void TmainForm::SavePresets() {
    settings::TXMLIniFile Store(ConfigFileName());
    Store.OpenNode(u"/Set", true);
    // The file reads now: unknown presets take its values, as the start would have given them, so that
    // writing both puts back what was there. Bad content is met as the start meets it: the preset that
    // fails and the unknown ones after it stay 0 and are written, and its error is shown after the save.
    std::exception_ptr BadValue;
    for (std::size_t Slot = 1; Slot <= 2; ++Slot) {
        if (!FUnknown[Slot]) {
            continue;
        }
        if (!BadValue) {
            try {
                MSet[Slot] = Store.ReadInteger(kPresetNames[Slot], FSystemSpeed);
            } catch (const rtl::EConvertError&) {
                BadValue = std::current_exception();
            }
        }
        FUnknown[Slot] = false;
        ShowPreset(Slot);
        if (static_cast<std::size_t>(TrayIcon.IconIndex()) == Slot) {
            TrayIcon.SetHint(Caption() + u" - " + Decimal(MSet[Slot]));
        }
    }
    Store.WriteInteger(u"Set1", MSet[1]);
    Store.WriteInteger(u"Set2", MSet[2]);
    Store.CloseNode();
    Store.UpdateFile();
    if (BadValue) {
        std::rethrow_exception(BadValue);
    }
}

void TmainForm::ShowPreset(std::size_t Slot) {
    ui::TToolButton& Button = Slot == 1 ? TBSet1 : TBSet2;
    Button.SetCaption(rtl::TrFormat(kPresetCaptions[Slot], {Decimal(MSet[Slot])}));
}

void TmainForm::ApplyMouseSpeed(std::int32_t Speed) {
    ui::TScreen& Screen = Application().Screen();
    Screen.SetCursor(ui::crHourGlass);
    // The default cursor comes back even if the system call should raise.
    struct TRestore {
        ui::TScreen& Screen;
        ~TRestore() { Screen.SetCursor(ui::crDefault); }
    } Restore{Screen};
    FMouseSpeed.SetSpeed(std::clamp<std::int32_t>(Speed, 1, 20));
}

// ---- requests from outside
// Before the verbs, nothing heard from a later start and the tray hint changed only on the double click and
// at the window's creation. The verbs arrive here and reuse the tray icon's handlers.

void TmainForm::ListenForRequests() {
    Remote.OnRequest = [this](ui::TObject* Sender, const ui::TRemoteRequest& Request) {
        RemoteRequest(Sender, Request);
    };
}

void TmainForm::RemoteRequest(ui::TObject* Sender, const ui::TRemoteRequest& Request) {
    switch (Request.Verb) {
    case ui::TRemoteVerb::rvNext:
        TrayIconDblClick(Sender);
        break;
    case ui::TRemoteVerb::rvPreset1:
    case ui::TRemoteVerb::rvPreset2: {
        // The cycle arrives at a preset from the slot before it.
        const int Slot = Request.Verb == ui::TRemoteVerb::rvPreset1 ? 1 : 2;
        TrayIcon.SetIconIndex(Slot - 1);
        TrayIconDblClick(Sender);
        break;
    }
    case ui::TRemoteVerb::rvShow:
        // Unlike the press, which finds the window in the tray, a verb may find it shown behind others.
        TrayIconMouseDown(Sender, ui::TMouseButton::mbRight, 0, 0, 0);
        BringToFront();
        break;
    }
}

void TmainForm::PublishStatus(std::optional<std::int32_t> Applied) {
    Remote.SetStatus(TrayIcon.IconIndex(), Applied.value_or(MSet[0]));
}

} // namespace app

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
#include <optional>
#include <utility>

namespace app {

TmainForm* mainForm = nullptr;

namespace {

// What the window assumes when the system will not tell its pointer speed.
constexpr std::int32_t kFallbackSpeed = 10;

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

    {
        // The wait for a held file lets a later start hear that this copy is not ready yet, rather than
        // leave it without an answer until it gives up.
        const auto WaitAnswering = [this](std::chrono::milliseconds Time) {
            Application().Wait(Time);
        };
        std::optional<settings::TXMLIniFile> Store;
        try {
            Store.emplace(ConfigFileName(), xml::NewFileSystem(kStartBusyFileWait, WaitAnswering));
        } catch (const rtl::EFileError&) {
            // The file was not read, so the presets stay unknown; unlike bad content, which the saves
            // overwrite, the file's values must survive until a save has read them.
            throw;
        } catch (...) {
            // Content that is no XML: the presets are the 0s they hold.
            FUnknown[1] = FUnknown[2] = false;
            throw;
        }
        Store->OpenNode(u"/Set", true);
        if (const std::exception_ptr BadValue = ReadUnknownPresets(*Store, TBadPreset::bpZero)) {
            std::rethrow_exception(BadValue);
        }
        Store->CloseNode();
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

// A preset that is not known is passed over. (It was once applied as its 0, which is speed 1, the slowest,
// and the tip read "Tavelko - 0".) Slot 0 is always known, so the cycle always finds a slot.
void TmainForm::TrayIconDblClick(ui::TObject*) {
    const int Index = TrayIcon.IconIndex();
    if (Index < 0 || Index > 2) {
        return; // only the moves set the index, always within the three slots
    }
    MoveToSlot(NextKnownSlot(static_cast<std::size_t>(Index)));
}

std::size_t TmainForm::NextKnownSlot(std::size_t Slot) const {
    do {
        Slot = (Slot + 1) % MSet.size();
    } while (FUnknown[Slot]);
    return Slot;
}

void TmainForm::MoveToSlot(std::size_t Slot) {
    TrayIcon.SetIconIndex(static_cast<int>(Slot));
    TrayIcon.SetHint(Caption() + u" - " + Decimal(MSet[Slot]));
    ApplyMouseSpeed(MSet[Slot]);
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
    // writing them puts back what was there. A preset whose content is no integer stays unknown and its
    // text is left for the user to mend; no box comes up for it here, at every set and close.
    const std::array<bool, 3> Before = FUnknown;
    ReadUnknownPresets(Store, TBadPreset::bpUnknown);
    ShowReadPresets(Before);
    for (std::size_t Slot = 1; Slot <= 2; ++Slot) {
        if (!FUnknown[Slot]) {
            Store.WriteInteger(kPresetNames[Slot], MSet[Slot]);
        }
    }
    Store.CloseNode();
    Store.UpdateFile();
}

// Each preset is read on its own: one that is no integer once left the other unread at 0, which the next
// save wrote over the file's sound value.
std::exception_ptr TmainForm::ReadUnknownPresets(settings::TXMLIniFile& Store, TBadPreset BadPreset) {
    std::exception_ptr BadValue;
    for (std::size_t Slot = 1; Slot <= 2; ++Slot) {
        if (!FUnknown[Slot]) {
            continue;
        }
        try {
            MSet[Slot] = Store.ReadInteger(kPresetNames[Slot], FSystemSpeed);
        } catch (const rtl::EConvertError&) {
            if (!BadValue) {
                BadValue = std::current_exception();
            }
            if (BadPreset == TBadPreset::bpUnknown) {
                continue;
            }
            MSet[Slot] = 0;
        }
        FUnknown[Slot] = false;
    }
    return BadValue;
}

void TmainForm::ShowReadPresets(const std::array<bool, 3>& Before) {
    for (std::size_t Slot = 1; Slot <= 2; ++Slot) {
        if (Before[Slot] && !FUnknown[Slot]) {
            ShowPreset(Slot);
        }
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
// at the window's creation. The verbs arrive here and move as the tray icon does.

void TmainForm::ListenForRequests() {
    Remote.OnAccept = [this](ui::TObject* Sender, const ui::TRemoteRequest& Request) {
        return RemoteAccept(Sender, Request);
    };
    Remote.OnMove = [this](ui::TObject* Sender, const ui::TRemoteMove& Move) {
        RemoteMove(Sender, Move);
    };
    Remote.OnShow = [this](ui::TObject* Sender) {
        RemoteShow(Sender);
    };
    Remote.SetActive(true);
}

ui::TRemoteAnswer TmainForm::RemoteAccept(ui::TObject*, const ui::TRemoteRequest& Request) {
    if (Request.Verb != ui::TRemoteVerb::rvPreset1 && Request.Verb != ui::TRemoteVerb::rvPreset2) {
        return ui::TRemoteAnswer::raAccepted;
    }
    const std::size_t Slot = Request.Verb == ui::TRemoteVerb::rvPreset1 ? 1 : 2;
    if (FUnknown[Slot]) {
        const std::array<bool, 3> Before = FUnknown;
        try {
            settings::TXMLIniFile Store(ConfigFileName());
            Store.OpenNode(u"/Set", true);
            // Content that is no integer keeps its preset unknown: the request is refused, and the
            // refusal tells the sender why. No box opens while the sender waits for its answer.
            ReadUnknownPresets(Store, TBadPreset::bpUnknown);
        } catch (const std::exception&) {
            // Still not readable: the preset stays unknown and the request is refused.
        }
        ShowReadPresets(Before);
    }
    return FUnknown[Slot] ? ui::TRemoteAnswer::raPresetUnknown : ui::TRemoteAnswer::raAccepted;
}

void TmainForm::RemoteMove(ui::TObject*, const ui::TRemoteMove& Move) {
    std::size_t Slot = static_cast<std::size_t>(std::clamp(TrayIcon.IconIndex(), 0, 2));
    if ((Move.Preset == 1 || Move.Preset == 2) && !FUnknown[static_cast<std::size_t>(Move.Preset)]) {
        Slot = static_cast<std::size_t>(Move.Preset);
    }
    // Every known slot comes round again within three steps, so six steps end where they began.
    for (int Step = 0; Step < Move.Steps % 6; ++Step) {
        Slot = NextKnownSlot(Slot);
    }
    MoveToSlot(Slot);
}

void TmainForm::RemoteShow(ui::TObject* Sender) {
    // Unlike the press, which finds the window in the tray, a verb may find it shown behind others.
    TrayIconMouseDown(Sender, ui::TMouseButton::mbRight, 0, 0, 0);
    BringToFront();
}

void TmainForm::PublishStatus(std::optional<std::int32_t> Applied) {
    Remote.SetStatus(TrayIcon.IconIndex(), Applied.value_or(MSet[0]));
}

} // namespace app

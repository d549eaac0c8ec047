#pragma once
// The main window: the twenty pointer speeds, the tool bar, two presets and the tray icon.

#include "rtl/UString.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/RadioGroup.h"
#include "ui/RemoteControl.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

namespace os {
class IMouseSpeed;
}

namespace settings {
class TXMLIniFile;
}

namespace app {

// At log-on virus scanners and backup or sync clients may hold Config.xml for seconds: the start waits that
// long for it, the saves only as long as the file system's default. A later start meanwhile hears that the
// window is not ready, and waits as long.
inline constexpr std::chrono::seconds kStartBusyFileWait{5};

class TmainForm : public ui::TForm {
public:
    // MouseSpeed is the system's pointer speed (kept by the caller for the form's life); FirstArgument
    // is the program's first command-line argument, empty when there is none.
    TmainForm(ui::TApplication& Application, os::IMouseSpeed& MouseSpeed, rtl::String FirstArgument);

    ui::TRadioGroup RGSPEED{this};
    ui::TToolBar ToolBar{this};
    ui::TToolButton TBApply{this};
    ui::TToolButton ToolButton1{this};
    ui::TToolButton TBMin{this};
    ui::TToolButton ToolButton2{this};
    ui::TToolButton TBClose{this};
    ui::TToolButton ToolButton4{this};
    ui::TToolButton ToolButton3{this};
    ui::TToolButton TBSet1{this};
    ui::TToolButton TBSet2{this};
    ui::TTrayIcon TrayIcon{this};
    ui::TImageList ImageList{this};
    // The way in for a later start of the program and, on Linux, for others on the session bus.
    ui::TRemoteControl Remote{this};

    void FormCreate(ui::TObject* Sender);
    void TBApplyClick(ui::TObject* Sender);
    void TBCloseClick(ui::TObject* Sender);
    void FormCloseQuery(ui::TObject* Sender, bool& CanClose);
    void TBSet1Click(ui::TObject* Sender);
    void TBSet2Click(ui::TObject* Sender);
    void TrayIconDblClick(ui::TObject* Sender);
    void TrayIconMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
    void TBMinClick(ui::TObject* Sender);

    // ---- requests from outside: the verbs of a later start
    // Lets Remote take requests; until then a later start hears that this copy is not ready and tries
    // again. Called once the window is created.
    void ListenForRequests();
    // Refuses /Preset1 or /Preset2 for a preset that is not known, after reading the file again: one that
    // could not be read at start may read now.
    ui::TRemoteAnswer RemoteAccept(ui::TObject* Sender, const ui::TRemoteRequest& Request);
    // The requests that waited, merged: /Next is the tray icon's double click, /Preset1 and /Preset2 the
    // cycle arriving at that slot; the slot they end at is applied once and set in the tray hint, as the
    // double click does.
    void RemoteMove(ui::TObject* Sender, const ui::TRemoteMove& Move);
    // /Show: the right press on the icon.
    void RemoteShow(ui::TObject* Sender);
    // Tells the watchers the slot in force and the speed last applied (Applied), or, before any, the
    // current speed slot.
    void PublishStatus(std::optional<std::int32_t> Applied);

private:
    // Slot 0 the speed last applied from the window, slots 1 and 2 the presets; unchecked values.
    std::array<std::int32_t, 3> MSet{};
    // The presets not known because the file could not be read (held by another program, denied, an I/O
    // error), at start or before it was read, or because a later read found content that is no integer:
    // no save writes over the file's text for them, and no move applies them. Slot 0 is always known.
    std::array<bool, 3> FUnknown{false, true, true};
    // The system speed as read at start: the value of a preset that the file does not hold.
    std::int32_t FSystemSpeed = 0;
    os::IMouseSpeed& FMouseSpeed;
    rtl::String FFirstArgument;

    // Sets the system speed to Speed limited to 1..20, with the busy cursor shown meanwhile.
    void ApplyMouseSpeed(std::int32_t Speed);
    // Writes presets 1 and 2 into Config.xml, after taking the unknown ones from it; one that is still
    // unknown keeps its text there.
    void SavePresets();
    // What a preset whose content is no integer becomes: at start its 0, which the next save writes over
    // the text; on a later read it stays unknown, so that the user's text stays as it is.
    enum class TBadPreset { bpZero, bpUnknown };
    // Takes each unknown preset from Store on its own; one that is not there gets the system speed. Returns
    // the first error of content that is no integer, for the caller to show or leave.
    std::exception_ptr ReadUnknownPresets(settings::TXMLIniFile& Store, TBadPreset BadPreset);
    // The captions of the presets that were unknown in Before and are known now.
    void ShowReadPresets(const std::array<bool, 3>& Before);
    // The slot after Slot in the tray icon's cycle, passing over unknown ones.
    std::size_t NextKnownSlot(std::size_t Slot) const;
    // Makes Slot the one in force: the tray icon's image and hint, and its speed applied.
    void MoveToSlot(std::size_t Slot);
    // The caption of the button of preset Slot (1 or 2) from its value.
    void ShowPreset(std::size_t Slot);
};

// The one main window, set when the program creates it.
extern TmainForm* mainForm;

} // namespace app

#pragma once
// The main window: the twenty pointer speeds, the tool bar, two presets and the tray icon.

#include "rtl/UString.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/RadioGroup.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"

#include <array>
#include <cstdint>

namespace os {
class IMouseSpeed;
}

namespace app {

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

    void FormCreate(ui::TObject* Sender);
    void TBApplyClick(ui::TObject* Sender);
    void TBCloseClick(ui::TObject* Sender);
    void FormCloseQuery(ui::TObject* Sender, bool& CanClose);
    void TBSet1Click(ui::TObject* Sender);
    void TBSet2Click(ui::TObject* Sender);
    void TrayIconDblClick(ui::TObject* Sender);
    void TrayIconMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
    void TBMinClick(ui::TObject* Sender);

private:
    // Slot 0 the speed last applied from the window, slots 1 and 2 the presets; unchecked values.
    std::array<std::int32_t, 3> MSet{};
    // The presets that the start could not read because the file could not be read (held by another
    // program, denied, an I/O error); their slots hold 0, which no save may write over the file's values.
    std::array<bool, 3> FUnknown{};
    // The system speed as read at start: the value of a preset that the file does not hold.
    std::int32_t FSystemSpeed = 0;
    os::IMouseSpeed& FMouseSpeed;
    rtl::String FFirstArgument;

    // Sets the system speed to Speed limited to 1..20, with the busy cursor shown meanwhile.
    void ApplyMouseSpeed(std::int32_t Speed);
    // Writes presets 1 and 2 into Config.xml, after taking the unknown ones from it.
    void SavePresets();
    // The caption of the button of preset Slot (1 or 2) from its value.
    void ShowPreset(std::size_t Slot);
};

// The one main window, set when the program creates it.
extern TmainForm* mainForm;

} // namespace app

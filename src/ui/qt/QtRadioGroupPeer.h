#pragma once
// A radio group: one radio button per item in a titled box.

#include "ui/Backend.h"

class QButtonGroup;
class QGroupBox;

namespace ui {
class TRadioGroup;
} // namespace ui

namespace ui::qt {

class TQtRadioGroupPeer : public IPeer {
public:
    TQtRadioGroupPeer(TRadioGroup& Group, QGroupBox* Box);
    void Changed(TChange What) override;

private:
    void Rebuild();
    void ShowSelection();
    TRadioGroup& FGroup;
    QGroupBox* FBox;            // owned by the window
    QButtonGroup* FButtonGroup; // owned by the box
};

} // namespace ui::qt

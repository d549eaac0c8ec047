#include "ui/qt/QtRadioGroupPeer.h"

#include "ui/RadioGroup.h"
#include "ui/qt/QtText.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

namespace ui::qt {

TQtRadioGroupPeer::TQtRadioGroupPeer(TRadioGroup& Group, QGroupBox* Box)
    : FGroup(Group), FBox(Box), FButtonGroup(new QButtonGroup(Box)) {
    FBox->setTitle(ToQString(Group.Caption()));
    // The checked button is the selection, however it came to be checked: a click, an arrow key, or a
    // screen reader's Toggle action, which checks the button without a click.
    QObject::connect(FButtonGroup, &QButtonGroup::idToggled, [this](int Id, bool Checked) {
        if (Checked) {
            FGroup.SetItemIndex(Id);
        }
    });
    Rebuild();
}

void TQtRadioGroupPeer::Rebuild() {
    delete FBox->layout();
    for (QAbstractButton* Button : FButtonGroup->buttons()) {
        FButtonGroup->removeButton(Button);
        delete Button;
    }
    auto* Grid = new QGridLayout(FBox);
    const int Count = static_cast<int>(FGroup.Items().size());
    const int Rows = FGroup.Rows();
    for (int I = 0; I < Count; ++I) {
        auto* Radio = new QRadioButton(ToQString(FGroup.Items()[I]), FBox);
        FButtonGroup->addButton(Radio, I);
        Grid->addWidget(Radio, I % Rows, I / Rows);
    }
    for (int C = 0; C < FGroup.Columns(); ++C) {
        Grid->setColumnStretch(C, 1);
    }
    ShowSelection();
}

void TQtRadioGroupPeer::ShowSelection() {
    const int Index = FGroup.ItemIndex();
    if (Index >= 0) {
        if (QAbstractButton* Button = FButtonGroup->button(Index)) {
            Button->setChecked(true);
        }
        return;
    }
    // An exclusive group keeps one button checked; clearing the selection needs the rule lifted.
    FButtonGroup->setExclusive(false);
    for (QAbstractButton* Button : FButtonGroup->buttons()) {
        Button->setChecked(false);
    }
    FButtonGroup->setExclusive(true);
}

void TQtRadioGroupPeer::Changed(TChange What) {
    switch (What) {
    case TChange::Caption:
        FBox->setTitle(ToQString(FGroup.Caption()));
        break;
    case TChange::Items:
        Rebuild();
        break;
    case TChange::ItemIndex:
        ShowSelection();
        break;
    default:
        break;
    }
}

} // namespace ui::qt

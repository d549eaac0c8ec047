#pragma once
// The tool bar of a form and its buttons.

#include "ui/Backend.h"

#include <vector>

class QToolBar;
class QToolButton;
class QWidget;

namespace ui {
class TToolBar;
class TToolButton;
} // namespace ui

namespace ui::qt {

class TQtToolButtonPeer : public IPeer {
public:
    TQtToolButtonPeer(TToolButton& Button, QToolButton* Widget) : FButton(Button), FWidget(Widget) {}
    void Changed(TChange What) override;

private:
    TToolButton& FButton;
    QToolButton* FWidget; // owned by the window
};

// Builds the widget of Bar with its buttons, attaches their peers and adds the buttons to FocusChain.
QToolBar* BuildToolBar(TToolBar& Bar, std::vector<QWidget*>& FocusChain);

} // namespace ui::qt

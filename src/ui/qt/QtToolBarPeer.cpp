/*
 * Builds a Qt tool bar from the program's own description of it: clicks go to the described
 * buttons, and the peer attached to each carries later caption changes to its widget.
 */
#include "ui/qt/QtToolBarPeer.h"

#include "ui/ToolBar.h"
#include "ui/qt/QtText.h"

#include <QToolBar>
#include <QToolButton>

namespace ui::qt {

void TQtToolButtonPeer::Changed(TChange What) {
    if (What == TChange::Caption) {
        FWidget->setText(ToQString(FButton.Caption()));
    }
}

QToolBar* BuildToolBar(TToolBar& Bar, std::vector<QWidget*>& FocusChain) {
    auto* Widget = new QToolBar;
    Widget->setMovable(false);
    Widget->setFloatable(false);
    Widget->setFixedHeight(Bar.Height());
    Widget->setContentsMargins(0, 0, 0, 0);
    Widget->setToolButtonStyle(Bar.ShowCaptions() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    for (TToolButton* Button : Bar.Buttons()) {
        if (Button->Style() == TToolButtonStyle::tbsSeparator) {
            // A separator is just an empty widget of its own width, with no peer and no place in
            // FocusChain.
            auto* Gap = new QWidget;
            Gap->setFixedWidth(Button->Width());
            Widget->addWidget(Gap);
            continue;
        }
        auto* Tool = new QToolButton;
        Tool->setText(ToQString(Button->Caption()));
        // QToolBar does not apply its style to a tool button added through addWidget.
        Tool->setToolButtonStyle(Widget->toolButtonStyle());
        Tool->setAutoRaise(true);
        // Tab reaches the button, but a click leaves the focus where it was.
        Tool->setFocusPolicy(Qt::TabFocus);
        Tool->setFixedHeight(Bar.ButtonHeight());
        if (!Button->AutoSize()) {
            Tool->setFixedWidth(Bar.ButtonWidth());
        }
        // The bare pointer is kept, so Button must outlive Tool's clicks.
        QObject::connect(Tool, &QToolButton::clicked, [Button] { Button->Click(); });
        Widget->addWidget(Tool);
        Button->SetPeer(std::make_unique<TQtToolButtonPeer>(*Button, Tool));
        FocusChain.push_back(Tool);
    }
    return Widget;
}

} // namespace ui::qt

#include "ui/qt/QtFormPeer.h"

#include "ui/Form.h"
#include "ui/RadioGroup.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"
#include "ui/qt/QtImageResource.h"
#include "ui/qt/QtRadioGroupPeer.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtToolBarPeer.h"
#include "ui/qt/QtTrayIconPeer.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui::qt {

TQtWindow::TQtWindow(TForm& Form) : FForm(Form) {}

void TQtWindow::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // A form hidden while no tray was there waits minimised on the task bar; brought back from there, it
    // is shown again.
    if (Event->type() == QEvent::WindowStateChange && !FForm.Visible() && isVisible() && !isMinimized()) {
        FForm.Show();
    }
}

void TQtWindow::closeEvent(QCloseEvent* Event) {
    // The form's close query decides; when it allows the close, the application ends and takes the
    // window with it.
    Event->ignore();
    FForm.UserClose();
}

void TQtWindow::keyPressEvent(QKeyEvent* Event) {
    // Enter presses the focused tool button, as Space does. Esc does nothing: the window has no
    // cancel button, and closing is left to "終了", the close box and Alt+F4.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        if (auto* Button = qobject_cast<QToolButton*>(focusWidget())) {
            Button->animateClick();
            return;
        }
    }
    QWidget::keyPressEvent(Event);
}

TQtFormPeer::TQtFormPeer(TForm& Form) : FForm(Form) {}

TQtFormPeer::~TQtFormPeer() = default;

TQtWindow& TQtFormPeer::Window() {
    if (!FWindow) {
        Build();
    }
    return *FWindow;
}

void TQtFormPeer::Build() {
    FWindow = std::make_unique<TQtWindow>(FForm);
    const TForm& Form = FForm;
    Qt::WindowFlags Flags = Qt::Window;
    if (Form.BorderStyle() == TBorderStyle::bsDialog) {
        Flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint;
    }
    FWindow->setWindowFlags(Flags);
    // Sizes are in device-independent pixels, which Qt scales with the display.
    if (Form.BorderStyle() == TBorderStyle::bsDialog) {
        FWindow->setFixedSize(Form.ClientWidth(), Form.ClientHeight());
    } else {
        FWindow->resize(Form.ClientWidth(), Form.ClientHeight());
    }
    FWindow->setWindowTitle(ToQString(Form.Caption()));
    Changed(TChange::Font);
    BuildControls();
}

void TQtFormPeer::Place() {
    if (FPlaced || FForm.Position() != TPosition::poScreenCenter) {
        return;
    }
    FPlaced = true;
    QScreen* Screen = QGuiApplication::screenAt(QCursor::pos());
    if (Screen == nullptr) {
        Screen = QGuiApplication::primaryScreen();
    }
    if (Screen == nullptr) {
        return;
    }
    QRect Frame(QPoint(0, 0), FWindow->frameGeometry().size());
    Frame.moveCenter(Screen->availableGeometry().center());
    FWindow->move(Frame.topLeft());
}

void TQtFormPeer::FocusFirst() {
    if (FWindow->focusWidget() != nullptr || FFocusChain.empty()) {
        return;
    }
    // As in a dialog, the first control has the focus; in a radio group that is the selected item.
    QWidget* First = FFocusChain.front();
    if (auto* Radio = qobject_cast<QRadioButton*>(First)) {
        for (QRadioButton* Sibling : Radio->parentWidget()->findChildren<QRadioButton*>()) {
            if (Sibling->isChecked()) {
                First = Sibling;
            }
        }
    }
    First->setFocus(Qt::TabFocusReason);
}

void TQtFormPeer::Changed(TChange What) {
    // A window not made yet takes the form's state when it is.
    if (!FWindow && What != TChange::Visible) {
        return;
    }
    switch (What) {
    case TChange::Caption:
        FWindow->setWindowTitle(ToQString(FForm.Caption()));
        break;
    case TChange::Font: {
        QFont Font(ToQString(FForm.Font().Name));
        Font.setPointSize(FForm.Font().Size);
        FWindow->setFont(Font);
        break;
    }
    case TChange::Visible:
        if (!FForm.Visible() && !FNoTrayHost) {
            if (FWindow) {
                FWindow->hide();
            }
            break;
        }
        Window();
        if (FForm.Visible()) {
            Place();
            FocusFirst();
            if (FStoodIn && !FWindow->isVisible()) {
                // Qt keeps the hint to start iconic that it set for the stand-in, even after the window
                // manager restored the window, and a window mapped again would come up minimised; changing
                // the state sets the hint anew.
                FWindow->setWindowState(FWindow->windowState() | Qt::WindowMinimized);
                FWindow->showNormal();
            } else if (FWindow->isMinimized()) {
                FWindow->showNormal();
            } else {
                FWindow->show();
            }
            FWindow->raise();
            FWindow->activateWindow();
        } else if (FNoTrayHost) {
            Place();
            FStoodIn = true;
            FWindow->showMinimized();
        }
        break;
    default:
        break;
    }
}

void TQtFormPeer::SetNoTrayHost(bool Value) {
    if (Value == FNoTrayHost) {
        return;
    }
    FNoTrayHost = Value;
    if (!FForm.Visible()) {
        Changed(TChange::Visible);
    }
}

void TQtFormPeer::BuildControls() {
    auto* Layout = new QVBoxLayout(FWindow.get());
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    struct TPlaced {
        TControl* Control;
        QWidget* Widget;
        std::vector<QWidget*> Focus;
    };
    std::vector<TPlaced> Controls;
    for (TComponent* Component : FForm.Components()) {
        if (auto* Bar = dynamic_cast<TToolBar*>(Component)) {
            TPlaced P{Bar, nullptr, {}};
            P.Widget = BuildToolBar(*Bar, P.Focus);
            Controls.push_back(std::move(P));
        } else if (auto* Group = dynamic_cast<TRadioGroup*>(Component)) {
            auto* Box = new QGroupBox;
            Group->SetPeer(std::make_unique<TQtRadioGroupPeer>(*Group, Box));
            TPlaced P{Group, Box, {}};
            for (QAbstractButton* Radio : Box->findChildren<QAbstractButton*>()) {
                P.Focus.push_back(Radio);
            }
            Controls.push_back(std::move(P));
        }
    }
    const auto Placed = [&](const TControl* Control) -> const TPlaced* {
        const auto It = std::find_if(Controls.begin(), Controls.end(),
                                     [&](const TPlaced& P) { return P.Control == Control; });
        return It == Controls.end() ? nullptr : &*It;
    };
    for (const TControl* Control : FForm.ControlsInLayoutOrder()) {
        if (const TPlaced* P = Placed(Control)) {
            Layout->addWidget(P->Widget, Control->Align() == TAlign::alClient ? 1 : 0);
        }
    }
    for (const TControl* Control : FForm.ControlsInTabOrder()) {
        const TPlaced* P = Placed(Control);
        if (!P) {
            continue;
        }
        for (QWidget* Next : P->Focus) {
            if (!FFocusChain.empty()) {
                QWidget::setTabOrder(FFocusChain.back(), Next);
            }
            FFocusChain.push_back(Next);
        }
    }
    FWindow->setWindowIcon(ImageResource(u"WINDOWICON"));
}

void CreateFormPeers(TForm& Form, const QIcon& MainIcon) {
    Form.SetPeer(std::make_unique<TQtFormPeer>(Form));
    for (TComponent* Component : Form.Components()) {
        if (auto* Tray = dynamic_cast<TTrayIcon*>(Component)) {
            Tray->SetPeer(std::make_unique<TQtTrayIconPeer>(*Tray, MainIcon));
        }
    }
}

} // namespace ui::qt

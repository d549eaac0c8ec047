#include "ui/qt/QtPeers.h"

#include "ui/Application.h"
#include "ui/ImageList.h"
#include "ui/RadioGroup.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"
#include "ui/qt/QtStatusNotifierItem.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtTrayHosts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace ui::qt {

// Sizes are given so that nothing is decoded before an image is drawn; that keeps the image readers out of
// the start-up.
QIcon ImageResource(const rtl::String& Name) {
    QIcon Icon;
    if (Name == u"MAINICON") {
        for (int Size : {16, 32, 48, 256}) {
            Icon.addFile(QStringLiteral(":/icons/tavelko-%1.png").arg(Size), QSize(Size, Size));
        }
    } else if (Name == u"WINDOWICON") {
        Icon.addFile(QStringLiteral(":/icons/tavelko-48.png"), QSize(48, 48));
    } else {
        Icon.addFile(QStringLiteral(":/icons/%1.png").arg(ToQString(Name)), QSize(32, 32));
    }
    return Icon;
}

// ---- the window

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

TQtFormPeer::TQtFormPeer(TForm& Form) : FForm(Form), FWindow(std::make_unique<TQtWindow>(Form)) {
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
}

TQtFormPeer::~TQtFormPeer() = default;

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
        } else {
            FWindow->hide();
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

// ---- tool bar

void TQtToolButtonPeer::Changed(TChange What) {
    if (What == TChange::Caption) {
        FWidget->setText(ToQString(FButton.Caption()));
    }
}

namespace {

QToolBar* BuildToolBar(TToolBar& Bar, std::vector<QWidget*>& FocusChain) {
    auto* Widget = new QToolBar;
    Widget->setMovable(false);
    Widget->setFloatable(false);
    Widget->setFixedHeight(Bar.Height());
    Widget->setContentsMargins(0, 0, 0, 0);
    Widget->setToolButtonStyle(Bar.ShowCaptions() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    for (TToolButton* Button : Bar.Buttons()) {
        if (Button->Style() == TToolButtonStyle::tbsSeparator) {
            auto* Gap = new QWidget;
            Gap->setFixedWidth(Button->Width());
            Widget->addWidget(Gap);
            continue;
        }
        auto* Tool = new QToolButton;
        Tool->setText(ToQString(Button->Caption()));
        Tool->setToolButtonStyle(Widget->toolButtonStyle());
        Tool->setAutoRaise(true);
        Tool->setFocusPolicy(Qt::TabFocus);
        Tool->setFixedHeight(Bar.ButtonHeight());
        if (!Button->AutoSize()) {
            Tool->setFixedWidth(Bar.ButtonWidth());
        }
        QObject::connect(Tool, &QToolButton::clicked, [Button] { Button->Click(); });
        Widget->addWidget(Tool);
        Button->SetPeer(std::make_unique<TQtToolButtonPeer>(*Button, Tool));
        FocusChain.push_back(Tool);
    }
    return Widget;
}

} // namespace

// ---- radio group

TQtRadioGroupPeer::TQtRadioGroupPeer(TRadioGroup& Group, QGroupBox* Box)
    : FGroup(Group), FBox(Box), FButtonGroup(new QButtonGroup(Box)) {
    FBox->setTitle(ToQString(Group.Caption()));
    QObject::connect(FButtonGroup, &QButtonGroup::idClicked, [this](int Id) { FGroup.SetItemIndex(Id); });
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

// ---- tray icon

TQtTrayIconPeer::TQtTrayIconPeer(TTrayIcon& Tray, QIcon MainIcon)
    : FTray(Tray), FMainIcon(std::move(MainIcon)) {
    Changed(TChange::Visible);
}

TQtTrayIconPeer::~TQtTrayIconPeer() = default;

void TQtTrayIconPeer::Place() {
    if (!FHosts) {
        if (!FTray.Visible()) {
            return;
        }
        // Looked for on first showing only: the watch costs start-up time and memory (the session bus
        // among others) that a program started with its window does not need.
        FHosts = &TQtTrayHosts::Instance();
        FHostsReceiver = std::make_unique<QObject>();
        QObject::connect(FHosts, &TQtTrayHosts::Changed, FHostsReceiver.get(), [this] { Place(); });
        QObject::connect(FHosts, &TQtTrayHosts::WatcherAppeared, FHostsReceiver.get(), [this] {
            if (FItem) {
                FItem->Register();
            }
        });
    }
    const bool OnBus = FTray.Visible() && FHosts->StatusNotifier();
    const bool XEmbed = FTray.Visible() && !OnBus && FHosts->XEmbed();
    if (OnBus && !FItem) {
        CreateStatusNotifier();
    }
    if (FItem) {
        FItem->SetShown(OnBus);
    }
    // Qt's icon is made only while no watcher has a host: Qt chooses between its XEmbed and its D-Bus icon
    // once per process, when its first icon is made, and only the XEmbed one is wanted from it.
    if (XEmbed && !FIcon) {
        CreateXEmbed();
    }
    if (FIcon && XEmbed != FIcon->isVisible()) {
        // Showing the icon again docks it in a tray that has come since it was last shown.
        FIcon->setVisible(XEmbed);
        FDoubleClickFilter.reset();
        if (XEmbed) {
            WatchDoubleClicks();
        }
    }
    if (TForm* Form = FTray.OwnerForm()) {
        if (auto* FormPeer = dynamic_cast<TQtFormPeer*>(Form->Peer())) {
            FormPeer->SetNoTrayHost(FTray.Visible() && !OnBus && !XEmbed);
        }
    }
}

void TQtTrayIconPeer::CreateXEmbed() {
    FIcon = std::make_unique<QSystemTrayIcon>();
    QObject::connect(FIcon.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason Reason) {
                         const QPoint At = QCursor::pos();
                         const auto Keys = QGuiApplication::keyboardModifiers();
                         TShiftState Shift = 0;
                         Shift |= Keys.testFlag(Qt::ShiftModifier) ? ssShift : 0;
                         Shift |= Keys.testFlag(Qt::AltModifier) ? ssAlt : 0;
                         Shift |= Keys.testFlag(Qt::ControlModifier) ? ssCtrl : 0;
                         switch (Reason) {
                         case QSystemTrayIcon::Trigger:
                             FTray.MouseDown(TMouseButton::mbLeft, Shift | ssLeft, At.x(), At.y());
                             break;
                         case QSystemTrayIcon::Context:
                             FTray.MouseDown(TMouseButton::mbRight, Shift | ssRight, At.x(), At.y());
                             break;
                         case QSystemTrayIcon::MiddleClick:
                             FTray.MouseDown(TMouseButton::mbMiddle, Shift | ssMiddle, At.x(), At.y());
                             break;
                         case QSystemTrayIcon::DoubleClick:
                             FTray.DblClick();
                             break;
                         default:
                             break;
                         }
                     });
    FIcon->setIcon(Image());
    FIcon->setToolTip(Tip());
}

void TQtTrayIconPeer::CreateStatusNotifier() {
    // The bus carries no double click: a left or middle click stands for it, and a right click, or the
    // menu that some hosts open instead, for the right press.
    const TForm* Form = FTray.OwnerForm();
    FItem = std::make_unique<TQtStatusNotifierItem>(
        ToQString(Form != nullptr ? Form->Caption() : rtl::String()), QStringLiteral("表示"),
        [this] { FTray.DblClick(); },
        [this](int X, int Y) { FTray.MouseDown(TMouseButton::mbRight, ssRight, X, Y); });
    FItem->SetIcon(Image());
    FItem->SetToolTip(ItemTip());
}

namespace {

// Qt reports a double click on the icon for the left button only; this passes on the right and middle ones.
class TDoubleClickFilter : public QObject {
public:
    explicit TDoubleClickFilter(TTrayIcon& Tray) : FTray(Tray) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::MouseButtonDblClick) {
            const auto Button = static_cast<QMouseEvent*>(Event)->button();
            if (Button == Qt::RightButton || Button == Qt::MiddleButton) {
                FTray.DblClick();
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TTrayIcon& FTray;
};

} // namespace

void TQtTrayIconPeer::WatchDoubleClicks() {
    // The XEmbed icon is a widget of Qt's own, made anew each time the icon docks.
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
        if (std::strcmp(Widget->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            FDoubleClickFilter = std::make_unique<TDoubleClickFilter>(FTray);
            Widget->installEventFilter(FDoubleClickFilter.get());
        }
    }
}

QIcon TQtTrayIconPeer::Image() const {
    const int Shown = FTray.ShownImage();
    if (Shown != TTrayIcon::kMainIcon && FTray.Icons() != nullptr && Shown >= 0 &&
        Shown < FTray.Icons()->Count()) {
        return ImageResource(FTray.Icons()->Images()[static_cast<std::size_t>(Shown)]);
    }
    return FMainIcon;
}

QString TQtTrayIconPeer::Tip() const {
    // Until a hint is set the tip is the application's title.
    const TForm* Form = FTray.OwnerForm();
    return ToQString(FTray.Hint().empty() && Form != nullptr ? Form->Application().Title() : FTray.Hint());
}

QString TQtTrayIconPeer::ItemTip() const {
    // Hosts show the item's tip next to its title, the form's caption; the application's title is the
    // executable's lower-case name, which never shows there.
    const TForm* Form = FTray.OwnerForm();
    return ToQString(FTray.Hint().empty() && Form != nullptr ? Form->Caption() : FTray.Hint());
}

void TQtTrayIconPeer::Changed(TChange What) {
    switch (What) {
    case TChange::Visible:
        Place();
        break;
    case TChange::Image:
        if (FIcon) {
            FIcon->setIcon(Image());
        }
        if (FItem) {
            FItem->SetIcon(Image());
        }
        break;
    case TChange::Hint:
        if (FIcon) {
            FIcon->setToolTip(Tip());
        }
        if (FItem) {
            FItem->SetToolTip(ItemTip());
        }
        break;
    default:
        break;
    }
}

// ---- the whole form

void CreateFormPeers(TForm& Form, const QIcon& MainIcon) {
    auto FormPeer = std::make_unique<TQtFormPeer>(Form);
    TQtWindow& Window = FormPeer->Window();
    auto* Layout = new QVBoxLayout(&Window);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    struct TPlaced {
        TControl* Control;
        QWidget* Widget;
        std::vector<QWidget*> Focus;
    };
    std::vector<TPlaced> Controls;
    for (TComponent* Component : Form.Components()) {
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
        } else if (auto* Tray = dynamic_cast<TTrayIcon*>(Component)) {
            Tray->SetPeer(std::make_unique<TQtTrayIconPeer>(*Tray, MainIcon));
        }
    }
    const auto Placed = [&](const TControl* Control) -> const TPlaced* {
        const auto It = std::find_if(Controls.begin(), Controls.end(),
                                     [&](const TPlaced& P) { return P.Control == Control; });
        return It == Controls.end() ? nullptr : &*It;
    };
    for (const TControl* Control : Form.ControlsInLayoutOrder()) {
        if (const TPlaced* P = Placed(Control)) {
            Layout->addWidget(P->Widget, Control->Align() == TAlign::alClient ? 1 : 0);
        }
    }
    std::vector<QWidget*> Chain;
    for (const TControl* Control : Form.ControlsInTabOrder()) {
        const TPlaced* P = Placed(Control);
        if (!P) {
            continue;
        }
        for (QWidget* Next : P->Focus) {
            if (!Chain.empty()) {
                QWidget::setTabOrder(Chain.back(), Next);
            }
            Chain.push_back(Next);
        }
    }
    FormPeer->SetFocusChain(std::move(Chain));
    Window.setWindowIcon(ImageResource(u"WINDOWICON"));
    Form.SetPeer(std::move(FormPeer));
}

} // namespace ui::qt

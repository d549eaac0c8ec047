#include "ui/qt/QtTrayIconPeer.h"

#include "rtl/Translation.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/TrayIcon.h"
#include "ui/qt/QtFormPeer.h"
#include "ui/qt/QtImageResource.h"
#include "ui/qt/QtStatusNotifierItem.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtTrayHosts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstring>

namespace ui::qt {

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
        ToQString(Form != nullptr ? Form->Caption() : rtl::String()),
        // TRANSLATORS: the single item of the tray icon's menu: shows the window (a verb).
        ToQString(rtl::Tr("表示")), [this] { FTray.DblClick(); },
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

} // namespace ui::qt

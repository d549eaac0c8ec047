#include "ui/qt/QtStatusNotifierItem.h"

#include "ui/qt/QtStatusNotifierAdaptors.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTimer>

#include <unistd.h>

namespace ui::qt {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");

} // namespace

TQtStatusNotifierItem::TQtStatusNotifierItem(QString Title, QString MenuCaption,
                                             std::function<void()> Activate,
                                             std::function<void(int X, int Y)> Context)
    : FTitle(std::move(Title)), FMenuCaption(std::move(MenuCaption)), FActivate(std::move(Activate)),
      FContext(std::move(Context)),
      FService(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(static_cast<qint64>(getpid()))) {
    RegisterDBusTypes();
    new TSniAdaptor(*this);
    auto* Menu = new TMenuObject(this);
    new TMenuAdaptor(*Menu, *this);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    FExported = Bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors) &&
                Bus.registerObject(kMenuPath, Menu, QDBusConnection::ExportAdaptors);
}

TQtStatusNotifierItem::~TQtStatusNotifierItem() {
    SetShown(false);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    Bus.unregisterObject(kItemPath);
    Bus.unregisterObject(kMenuPath);
}

void TQtStatusNotifierItem::SetIcon(const QIcon& Icon) {
    FPixmaps = PixmapsOf(Icon);
    emit NewIcon();
}

void TQtStatusNotifierItem::SetToolTip(const QString& Text) {
    if (Text != FToolTip) {
        FToolTip = Text;
        emit NewToolTip();
    }
}

void TQtStatusNotifierItem::SetShown(bool Shown) {
    if (Shown == FShown || !FExported) {
        return;
    }
    FShown = Shown;
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (Shown) {
        Bus.registerService(FService);
        Register();
    } else {
        // The watcher forgets an item whose name has left the bus.
        Bus.unregisterService(FService);
    }
}

void TQtStatusNotifierItem::Register() {
    if (!FShown) {
        return;
    }
    QDBusMessage Call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"));
    Call << FService;
    QDBusConnection::sessionBus().asyncCall(Call);
}

void TQtStatusNotifierItem::Activated() {
    // A double click reaches us as two activations; both together move one step.
    if (FLastActivation.isValid() && FLastActivation.elapsed() < QApplication::doubleClickInterval()) {
        return;
    }
    FLastActivation.start();
    // The work runs once the call has been answered: it may open a box, and the host waits for the answer.
    QTimer::singleShot(0, this, [this] { FActivate(); });
}

void TQtStatusNotifierItem::ContextRequested(int X, int Y) {
    QTimer::singleShot(0, this, [this, X, Y] { FContext(X, Y); });
}

} // namespace ui::qt

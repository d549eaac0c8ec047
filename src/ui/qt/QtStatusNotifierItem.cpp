#include "ui/qt/QtStatusNotifierItem.h"

#include "ui/qt/QtStatusNotifierAdaptors.h"
#include "ui/qt/QtTrayHosts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace ui::qt {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
constexpr int kMostRepeats = 3;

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
    // Connected by name, so that the signals of whichever process owns the watcher's name arrive.
    Bus.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                QStringLiteral("StatusNotifierItemUnregistered"), this, SLOT(OnItemUnregistered(QString)));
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
    FRepeated = 0;
    SendRegistration();
}

void TQtStatusNotifierItem::SendRegistration() {
    QDBusMessage Call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    Call << FService;
    auto* Pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Call), this);
    connect(Pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* Reply) {
        Reply->deleteLater();
        // A watcher that refuses the item will not list it either.
        if (!Reply->isError()) {
            CheckListed();
        }
    });
}

void TQtStatusNotifierItem::CheckListed() {
    QDBusMessage Ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    Ask << kWatcherInterface << QStringLiteral("RegisteredStatusNotifierItems");
    auto* Pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Ask), this);
    connect(Pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* Call) {
        Call->deleteLater();
        const QDBusPendingReply<QDBusVariant> Reply = *Call;
        if (Reply.isError() || !FShown) {
            return;
        }
        const QStringList Items = Reply.value().variant().toStringList();
        if (std::any_of(Items.begin(), Items.end(), [this](const QString& Item) { return IsThis(Item); })) {
            // Listed again: the tries are given back for the next drop. Once they were spent for the whole
            // run, and a fourth drop left no icon.
            FRepeated = 0;
            return;
        }
        if (FRepeatPending || FRepeated >= kMostRepeats) {
            return;
        }
        FRepeatPending = true;
        QTimer::singleShot(1000 << FRepeated++, this, [this] {
            FRepeatPending = false;
            if (FShown) {
                SendRegistration();
            }
        });
    });
}

void TQtStatusNotifierItem::OnItemUnregistered(const QString& Item) {
    if (FShown && IsThis(Item)) {
        CheckListed();
    }
}

bool TQtStatusNotifierItem::IsThis(const QString& Entry) const {
    // Watchers list an item by the name it registered with or by its connection's unique name.
    for (const QString& Name : {FService, QDBusConnection::sessionBus().baseService()}) {
        if (Entry == Name || Entry.startsWith(Name + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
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

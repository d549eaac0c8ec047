// A stand-in for a desktop's tray on the session bus: an org.kde.StatusNotifierWatcher with one registered
// host, as KDE Plasma, XFCE and the AppIndicator extension run them. Items register with it and leave when
// their name leaves the bus; the test plays the host's part towards them with gdbus. With --drop-once it
// drops the first item right after it has registered, as a host that fails to set the item up does; with
// --drop-later N it drops the registered items N times in all, each 1.5 s after it registered, as a host
// that loses its items now and then does.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

class TWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    TWatcher() {
        FOwners.setConnection(QDBusConnection::sessionBus());
        FOwners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&FOwners, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& Service) {
            FOwners.removeWatchedService(Service);
            for (const QString& Item : FItems.filter(
                     QRegularExpression(QStringLiteral("^%1/").arg(QRegularExpression::escape(Service))))) {
                FItems.removeAll(Item);
                emit StatusNotifierItemUnregistered(Item);
            }
            if (FHosts.removeAll(Service) > 0) {
                emit StatusNotifierHostUnregistered();
            }
        });
    }
    void DropOnce() { FDropOnce = true; }
    void DropLater(int Times) { FDropsLater = Times; }
    QStringList Items() const { return FItems; }
    bool HostRegistered() const { return !FHosts.isEmpty(); }
    int ProtocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& ServiceOrPath) {
        // An item names its bus name, or only its object path on the caller's connection.
        const QString Service = ServiceOrPath.startsWith('/') ? message().service() : ServiceOrPath;
        const QString Path =
            ServiceOrPath.startsWith('/') ? ServiceOrPath : QStringLiteral("/StatusNotifierItem");
        const QString Item = Service + Path;
        if (!FItems.contains(Item)) {
            FItems.push_back(Item);
            FOwners.addWatchedService(Service);
            std::printf("item %s\n", qPrintable(Item));
            std::fflush(stdout);
            emit StatusNotifierItemRegistered(Item);
            if (FDropOnce) {
                FDropOnce = false;
                QTimer::singleShot(0, this, [this, Item] { Drop(Item); });
            } else if (FDropsLater > 0) {
                --FDropsLater;
                QTimer::singleShot(1500, this, [this, Item] { Drop(Item); });
            }
        }
    }
    void RegisterStatusNotifierHost(const QString& Service) {
        if (!FHosts.contains(Service)) {
            FHosts.push_back(Service);
            FOwners.addWatchedService(Service);
            emit StatusNotifierHostRegistered();
        }
    }

signals:
    void StatusNotifierItemRegistered(const QString& Item);
    void StatusNotifierItemUnregistered(const QString& Item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    void Drop(const QString& Item) {
        if (FItems.removeAll(Item) > 0) {
            std::printf("dropped %s\n", qPrintable(Item));
            std::fflush(stdout);
            emit StatusNotifierItemUnregistered(Item);
        }
    }

    QStringList FItems;
    QStringList FHosts;
    QDBusServiceWatcher FOwners;
    bool FDropOnce = false;
    int FDropsLater = 0;
};

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    TWatcher Watcher;
    if (App.arguments().contains(QStringLiteral("--drop-once"))) {
        Watcher.DropOnce();
    }
    if (const qsizetype At = App.arguments().indexOf(QStringLiteral("--drop-later"));
        At >= 0 && At + 1 < App.arguments().size()) {
        Watcher.DropLater(App.arguments().at(At + 1).toInt());
    }
    if (!Bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &Watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !Bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "cannot take the watcher's name\n");
        return 1;
    }
    // The host half: a name of its own, registered with the watcher as a panel registers itself; with
    // --no-host the watcher waits alone, as it does while a panel is restarting.
    if (!App.arguments().contains(QStringLiteral("--no-host"))) {
        const QString Host = QStringLiteral("org.kde.StatusNotifierHost-%1").arg(getpid());
        Bus.registerService(Host);
        Watcher.RegisterStatusNotifierHost(Host);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return App.exec();
}

#include "StatusNotifierHost.moc"

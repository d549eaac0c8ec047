#include "ui/qt/QtTrayHosts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ui::qt {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Asks the watcher whether a host has registered with it.
QDBusMessage HostQuestion() {
    QDBusMessage Ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    Ask << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    return Ask;
}

// The owner of the tray selection of the default screen, checked over Qt's own X connection.
bool XEmbedTrayOwned() {
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (X11 == nullptr || X11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t* Connection = X11->connection();
    // The selection's name is looked up once; the owner is what changes.
    static const xcb_atom_t Selection = [&] {
        const int Screen = X11->display() != nullptr ? DefaultScreen(X11->display()) : 0;
        const std::string Name = "_NET_SYSTEM_TRAY_S" + std::to_string(Screen);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> Atom(
            xcb_intern_atom_reply(
                Connection, xcb_intern_atom(Connection, 0, static_cast<uint16_t>(Name.size()), Name.c_str()),
                nullptr),
            &std::free);
        return Atom ? Atom->atom : static_cast<xcb_atom_t>(XCB_NONE);
    }();
    if (Selection == XCB_NONE) {
        return false;
    }
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> Owner(
        xcb_get_selection_owner_reply(Connection, xcb_get_selection_owner(Connection, Selection), nullptr),
        &std::free);
    return Owner && Owner->owner != XCB_NONE;
}

} // namespace

TQtTrayHosts& TQtTrayHosts::Instance() {
    static TQtTrayHosts* Hosts = new TQtTrayHosts; // lives as long as the application's event loop
    return *Hosts;
}

TQtTrayHosts::TQtTrayHosts() : QObject(qGuiApp) {
    // Tray managers announce themselves with a message to the root window that Qt does not pass on, so the
    // selection is looked at once a second: one round trip to the X server.
    FXEmbed = XEmbedTrayOwned();
    FXEmbedPoll = new QTimer(this);
    connect(FXEmbedPoll, &QTimer::timeout, this, &TQtTrayHosts::CheckXEmbed);
    FXEmbedPoll->start(1000);

    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        return;
    }
    FWatcherWatch =
        new QDBusServiceWatcher(kWatcherService, Bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(FWatcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &TQtTrayHosts::OnWatcherOwnerChanged);
    // Connected by name, so that the signals of whichever process owns the watcher's name arrive.
    Bus.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(OnHostsChanged()));
    Bus.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(OnHostsChanged()));
    // The first answer is waited for, so that a program started with "/T" knows where to go before it shows.
    if (Bus.interface()->isServiceRegistered(kWatcherService)) {
        const QDBusMessage Reply = Bus.call(HostQuestion(), QDBus::Block, 3000);
        FStatusNotifier = Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty() &&
                          Reply.arguments().front().value<QDBusVariant>().variant().toBool();
    }
}

void TQtTrayHosts::Set(bool XEmbed, bool StatusNotifier) {
    if (XEmbed == FXEmbed && StatusNotifier == FStatusNotifier) {
        return;
    }
    FXEmbed = XEmbed;
    FStatusNotifier = StatusNotifier;
    emit Changed();
}

void TQtTrayHosts::CheckXEmbed() {
    Set(XEmbedTrayOwned(), FStatusNotifier);
}

void TQtTrayHosts::AskWatcher() {
    auto* Pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(HostQuestion(), 3000), this);
    connect(Pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* Call) {
        Call->deleteLater();
        const QDBusPendingReply<QDBusVariant> Reply = *Call;
        Set(FXEmbed, !Reply.isError() && Reply.value().variant().toBool());
    });
}

void TQtTrayHosts::OnHostsChanged() {
    AskWatcher();
}

void TQtTrayHosts::OnWatcherOwnerChanged(const QString&, const QString&, const QString& NewOwner) {
    if (NewOwner.isEmpty()) {
        Set(FXEmbed, false);
        return;
    }
    emit WatcherAppeared();
    AskWatcher();
}

} // namespace ui::qt

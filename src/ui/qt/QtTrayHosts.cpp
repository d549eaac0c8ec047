#include "ui/qt/QtTrayHosts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ui::qt {

namespace {

// Asks the watcher whether a host has registered with it.
QDBusMessage HostQuestion() {
    QDBusMessage Ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    Ask << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    return Ask;
}

} // namespace

TQtTrayHosts& TQtTrayHosts::Instance() {
    static TQtTrayHosts* Hosts = new TQtTrayHosts; // lives as long as the application's event loop
    return *Hosts;
}

TQtTrayHosts::TQtTrayHosts() : QObject(qGuiApp) {
    FollowXEmbed();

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

void TQtTrayHosts::FollowXEmbed() {
    // Only an X display has XEmbed trays; on Wayland nothing of X is touched.
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (X11 == nullptr || X11->connection() == nullptr || X11->display() == nullptr) {
        return;
    }
    // Qt's own connection, so that its event loop delivers the notifications.
    xcb_connection_t* Connection = X11->connection();
    const xcb_query_extension_reply_t* XFixes = xcb_get_extension_data(Connection, &xcb_xfixes_id);
    const int Screen = DefaultScreen(X11->display());
    const std::string Name = "_NET_SYSTEM_TRAY_S" + std::to_string(Screen);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> Atom(
        xcb_intern_atom_reply(
            Connection, xcb_intern_atom(Connection, 0, static_cast<uint16_t>(Name.size()), Name.c_str()),
            nullptr),
        &std::free);
    if (!Atom || Atom->atom == XCB_NONE || XFixes == nullptr || !XFixes->present) {
        return;
    }
    // A client states the version it speaks before its first request; Qt has done so on this connection
    // already, and saying it again is harmless.
    std::free(xcb_xfixes_query_version_reply(
        Connection, xcb_xfixes_query_version(Connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    FTraySelection = Atom->atom;
    FSelectionNotify = static_cast<std::uint8_t>(XFixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A new owner, and an owner that goes with its window or its connection, as a panel that ends does.
    xcb_xfixes_select_selection_input(
        Connection, static_cast<xcb_window_t>(RootWindow(X11->display(), Screen)), FTraySelection,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked after the selection of events, so that no change falls between the two.
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> Owner(
        xcb_get_selection_owner_reply(Connection, xcb_get_selection_owner(Connection, FTraySelection),
                                      nullptr),
        &std::free);
    FXEmbed = Owner && Owner->owner != XCB_NONE;
}

bool TQtTrayHosts::nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) {
    if (Type != "xcb_generic_event_t") {
        return false;
    }
    const auto* Event = static_cast<const xcb_generic_event_t*>(Message);
    if ((Event->response_type & 0x7f) == FSelectionNotify) {
        const auto* Notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(Message);
        if (Notify->selection == FTraySelection) {
            Set(Notify->owner != XCB_NONE, FStatusNotifier);
        }
    }
    // Qt follows other selections through the same events.
    return false;
}

void TQtTrayHosts::Set(bool XEmbed, bool StatusNotifier) {
    if (XEmbed == FXEmbed && StatusNotifier == FStatusNotifier) {
        return;
    }
    FXEmbed = XEmbed;
    FStatusNotifier = StatusNotifier;
    emit Changed();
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

#pragma once
// Which notification areas the desktop offers now: an XEmbed tray (the owner of _NET_SYSTEM_TRAY_S<n>) and a
// StatusNotifierWatcher with a registered host on the session bus. Both can come and go while the program
// runs (a panel restarts, autostart starts the program before the panel).

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <cstdint>

class QDBusServiceWatcher;

namespace ui::qt {

// The StatusNotifierWatcher, where hosts and items register.
inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
inline const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Nothing here runs while the desktop stays as it is: the X server reports each new owner of the tray
// selection (XFixes) and the watcher signals its hosts.
class TQtTrayHosts : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The one watch of the process, started on first use: it reaches the session bus, which a program that
    // never shows a tray icon does not need.
    static TQtTrayHosts& Instance();

    bool XEmbed() const { return FXEmbed; }
    // A watcher is on the bus and says that a host has registered with it.
    bool StatusNotifier() const { return FStatusNotifier; }
    bool Any() const { return FXEmbed || FStatusNotifier; }

signals:
    void Changed();
    // A watcher has taken its name on the bus; items register with each new one.
    void WatcherAppeared();

private slots:
    void OnHostsChanged();
    void OnWatcherOwnerChanged(const QString& Service, const QString& OldOwner, const QString& NewOwner);

private:
    TQtTrayHosts();
    void FollowXEmbed();
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr* Result) override;
    void AskWatcher();
    void Set(bool XEmbed, bool StatusNotifier);

    bool FXEmbed = false;
    bool FStatusNotifier = false;
    // The tray selection's atom and the number of XFixes' selection event; none away from X.
    std::uint32_t FTraySelection = 0;
    std::uint8_t FSelectionNotify = 0;
    QDBusServiceWatcher* FWatcherWatch = nullptr;
};

} // namespace ui::qt

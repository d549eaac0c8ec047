#pragma once
// Which notification areas the desktop offers now: an XEmbed tray (the owner of _NET_SYSTEM_TRAY_S<n>) and a
// StatusNotifierWatcher with a registered host on the session bus. Both can come and go while the program
// runs (a panel restarts, autostart starts the program before the panel).

#include <QObject>
#include <QString>

class QDBusServiceWatcher;
class QTimer;

namespace ui::qt {

class TQtTrayHosts : public QObject {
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
    void CheckXEmbed();
    void OnHostsChanged();
    void OnWatcherOwnerChanged(const QString& Service, const QString& OldOwner, const QString& NewOwner);

private:
    TQtTrayHosts();
    void AskWatcher();
    void Set(bool XEmbed, bool StatusNotifier);

    bool FXEmbed = false;
    bool FStatusNotifier = false;
    QTimer* FXEmbedPoll = nullptr;
    QDBusServiceWatcher* FWatcherWatch = nullptr;
};

} // namespace ui::qt

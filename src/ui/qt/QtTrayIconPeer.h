#pragma once
// The notification-area icon of a form.

#include "ui/Backend.h"

#include <QIcon>
#include <QObject>

#include <memory>

class QSystemTrayIcon;

namespace ui {
class TTrayIcon;
} // namespace ui

namespace ui::qt {

class TQtStatusNotifierItem;
class TQtTrayHosts;

// One icon at a time: the item on the session bus while a watcher with a host is there, else Qt's XEmbed
// icon while an XEmbed tray is there, else none, and the form stands in on the task bar.
class TQtTrayIconPeer : public IPeer {
public:
    TQtTrayIconPeer(TTrayIcon& Tray, QIcon MainIcon);
    ~TQtTrayIconPeer() override;
    void Changed(TChange What) override;

private:
    void Place();
    void CreateXEmbed();
    void CreateStatusNotifier();
    QIcon Image() const;
    QString Tip() const;
    QString ItemTip() const;
    void WatchDoubleClicks();
    TTrayIcon& FTray;
    QIcon FMainIcon;
    TQtTrayHosts* FHosts = nullptr;
    std::unique_ptr<QObject> FHostsReceiver;
    std::unique_ptr<QSystemTrayIcon> FIcon;
    std::unique_ptr<TQtStatusNotifierItem> FItem;
    std::unique_ptr<QObject> FDoubleClickFilter;
};

} // namespace ui::qt

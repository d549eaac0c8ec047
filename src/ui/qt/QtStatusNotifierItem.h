#pragma once
// A tray icon on the session bus (the StatusNotifierItem protocol of KDE Plasma, GNOME's AppIndicator
// extension, XFCE, LXQt, Cinnamon and waybar), with a one-item menu for the hosts that open only a menu on
// a right click.

#include "ui/qt/QtDBusTypes.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>

namespace ui::qt {

class TQtStatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // Title: the name hosts show for the item. Activate runs for a left or middle click (two within the
    // double-click interval count as one), Context for a right click or the menu's only item.
    TQtStatusNotifierItem(QString Title, QString MenuCaption, std::function<void()> Activate,
                          std::function<void(int X, int Y)> Context);
    ~TQtStatusNotifierItem() override;

    void SetIcon(const QIcon& Icon);
    void SetToolTip(const QString& Text);
    // Shown: the item holds its name on the bus and is registered with the watcher.
    void SetShown(bool Shown);
    bool Shown() const { return FShown; }
    // Registers the shown item again, with a watcher that has just appeared. The item then makes sure that
    // the watcher lists it: some hosts drop an item while they set it up (GNOME's AppIndicator extension
    // does now and then), which leaves no icon. While it is not listed the item registers again, three
    // times at most, after about 1, 2 and 4 s; each registration and each report of the watcher that it
    // has dropped the item look again, and finding the item listed gives the three tries back. Nothing
    // runs while the item stays listed.
    void Register();

    const QString& Title() const { return FTitle; }
    const QString& MenuCaption() const { return FMenuCaption; }
    const TSniPixmaps& Pixmaps() const { return FPixmaps; }
    const QString& ToolTip() const { return FToolTip; }

    // Input from the host; the actions run after the call has been answered.
    void Activated();
    void ContextRequested(int X, int Y);

signals:
    void NewIcon();
    void NewToolTip();

private slots:
    void OnItemUnregistered(const QString& Item);

private:
    void SendRegistration();
    void CheckListed();
    // Whether an entry of the watcher's list (a bus name, perhaps followed by the object path) is this item.
    bool IsThis(const QString& Entry) const;

    QString FTitle;
    QString FMenuCaption;
    std::function<void()> FActivate;
    std::function<void(int, int)> FContext;
    TSniPixmaps FPixmaps;
    QString FToolTip;
    QString FService;
    bool FShown = false;
    bool FExported = false;
    // Registrations made again since the item was last shown, a watcher last appeared or the watcher last
    // listed it.
    int FRepeated = 0;
    bool FRepeatPending = false;
    QElapsedTimer FLastActivation;
};

} // namespace ui::qt

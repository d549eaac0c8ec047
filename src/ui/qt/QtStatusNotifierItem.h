#pragma once
// A tray icon on the session bus (the StatusNotifierItem protocol of KDE Plasma, GNOME's AppIndicator
// extension, XFCE, LXQt, Cinnamon and waybar), with a one-item menu for the hosts that open only a menu on
// a right click.

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace ui::qt {

// One picture of the icon: width, height and ARGB32 pixels in network byte order.
struct TSniPixmap {
    int Width = 0;
    int Height = 0;
    QByteArray Pixels;
};
using TSniPixmaps = QList<TSniPixmap>;

struct TSniToolTip {
    QString IconName;
    TSniPixmaps Icon;
    QString Title;
    QString Text;
};

// One entry of a com.canonical.dbusmenu layout with its children.
struct TMenuLayout {
    int Id = 0;
    QVariantMap Properties;
    QList<TMenuLayout> Children;
};

struct TMenuItemProperties {
    int Id = 0;
    QVariantMap Properties;
};
using TMenuItemPropertiesList = QList<TMenuItemProperties>;

struct TMenuEvent {
    int Id = 0;
    QString Name;
    QDBusVariant Data;
    uint Timestamp = 0;
};
using TMenuEvents = QList<TMenuEvent>;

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
    // Registers the shown item again, with a watcher that has just appeared.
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

private:
    QString FTitle;
    QString FMenuCaption;
    std::function<void()> FActivate;
    std::function<void(int, int)> FContext;
    TSniPixmaps FPixmaps;
    QString FToolTip;
    QString FService;
    bool FShown = false;
    bool FExported = false;
    QElapsedTimer FLastActivation;
};

} // namespace ui::qt

Q_DECLARE_METATYPE(ui::qt::TSniPixmap)
Q_DECLARE_METATYPE(ui::qt::TSniToolTip)
Q_DECLARE_METATYPE(ui::qt::TMenuLayout)
Q_DECLARE_METATYPE(ui::qt::TMenuItemProperties)
Q_DECLARE_METATYPE(ui::qt::TMenuEvent)

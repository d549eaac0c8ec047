#pragma once
// The types of the two tray protocols on the session bus (org.kde.StatusNotifierItem and
// com.canonical.dbusmenu) and their marshalling.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariantMap>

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

QDBusArgument& operator<<(QDBusArgument& Arg, const TSniPixmap& Pixmap);
const QDBusArgument& operator>>(const QDBusArgument& Arg, TSniPixmap& Pixmap);
QDBusArgument& operator<<(QDBusArgument& Arg, const TSniToolTip& Tip);
const QDBusArgument& operator>>(const QDBusArgument& Arg, TSniToolTip& Tip);
QDBusArgument& operator<<(QDBusArgument& Arg, const TMenuLayout& Layout);
const QDBusArgument& operator>>(const QDBusArgument& Arg, TMenuLayout& Layout);
QDBusArgument& operator<<(QDBusArgument& Arg, const TMenuItemProperties& Item);
const QDBusArgument& operator>>(const QDBusArgument& Arg, TMenuItemProperties& Item);
QDBusArgument& operator<<(QDBusArgument& Arg, const TMenuEvent& Event);
const QDBusArgument& operator>>(const QDBusArgument& Arg, TMenuEvent& Event);

// Makes the types above known to QtDBus; once is enough, later calls do nothing.
void RegisterDBusTypes();

// The pictures of Icon at the sizes tray hosts ask for.
TSniPixmaps PixmapsOf(const QIcon& Icon);

} // namespace ui::qt

Q_DECLARE_METATYPE(ui::qt::TSniPixmap)
Q_DECLARE_METATYPE(ui::qt::TSniToolTip)
Q_DECLARE_METATYPE(ui::qt::TMenuLayout)
Q_DECLARE_METATYPE(ui::qt::TMenuItemProperties)
Q_DECLARE_METATYPE(ui::qt::TMenuEvent)

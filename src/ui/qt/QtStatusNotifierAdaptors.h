#pragma once
// The objects that the tray item exports on the session bus: the item itself (org.kde.StatusNotifierItem)
// and its one-item menu (com.canonical.dbusmenu). They answer the host and pass its input to the item.

#include "ui/qt/QtDBusTypes.h"
#include "ui/qt/QtStatusNotifierItem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

namespace ui::qt {

// Where the item's menu lives on the bus, and the id of its one entry.
inline const QString kMenuPath = QStringLiteral("/MenuBar");
inline constexpr int kShowItem = 1;

class TSniAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconThemePath READ NoName)
    Q_PROPERTY(QString IconName READ NoName)
    Q_PROPERTY(ui::qt::TSniPixmaps IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ NoName)
    Q_PROPERTY(ui::qt::TSniPixmaps OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ NoName)
    Q_PROPERTY(ui::qt::TSniPixmaps AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ NoName)
    Q_PROPERTY(ui::qt::TSniToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)

public:
    explicit TSniAdaptor(TQtStatusNotifierItem& Item) : QDBusAbstractAdaptor(&Item), FItem(Item) {
        connect(&Item, &TQtStatusNotifierItem::NewIcon, this, &TSniAdaptor::NewIcon);
        connect(&Item, &TQtStatusNotifierItem::NewToolTip, this, &TSniAdaptor::NewToolTip);
    }

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return FItem.Title(); }
    QString Title() const { return FItem.Title(); }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString NoName() const { return {}; }
    TSniPixmaps IconPixmap() const { return FItem.Pixmaps(); }
    TSniPixmaps NoPixmaps() const { return {}; }
    TSniToolTip ToolTip() const { return {{}, {}, FItem.ToolTip(), {}}; }
    // A click activates; the menu is for the right click alone.
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const { return QDBusObjectPath(kMenuPath); }

public slots:
    void Activate(int, int) { FItem.Activated(); }
    void SecondaryActivate(int, int) { FItem.Activated(); }
    void ContextMenu(int X, int Y) { FItem.ContextRequested(X, Y); }
    void Scroll(int, const QString&) {}
    void ProvideXdgActivationToken(const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& Status);

private:
    TQtStatusNotifierItem& FItem;
};

class TMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

public:
    TMenuAdaptor(QObject& Menu, TQtStatusNotifierItem& Item) : QDBusAbstractAdaptor(&Menu), FItem(Item) {}

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

public slots:
    uint GetLayout(int ParentId, int RecursionDepth, const QStringList&, ui::qt::TMenuLayout& Layout) {
        Layout = ParentId == 0 ? Root(RecursionDepth != 0) : Item();
        Layout.Id = ParentId;
        return 1;
    }
    ui::qt::TMenuItemPropertiesList GetGroupProperties(const QList<int>& Ids, const QStringList&) {
        TMenuItemPropertiesList Result;
        for (int Id : Ids) {
            Result.push_back({Id, Id == 0 ? Root(false).Properties : Item().Properties});
        }
        return Result;
    }
    QDBusVariant GetProperty(int Id, const QString& Name) {
        return QDBusVariant((Id == 0 ? Root(false) : Item()).Properties.value(Name));
    }
    void Event(int Id, const QString& EventId, const QDBusVariant&, uint) {
        if (Id == kShowItem && EventId == QLatin1String("clicked")) {
            FItem.ContextRequested(0, 0);
        }
    }
    QList<int> EventGroup(const ui::qt::TMenuEvents& Events) {
        for (const TMenuEvent& E : Events) {
            Event(E.Id, E.Name, E.Data, E.Timestamp);
        }
        return {};
    }
    // Hosts such as XFCE's panel open the menu on a right click and never ask for ContextMenu; the menu
    // about to open is that right click.
    bool AboutToShow(int Id) {
        if (Id == 0) {
            FItem.ContextRequested(0, 0);
        }
        return false;
    }
    QList<int> AboutToShowGroup(const QList<int>& Ids, QList<int>& IdErrors) {
        IdErrors.clear();
        if (Ids.contains(0)) {
            FItem.ContextRequested(0, 0);
        }
        return {};
    }

signals:
    void LayoutUpdated(uint Revision, int Parent);
    void ItemActivationRequested(int Id, uint Timestamp);

private:
    TMenuLayout Item() const {
        return {kShowItem,
                {{QStringLiteral("label"), FItem.MenuCaption()},
                 {QStringLiteral("enabled"), true},
                 {QStringLiteral("visible"), true}},
                {}};
    }
    TMenuLayout Root(bool WithChildren) const {
        TMenuLayout Root{0, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
        if (WithChildren) {
            Root.Children.push_back(Item());
        }
        return Root;
    }
    TQtStatusNotifierItem& FItem;
};

} // namespace ui::qt

#pragma once
// The objects that the tray item exports on the session bus: the item itself (org.kde.StatusNotifierItem)
// and its one-item menu (com.canonical.dbusmenu). They answer the host and pass its input to the item.

#include "ui/qt/QtDBusTypes.h"
#include "ui/qt/QtStatusNotifierItem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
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

// The object that the menu's adaptor serves. QtDBus gives the context of a call, through which an error
// reply goes, to the registered object and not to its adaptors.
class TMenuObject : public QObject, public QDBusContext {
    Q_OBJECT
public:
    using QObject::QObject;
};

// Every call gets an answer: a host that names an item or a property the menu does not have gets an error
// reply at once, rather than waiting for its own timeout.
class TMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

public:
    TMenuAdaptor(TMenuObject& Menu, TQtStatusNotifierItem& Item)
        : QDBusAbstractAdaptor(&Menu), FMenu(Menu), FItem(Item) {}

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

public slots:
    uint GetLayout(int ParentId, int RecursionDepth, const QStringList&, ui::qt::TMenuLayout& Layout) {
        if (!Known(ParentId)) {
            UnknownId(ParentId);
            return 0;
        }
        Layout = ParentId == 0 ? Root(RecursionDepth != 0) : Item();
        return 1;
    }
    // No ids ask for every item, no names for every property; unknown ids are left out.
    ui::qt::TMenuItemPropertiesList GetGroupProperties(const QList<int>& Ids, const QStringList& Names) {
        TMenuItemPropertiesList Result;
        for (int Id : Ids.isEmpty() ? QList<int>{0, kShowItem} : Ids) {
            if (!Known(Id)) {
                continue;
            }
            QVariantMap Properties = Layout(Id).Properties;
            if (!Names.isEmpty()) {
                Properties.removeIf([&](const auto& P) { return !Names.contains(P.key()); });
            }
            Result.push_back({Id, Properties});
        }
        return Result;
    }
    QDBusVariant GetProperty(int Id, const QString& Name) {
        if (!Known(Id)) {
            UnknownId(Id);
            return QDBusVariant(0);
        }
        const QVariantMap Properties = Layout(Id).Properties;
        const auto Found = Properties.find(Name);
        if (Found == Properties.end()) {
            FMenu.sendErrorReply(QStringLiteral("com.canonical.dbusmenu.UnknownProperty"),
                                 QStringLiteral("item %1 has no property %2").arg(Id).arg(Name));
            return QDBusVariant(0);
        }
        return QDBusVariant(*Found);
    }
    void Event(int Id, const QString& EventId, const QDBusVariant&, uint) {
        if (!Known(Id)) {
            UnknownId(Id);
            return;
        }
        Handle(Id, EventId);
    }
    // Named with the type that QtDBus has registered: it finds a slot's argument types by name, and knows
    // no alias.
    QList<int> EventGroup(const QList<ui::qt::TMenuEvent>& Events) {
        QList<int> IdErrors;
        for (const TMenuEvent& E : Events) {
            if (Known(E.Id)) {
                Handle(E.Id, E.Name);
            } else {
                IdErrors.push_back(E.Id);
            }
        }
        if (!Events.isEmpty() && IdErrors.size() == Events.size()) {
            UnknownId(IdErrors.front());
        }
        return IdErrors;
    }
    // Hosts such as XFCE's panel open the menu on a right click and never ask for ContextMenu; the menu
    // about to open is that right click.
    bool AboutToShow(int Id) {
        if (!Known(Id)) {
            UnknownId(Id);
            return false;
        }
        if (Id == 0) {
            FItem.ContextRequested(0, 0);
        }
        return false;
    }
    QList<int> AboutToShowGroup(const QList<int>& Ids, QList<int>& IdErrors) {
        IdErrors.clear();
        for (int Id : Ids) {
            if (!Known(Id)) {
                IdErrors.push_back(Id);
            }
        }
        if (Ids.contains(0)) {
            FItem.ContextRequested(0, 0);
        }
        return {};
    }

signals:
    void LayoutUpdated(uint Revision, int Parent);
    void ItemActivationRequested(int Id, uint Timestamp);

private:
    static bool Known(int Id) { return Id == 0 || Id == kShowItem; }
    void UnknownId(int Id) {
        FMenu.sendErrorReply(QStringLiteral("com.canonical.dbusmenu.UnknownId"),
                             QStringLiteral("no item %1").arg(Id));
    }
    void Handle(int Id, const QString& EventId) {
        if (Id == kShowItem && EventId == QLatin1String("clicked")) {
            FItem.ContextRequested(0, 0);
        }
    }
    TMenuLayout Layout(int Id) const { return Id == 0 ? Root(false) : Item(); }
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
    TMenuObject& FMenu;
    TQtStatusNotifierItem& FItem;
};

} // namespace ui::qt

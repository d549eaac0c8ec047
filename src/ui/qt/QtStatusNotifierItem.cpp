#include "ui/qt/QtStatusNotifierItem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace ui::qt {

// ---- the types of the two protocols on the bus

QDBusArgument& operator<<(QDBusArgument& Arg, const TSniPixmap& Pixmap) {
    Arg.beginStructure();
    Arg << Pixmap.Width << Pixmap.Height << Pixmap.Pixels;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TSniPixmap& Pixmap) {
    Arg.beginStructure();
    Arg >> Pixmap.Width >> Pixmap.Height >> Pixmap.Pixels;
    Arg.endStructure();
    return Arg;
}

QDBusArgument& operator<<(QDBusArgument& Arg, const TSniToolTip& Tip) {
    Arg.beginStructure();
    Arg << Tip.IconName << Tip.Icon << Tip.Title << Tip.Text;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TSniToolTip& Tip) {
    Arg.beginStructure();
    Arg >> Tip.IconName >> Tip.Icon >> Tip.Title >> Tip.Text;
    Arg.endStructure();
    return Arg;
}

QDBusArgument& operator<<(QDBusArgument& Arg, const TMenuLayout& Layout) {
    Arg.beginStructure();
    Arg << Layout.Id << Layout.Properties;
    // The children are variants, each holding a layout of the same shape.
    Arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const TMenuLayout& Child : Layout.Children) {
        Arg << QDBusVariant(QVariant::fromValue(Child));
    }
    Arg.endArray();
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TMenuLayout& Layout) {
    Arg.beginStructure();
    Arg >> Layout.Id >> Layout.Properties;
    Arg.beginArray();
    while (!Arg.atEnd()) {
        QDBusVariant Child;
        Arg >> Child;
        Layout.Children.push_back(qdbus_cast<TMenuLayout>(Child.variant()));
    }
    Arg.endArray();
    Arg.endStructure();
    return Arg;
}

QDBusArgument& operator<<(QDBusArgument& Arg, const TMenuItemProperties& Item) {
    Arg.beginStructure();
    Arg << Item.Id << Item.Properties;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TMenuItemProperties& Item) {
    Arg.beginStructure();
    Arg >> Item.Id >> Item.Properties;
    Arg.endStructure();
    return Arg;
}

QDBusArgument& operator<<(QDBusArgument& Arg, const TMenuEvent& Event) {
    Arg.beginStructure();
    Arg << Event.Id << Event.Name << Event.Data << Event.Timestamp;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TMenuEvent& Event) {
    Arg.beginStructure();
    Arg >> Event.Id >> Event.Name >> Event.Data >> Event.Timestamp;
    Arg.endStructure();
    return Arg;
}

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
constexpr int kShowItem = 1;

void RegisterTypes() {
    static const bool Done = [] {
        qDBusRegisterMetaType<TSniPixmap>();
        qDBusRegisterMetaType<TSniPixmaps>();
        qDBusRegisterMetaType<TSniToolTip>();
        qDBusRegisterMetaType<TMenuLayout>();
        qDBusRegisterMetaType<TMenuItemProperties>();
        qDBusRegisterMetaType<TMenuItemPropertiesList>();
        qDBusRegisterMetaType<TMenuEvent>();
        qDBusRegisterMetaType<TMenuEvents>();
        return true;
    }();
    (void)Done;
}

TSniPixmaps PixmapsOf(const QIcon& Icon) {
    TSniPixmaps Result;
    for (int Size : {16, 22, 24, 32, 48}) {
        const QImage Image = Icon.pixmap(QSize(Size, Size)).toImage().convertToFormat(QImage::Format_ARGB32);
        if (Image.isNull()) {
            continue;
        }
        TSniPixmap Pixmap{Image.width(), Image.height(), {}};
        Pixmap.Pixels.resize(static_cast<qsizetype>(Image.width()) * Image.height() * 4);
        auto* Out = reinterpret_cast<uchar*>(Pixmap.Pixels.data());
        for (int Y = 0; Y < Image.height(); ++Y) {
            const auto* Line = reinterpret_cast<const quint32*>(Image.constScanLine(Y));
            for (int X = 0; X < Image.width(); ++X, Out += 4) {
                qToBigEndian(Line[X], Out);
            }
        }
        Result.push_back(std::move(Pixmap));
    }
    return Result;
}

} // namespace

// ---- org.kde.StatusNotifierItem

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

// ---- com.canonical.dbusmenu: one item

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

// ---- the item

TQtStatusNotifierItem::TQtStatusNotifierItem(QString Title, QString MenuCaption,
                                             std::function<void()> Activate,
                                             std::function<void(int X, int Y)> Context)
    : FTitle(std::move(Title)), FMenuCaption(std::move(MenuCaption)), FActivate(std::move(Activate)),
      FContext(std::move(Context)),
      FService(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(static_cast<qint64>(getpid()))) {
    RegisterTypes();
    new TSniAdaptor(*this);
    auto* Menu = new QObject(this);
    new TMenuAdaptor(*Menu, *this);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    FExported = Bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors) &&
                Bus.registerObject(kMenuPath, Menu, QDBusConnection::ExportAdaptors);
}

TQtStatusNotifierItem::~TQtStatusNotifierItem() {
    SetShown(false);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    Bus.unregisterObject(kItemPath);
    Bus.unregisterObject(kMenuPath);
}

void TQtStatusNotifierItem::SetIcon(const QIcon& Icon) {
    FPixmaps = PixmapsOf(Icon);
    emit NewIcon();
}

void TQtStatusNotifierItem::SetToolTip(const QString& Text) {
    if (Text != FToolTip) {
        FToolTip = Text;
        emit NewToolTip();
    }
}

void TQtStatusNotifierItem::SetShown(bool Shown) {
    if (Shown == FShown || !FExported) {
        return;
    }
    FShown = Shown;
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (Shown) {
        Bus.registerService(FService);
        Register();
    } else {
        // The watcher forgets an item whose name has left the bus.
        Bus.unregisterService(FService);
    }
}

void TQtStatusNotifierItem::Register() {
    if (!FShown) {
        return;
    }
    QDBusMessage Call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"));
    Call << FService;
    QDBusConnection::sessionBus().asyncCall(Call);
}

void TQtStatusNotifierItem::Activated() {
    // A double click reaches us as two activations; both together move one step.
    if (FLastActivation.isValid() && FLastActivation.elapsed() < QApplication::doubleClickInterval()) {
        return;
    }
    FLastActivation.start();
    // The work runs once the call has been answered: it may open a box, and the host waits for the answer.
    QTimer::singleShot(0, this, [this] { FActivate(); });
}

void TQtStatusNotifierItem::ContextRequested(int X, int Y) {
    QTimer::singleShot(0, this, [this, X, Y] { FContext(X, Y); });
}

} // namespace ui::qt

#include "QtStatusNotifierItem.moc"

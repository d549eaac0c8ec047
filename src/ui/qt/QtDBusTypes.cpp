#include "ui/qt/QtDBusTypes.h"

#include <QDBusMetaType>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace ui::qt {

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

void RegisterDBusTypes() {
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

} // namespace ui::qt

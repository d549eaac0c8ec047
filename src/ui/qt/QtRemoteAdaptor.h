#pragma once
// The adaptor that exports the running copy's org.orvinproject.Tavelko interface: every call gets a reply,
// an error reply included, and a change of Slot or Speed goes out as PropertiesChanged.

#include "ui/qt/QtRemoteBus.h"
#include "ui/qt/QtRemoteControlPeer.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace ui::qt {

class TRemoteAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvinproject.Tavelko")
    Q_PROPERTY(int Slot READ Slot)
    Q_PROPERTY(int Speed READ Speed)

public:
    explicit TRemoteAdaptor(TQtRemoteControlPeer& Peer) : QDBusAbstractAdaptor(&Peer), FPeer(Peer) {
        connect(&Peer, &TQtRemoteControlPeer::StatusChanged, this, &TRemoteAdaptor::EmitPropertiesChanged);
    }

    int Slot() const { return FPeer.Slot(); }
    int Speed() const { return FPeer.Speed(); }

public slots:
    void Next(const QDBusMessage& Call) { Answer(Call, FPeer.Request(TRemoteVerb::rvNext)); }
    void ApplyPreset(int Index, const QDBusMessage& Call) {
        if (Index != 1 && Index != 2) {
            Answer(Call, kErrorInvalidArgs, QStringLiteral("ApplyPreset takes 1 or 2, not %1").arg(Index));
            return;
        }
        Answer(Call, FPeer.Request(Index == 1 ? TRemoteVerb::rvPreset1 : TRemoteVerb::rvPreset2));
    }
    void Show(const QString& Token, const QDBusMessage& Call) {
        Answer(Call, FPeer.Request(TRemoteVerb::rvShow, Token));
    }

private:
    // An empty Error answers with an empty reply.
    static void Answer(const QDBusMessage& Call, const QString& Error, QString Text = {}) {
        if (Error.isEmpty()) {
            return; // QtDBus sends the empty reply itself
        }
        if (Text.isEmpty()) {
            Text = Error == kErrorRefused ? QStringLiteral("a message box is open; close it first")
                   : Error == kErrorPresetUnknown
                       ? QStringLiteral("the preset could not be read from Config.xml")
                       : QStringLiteral("still starting");
        }
        Call.setDelayedReply(true);
        QDBusConnection::sessionBus().send(Call.createErrorReply(Error, Text));
    }

    void EmitPropertiesChanged() {
        QDBusMessage Signal =
            QDBusMessage::createSignal(kRemotePath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        Signal << kRemoteInterface
               << QVariantMap{{QStringLiteral("Slot"), Slot()}, {QStringLiteral("Speed"), Speed()}}
               << QStringList{};
        QDBusConnection::sessionBus().send(Signal);
    }

    TQtRemoteControlPeer& FPeer;
};

} // namespace ui::qt

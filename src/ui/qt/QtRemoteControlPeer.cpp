#include "ui/qt/QtRemoteControlPeer.h"

#include "ui/RemoteControl.h"
#include "ui/qt/QtActivationToken.h"
#include "ui/qt/QtRemoteAdaptor.h"
#include "ui/qt/QtRemoteBus.h"
#include "ui/qt/QtText.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

namespace ui::qt {

TQtRemoteControlPeer::TQtRemoteControlPeer(TRemoteControl& Remote, std::function<bool()> EnvironmentInUse)
    : FRemote(Remote), FEnvironmentInUse(std::move(EnvironmentInUse)) {
    new TRemoteAdaptor(*this);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        return;
    }
    // The instance guard has already made this copy the single one; the name is only the way in.
    FExported = Bus.registerObject(kRemotePath, this, QDBusConnection::ExportAdaptors);
    if (FExported) {
        Bus.registerService(kRemoteService);
    }
}

TQtRemoteControlPeer::~TQtRemoteControlPeer() {
    if (FExported) {
        QDBusConnection Bus = QDBusConnection::sessionBus();
        Bus.unregisterService(kRemoteService);
        Bus.unregisterObject(kRemotePath);
    }
}

void TQtRemoteControlPeer::Changed(TChange What) {
    if (What == TChange::Status) {
        emit StatusChanged();
    } else if (What == TChange::Waiting) {
        QTimer::singleShot(0, this, [this] { FRemote.Perform(); });
    }
}

int TQtRemoteControlPeer::Slot() const {
    return FRemote.Slot();
}

int TQtRemoteControlPeer::Speed() const {
    return FRemote.Speed();
}

void TQtRemoteControlPeer::UseActivationToken(const rtl::String& Token) const {
    // Qt's Wayland client takes the token when the window asks to be activated. Qt for X11 reads
    // DESKTOP_STARTUP_ID only at its start, so there the window is raised as for the tray.
    if (!Token.empty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        PassActivationToken(ToQString(Token), FEnvironmentInUse);
    }
}

QString TQtRemoteControlPeer::Request(TRemoteVerb Verb, const QString& ActivationToken) {
    const TRemoteRequest Request{Verb, FromQString(ActivationToken)};
    switch (FRemote.Accept(Request)) {
    case TRemoteAnswer::raRefused:
        return kErrorRefused;
    case TRemoteAnswer::raNotReady:
        return kErrorNotReady;
    case TRemoteAnswer::raPresetUnknown:
        return kErrorPresetUnknown;
    case TRemoteAnswer::raAccepted:
        break;
    }
    // The caller waits for the answer; the work may open a box and wait for the user.
    QTimer::singleShot(0, this, [this, Request] {
        UseActivationToken(Request.ActivationToken);
        FRemote.Perform();
    });
    return {};
}

} // namespace ui::qt

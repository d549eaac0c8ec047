#include "ui/qt/QtRemoteSender.h"

#include "rtl/Translation.h"
#include "ui/qt/QtRemoteBus.h"
#include "ui/qt/QtText.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <optional>
#include <thread>

namespace ui::qt {

namespace {

QDBusMessage CallFor(const TRemoteRequest& Request, const QString& ActivationToken) {
    const auto Call = [](const char* Method) {
        QDBusMessage Message = QDBusMessage::createMethodCall(kRemoteService, kRemotePath, kRemoteInterface,
                                                              QLatin1String(Method));
        // A service file of that name somewhere must not start a second copy behind the guard's back.
        Message.setAutoStartService(false);
        return Message;
    };
    switch (Request.Verb) {
    case TRemoteVerb::rvNext:
        return Call("Next");
    case TRemoteVerb::rvPreset1:
        return Call("ApplyPreset") << 1;
    case TRemoteVerb::rvPreset2:
        return Call("ApplyPreset") << 2;
    case TRemoteVerb::rvShow:
        break;
    }
    return Call("Show") << ActivationToken;
}

// Errors that a copy still starting gives: its name not yet on the bus, its object not yet there, or its
// window not yet taking requests.
bool WorthRetrying(const QString& Error) {
    return Error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           Error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           Error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           Error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") || Error == kErrorNotReady;
}

// Errors of a call that reached the running copy's connection and got no answer in time (the library's
// own timeout), or none at all (the copy left the bus while it had the call): it may still have acted.
bool HandedOverUnanswered(const QString& Error) {
    return Error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           Error == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

} // namespace

TDeliveryResult SendOverSessionBus(const TRemoteRequest& Request, const QString& ActivationToken,
                                   TDeliveryWait& Wait) {
    using namespace std::chrono;
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        return {TDelivery::dlUnreachable,
                // TRANSLATORS: a later start found no session bus to reach the running copy; %1$s is the
                // reason.
                rtl::TrFormat("セッションバスがありません (%1$s)", {FromQString(Bus.lastError().message())})};
    }
    const QDBusMessage Call = CallFor(Request, ActivationToken);
    QString LastError = QStringLiteral("no answer");
    for (;;) {
        const std::optional<milliseconds> Try = Wait.NextTry(TDeliveryWait::TClock::now());
        if (!Try) {
            return {TDelivery::dlUnreachable, FromQString(LastError)};
        }
        const QDBusMessage Reply = Bus.call(Call, QDBus::Block, static_cast<int>(Try->count()));
        if (Reply.type() == QDBusMessage::ReplyMessage) {
            return {TDelivery::dlDelivered, {}};
        }
        const QString Error = Reply.errorName();
        if (Error == kErrorRefused) {
            return {TDelivery::dlRefused, FromQString(Reply.errorMessage())};
        }
        if (Error == kErrorPresetUnknown) {
            return {TDelivery::dlPresetUnknown, FromQString(Reply.errorMessage())};
        }
        if (HandedOverUnanswered(Error)) {
            return {TDelivery::dlNoAnswer, {}};
        }
        if (Error == kErrorNotReady) {
            Wait.NotReady(TDeliveryWait::TClock::now());
        }
        LastError = Reply.errorMessage().isEmpty() ? Error : Reply.errorMessage();
        if (!WorthRetrying(Error)) {
            return {TDelivery::dlUnreachable, FromQString(LastError)};
        }
        std::this_thread::sleep_for(50ms);
    }
}

} // namespace ui::qt

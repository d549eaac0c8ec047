#include "ui/qt/QtRemoteSender.h"

#include "rtl/Translation.h"
#include "ui/qt/QtRemoteBus.h"

#include <QDBusConnection>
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

// The reason for the user of an error that a call got, by the error's name: the same texts as on Windows.
// The error's own text, the peer's or QtDBus's, is English and never shown: it once made "起動中の Tavelko
// に届きませんでした: still starting".
rtl::String ReasonOf(const QString& Error) {
    if (WorthRetrying(Error)) {
        // TRANSLATORS: why a verb did not reach the running copy: it is still starting.
        return rtl::Tr("起動中です");
    }
    return rtl::Tr("応答がありません");
}

} // namespace

TDeliveryResult SendOverSessionBus(const TRemoteRequest& Request, const QString& ActivationToken,
                                   TDeliveryWait& Wait) {
    using namespace std::chrono;
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        // TRANSLATORS: why a verb did not reach the running copy: there is no session bus to reach it by.
        return {TDelivery::dlUnreachable, rtl::Tr("セッションバスがありません")};
    }
    const QDBusMessage Call = CallFor(Request, ActivationToken);
    QString LastError;
    for (;;) {
        const std::optional<milliseconds> Try = Wait.NextTry(TDeliveryWait::TClock::now());
        if (!Try) {
            return {TDelivery::dlUnreachable, ReasonOf(LastError)};
        }
        const QDBusMessage Reply = Bus.call(Call, QDBus::Block, static_cast<int>(Try->count()));
        if (Reply.type() == QDBusMessage::ReplyMessage) {
            return {TDelivery::dlDelivered, {}};
        }
        const QString Error = Reply.errorName();
        if (Error == kErrorRefused) {
            return {TDelivery::dlRefused, {}};
        }
        if (Error == kErrorPresetUnknown) {
            return {TDelivery::dlPresetUnknown, {}};
        }
        if (HandedOverUnanswered(Error)) {
            return {TDelivery::dlNoAnswer, {}};
        }
        if (Error == kErrorNotReady) {
            Wait.NotReady(TDeliveryWait::TClock::now());
        }
        LastError = Error;
        if (!WorthRetrying(Error)) {
            return {TDelivery::dlUnreachable, ReasonOf(Error)};
        }
        std::this_thread::sleep_for(50ms);
    }
}

} // namespace ui::qt

#pragma once
// The running copy's side of org.orvinproject.Tavelko: the object behind the interface, serving the form's
// remote control. Its adaptor (QtRemoteAdaptor.h) answers the bus; this object decides.

#include "ui/Backend.h"

#include <QObject>
#include <QString>

#include <functional>

namespace ui {
class TRemoteControl;
} // namespace ui

namespace ui::qt {

class TQtRemoteControlPeer : public QObject, public IPeer {
    Q_OBJECT
public:
    // Exports the object and takes the bus name. Without a session bus, or with the name held by another
    // process, nothing answers; the program runs all the same. EnvironmentInUse says whether another thread
    // of the program may be reading the process environment now, which the activation token then stays out
    // of (QtActivationToken.h).
    explicit TQtRemoteControlPeer(TRemoteControl& Remote, std::function<bool()> EnvironmentInUse = {});
    ~TQtRemoteControlPeer() override;
    void Changed(TChange What) override;

    int Slot() const;
    int Speed() const;

    // A call from the bus. Returns the name of the error to answer with, or an empty text when the request
    // is accepted; the work then runs after the answer has gone out.
    QString Request(TRemoteVerb Verb, const QString& ActivationToken = {});

signals:
    void StatusChanged();

private:
    // Hands the launcher's token to the window system before the window asks to come to the front.
    void UseActivationToken(const rtl::String& Token) const;

    TRemoteControl& FRemote;
    std::function<bool()> FEnvironmentInUse;
    bool FExported = false;
};

} // namespace ui::qt

#pragma once
// The end of the desktop session as it reaches a Linux program: the X session manager asks for the
// program's data (Qt's commitDataRequest), or the session's processes get SIGTERM or SIGHUP (systemd and
// most session managers at logout), or SIGINT from a terminal.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ui::qt {

class TQtSessionEnd : public QObject {
public:
    // Query runs the close query, Exit ends the program. A signal runs both at once. The session manager
    // first asks for the data (Query), then tells the program to die (Exit); it may also only ask, for a
    // checkpoint or a logout that is then cancelled, and the program goes on. Only one may exist at a time:
    // it owns the process's handlers of the three signals. When it goes they are set to the default
    // (SIG_DFL), not to what was there before, so a signal from then on ends the program at once.
    TQtSessionEnd(std::function<void()> Query, std::function<void()> Exit);
    ~TQtSessionEnd() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Ended();
    std::function<void()> FQuery;
    std::function<void()> FExit;
    bool FCommitted = false;
    bool FEnded = false;
    // The signal handlers write to this pipe, the one thing they may safely do; the event loop reads it.
    class TPipe;
    std::unique_ptr<TPipe> FPipe;
    QSocketNotifier* FNotifier = nullptr;
};

} // namespace ui::qt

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
    // Runs End in the event loop, once, when the session ends. Only one may exist at a time: it owns the
    // process's handlers of the three signals, which are restored when it goes.
    explicit TQtSessionEnd(std::function<void()> End);
    ~TQtSessionEnd() override;

private:
    void Ended();
    std::function<void()> FEnd;
    bool FEnded = false;
    // The signal handlers write to this pipe, the one thing they may safely do; the event loop reads it.
    class TPipe;
    std::unique_ptr<TPipe> FPipe;
    QSocketNotifier* FNotifier = nullptr;
};

} // namespace ui::qt

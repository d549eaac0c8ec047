#include "ui/qt/QtSessionEnd.h"

#include "rtl/posix/FileDescriptor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace ui::qt {

namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t WriteEnd = -1;

extern "C" void OnSignal(int) {
    const int Saved = errno;
    const char Byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t Written = ::write(WriteEnd, &Byte, 1);
    errno = Saved;
}

} // namespace

class TQtSessionEnd::TPipe {
public:
    TPipe() {
        int Ends[2];
        if (::pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("pipe2");
        }
        FRead.Reset(Ends[0]);
        FWrite.Reset(Ends[1]);
    }
    int ReadEnd() const { return FRead.Get(); }
    int WriteEnd() const { return FWrite.Get(); }

private:
    rtl::TFileDescriptor FRead;
    rtl::TFileDescriptor FWrite;
};

TQtSessionEnd::TQtSessionEnd(std::function<void()> Query, std::function<void()> Exit)
    : FQuery(std::move(Query)), FExit(std::move(Exit)), FPipe(std::make_unique<TPipe>()) {
    WriteEnd = FPipe->WriteEnd();
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int Signal : kSignals) {
        ::sigaction(Signal, &Action, nullptr);
    }
    FNotifier = new QSocketNotifier(FPipe->ReadEnd(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char Buffer[16];
        while (::read(FPipe->ReadEnd(), Buffer, sizeof Buffer) > 0) {
        }
        Ended();
    });
    // The X session manager asks for the data at a logout and at a checkpoint alike.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& Manager) {
        // The program keeps nothing for a next session to restore: its presets are in Config.xml.
        Manager.setRestartHint(QSessionManager::RestartNever);
        if (!FEnded) {
            FQuery();
            FCommitted = true;
        }
    });
    // The session manager's "die" reaches Qt as a request to quit, which would close the windows and so
    // run the close query again, with its box; the data is saved already.
    qGuiApp->installEventFilter(this);
}

TQtSessionEnd::~TQtSessionEnd() {
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    for (int Signal : kSignals) {
        ::sigaction(Signal, &Default, nullptr);
    }
    WriteEnd = -1;
}

bool TQtSessionEnd::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == qGuiApp && Event->type() == QEvent::Quit && FCommitted && !FEnded) {
        FEnded = true;
        FExit();
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

void TQtSessionEnd::Ended() {
    // A second signal while the first end runs (the user presses Ctrl+C twice) changes nothing.
    if (FEnded) {
        return;
    }
    FEnded = true;
    FQuery();
    FExit();
}

} // namespace ui::qt

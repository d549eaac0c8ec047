#include "ui/qt/QtSessionEnd.h"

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
        if (::pipe2(FEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("pipe2");
        }
    }
    ~TPipe() {
        ::close(FEnds[0]);
        ::close(FEnds[1]);
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    int ReadEnd() const { return FEnds[0]; }
    int WriteEnd() const { return FEnds[1]; }

private:
    std::array<int, 2> FEnds{-1, -1};
};

TQtSessionEnd::TQtSessionEnd(std::function<void()> End)
    : FEnd(std::move(End)), FPipe(std::make_unique<TPipe>()) {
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
    // Qt asks for the data when the X session manager's logout begins.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& Manager) {
        // The program keeps nothing for a next session to restore: its presets are in Config.xml.
        Manager.setRestartHint(QSessionManager::RestartNever);
        Ended();
    });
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

void TQtSessionEnd::Ended() {
    // A second signal while the first end runs (the user presses Ctrl+C twice) changes nothing.
    if (FEnded) {
        return;
    }
    FEnded = true;
    FEnd();
}

} // namespace ui::qt

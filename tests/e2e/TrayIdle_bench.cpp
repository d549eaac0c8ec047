// What the program costs while it waits in the tray after "/T", side by side with a minimal Qt 6 program
// that shows one tray icon (MinimalTray.cpp): wake-ups (voluntary context switches of all threads) over
// 20 s of idling, and resident memory after them, on an XEmbed tray (trayer) and on a tray on the session
// bus (the stand-in watcher with a host). Prints the figures and the ratio of the memories.

#include "Desktop.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

using namespace e2e;

constexpr auto kIdle = 20s;

void Compare(const char* Tray, TDesktop& Desk, const std::function<bool()>& BothInTray) {
    TChild Minimal = Desk.Start(MINIMAL_TRAY_PROGRAM);
    TChild Program = Desk.Start(TAVELKO_PROGRAM, {"/T"});
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    while (!BothInTray()) {
        if (std::chrono::steady_clock::now() > Deadline) {
            throw std::runtime_error(std::string("the icons did not reach the tray: ") + Tray);
        }
        std::this_thread::sleep_for(50ms);
    }
    // The first paint and the host's first questions are over by now.
    std::this_thread::sleep_for(3s);
    const long MinimalBefore = VoluntaryContextSwitches(Minimal.Pid());
    const long ProgramBefore = VoluntaryContextSwitches(Program.Pid());
    std::this_thread::sleep_for(kIdle);
    const long MinimalWakeUps = VoluntaryContextSwitches(Minimal.Pid()) - MinimalBefore;
    const long ProgramWakeUps = VoluntaryContextSwitches(Program.Pid()) - ProgramBefore;
    const long MinimalKiB = ResidentKiB(Minimal.Pid());
    const long ProgramKiB = ResidentKiB(Program.Pid());
    std::printf("/T on %s: wake-ups in %lld s idle: tavelko %ld, minimal Qt tray %ld (target 0); resident "
                "memory %ld / %ld KiB = %.3f (target <= 1.1)\n",
                Tray, static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kIdle).count()),
                ProgramWakeUps, MinimalWakeUps, ProgramKiB, MinimalKiB,
                static_cast<double>(ProgramKiB) / static_cast<double>(MinimalKiB));
    std::fflush(stdout);
}

} // namespace

int main() {
    {
        TDesktop Desk(true);
        Compare("an XEmbed tray (trayer)", Desk, [&] {
            return Desk.WaitForTrayIcon("tavelko", 0ms) && Desk.WaitForTrayIcon("qt_minimal_tray", 0ms);
        });
    }
    {
        TDesktop Desk(false);
        Desk.StartStatusNotifierHost(STATUS_NOTIFIER_HOST);
        Compare("a tray on the session bus (stand-in watcher and host)", Desk,
                [&] { return Desk.StatusNotifierItems().size() == 2; });
    }
    return 0;
}

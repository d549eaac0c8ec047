// Time from process start to the window on screen (mapped), and resident memory once it is there, for the
// program and for a minimal Qt 6 window program, on a private virtual display with a tray host. Prints
// both figures and their ratios (program / minimal).

#include "Desktop.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <thread>

namespace {

using namespace e2e;

struct TSample {
    double Seconds;
    double RssKiB;
};

std::string Title(Display* D, Window W) {
    char* Name = nullptr;
    std::string Result;
    if (XFetchName(D, W, &Name) && Name != nullptr) {
        Result = Name;
        XFree(Name);
    }
    return Result;
}

double ResidentKiB(int Pid) {
    std::ifstream File("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(File, Line)) {
        if (Line.rfind("VmRSS:", 0) == 0) {
            return std::stod(Line.substr(6));
        }
    }
    return 0;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Starts Program and waits for the MapNotify of its window titled WindowTitle.
TSample StartOnce(const TDesktop& Desk, Display* D, const std::string& Program,
                  const std::string& WindowTitle, const std::vector<std::string>& Args = {}) {
    XSelectInput(D, DefaultRootWindow(D), SubstructureNotifyMask);
    XSync(D, True); // drop what came before
    const auto Start = std::chrono::steady_clock::now();
    TChild Child = Desk.Start(Program, Args);
    const auto Deadline = Start + std::chrono::seconds(20);
    for (;;) {
        while (XPending(D) > 0) {
            XEvent E;
            XNextEvent(D, &E);
            if (E.type == MapNotify && Title(D, E.xmap.window) == WindowTitle) {
                const double Seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
                // Memory once the first paint and the idle work after it are done.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const double Rss = ResidentKiB(Child.Pid());
                Child.Terminate();
                return {Seconds, Rss};
            }
        }
        if (std::chrono::steady_clock::now() > Deadline) {
            throw std::runtime_error(Program + " showed no window");
        }
        pollfd P{ConnectionNumber(D), POLLIN, 0};
        poll(&P, 1, 5);
    }
}

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

struct TResults {
    std::vector<double> Seconds;
    std::vector<double> RssKiB;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TDesktop Desk;
    Display* D = XOpenDisplay(Desk.DisplayName().c_str());
    if (D == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", Desk.DisplayName().c_str());
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);

    TResults Program, Empty, Widgets;
    struct TCandidate {
        const char* Path;
        const char* Title;
        std::vector<std::string> Args;
        TResults* Into;
    };
    const TCandidate Candidates[] = {{MINIMAL_PROGRAM, "Minimal", {}, &Empty},
                                     {MINIMAL_PROGRAM, "Minimal", {"widgets"}, &Widgets},
                                     {TAVELKO_PROGRAM, "Tavelko", {}, &Program}};
    // A first start of each warms the caches of the file system and the font configuration.
    for (const TCandidate& C : Candidates) {
        StartOnce(Desk, D, C.Path, C.Title, C.Args);
    }
    // The three take turns, in a rotating order, so that the load of a shared machine falls on all alike;
    // the iteration time is the program's.
    benchmark::RegisterBenchmark("startup/tavelko_with_yardsticks_in_turn",
                                 [&](benchmark::State& State) {
                                     int Round = 0;
                                     for (auto _ : State) {
                                         for (int I = 0; I < 3; ++I) {
                                             const TCandidate& C = Candidates[(Round + I) % 3];
                                             const TSample S = StartOnce(Desk, D, C.Path, C.Title, C.Args);
                                             C.Into->Seconds.push_back(S.Seconds);
                                             C.Into->RssKiB.push_back(S.RssKiB);
                                         }
                                         ++Round;
                                         State.SetIterationTime(Program.Seconds.back());
                                     }
                                     State.counters["RSS_KiB"] = Median(Program.RssKiB);
                                     State.counters["empty_ms"] = Median(Empty.Seconds) * 1000;
                                     State.counters["widgets_ms"] = Median(Widgets.Seconds) * 1000;
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(15);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(D);

    if (Program.Seconds.empty()) {
        return 0;
    }
    const auto Report = [&](const char* Yardstick, const TResults& Base) {
        std::printf("tavelko against %s: start-up time to window %.1f / %.1f ms = %.2f (target <= 1.3), "
                    "resident memory %.0f / %.0f KiB = %.2f (target <= 1.2)\n",
                    Yardstick, Median(Program.Seconds) * 1000, Median(Base.Seconds) * 1000,
                    Median(Program.Seconds) / Median(Base.Seconds), Median(Program.RssKiB),
                    Median(Base.RssKiB), Median(Program.RssKiB) / Median(Base.RssKiB));
    };
    Report("an empty Qt window", Empty);
    Report("the same widgets in plain Qt", Widgets);
    return 0;
}

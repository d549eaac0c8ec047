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
    const auto Register = [&](const char* Name, const std::string& Path, const std::string& WindowTitle,
                              std::vector<std::string> Args, TResults& Into) {
        benchmark::RegisterBenchmark(Name,
                                     [&, Path, WindowTitle, Args](benchmark::State& State) {
                                         for (auto _ : State) {
                                             const TSample S = StartOnce(Desk, D, Path, WindowTitle, Args);
                                             State.SetIterationTime(S.Seconds);
                                             Into.Seconds.push_back(S.Seconds);
                                             Into.RssKiB.push_back(S.RssKiB);
                                         }
                                         State.counters["RSS_KiB"] = Median(Into.RssKiB);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(15);
    };
    // A first start of each warms the caches of the file system and the font configuration.
    StartOnce(Desk, D, TAVELKO_PROGRAM, "Tavelko");
    StartOnce(Desk, D, MINIMAL_PROGRAM, "Minimal");
    StartOnce(Desk, D, MINIMAL_PROGRAM, "Minimal", {"widgets"});
    Register("startup/qt_empty_window", MINIMAL_PROGRAM, "Minimal", {}, Empty);
    Register("startup/qt_same_widgets", MINIMAL_PROGRAM, "Minimal", {"widgets"}, Widgets);
    Register("startup/tavelko", TAVELKO_PROGRAM, "Tavelko", {}, Program);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(D);

    if (Program.Seconds.empty() || Empty.Seconds.empty() || Widgets.Seconds.empty()) {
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

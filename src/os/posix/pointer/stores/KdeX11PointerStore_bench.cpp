// A Plasma kcminputrc of 1 MiB, the largest settings file that is read: the store reading it and writing
// the speed into it (lock, read, edit, replace; the target is 50 ms), and the memory that KConfig's rules
// take for it, counted through operator new: the most the parser holds at once over the file's size, for
// a reading and for a writing (the target is 8), and for the whole write, the file's own bytes included.
// Two files: devices' groups as Plasma writes them, and the densest there is, one short key a line.

#include "os/posix/pointer/formats/KConfigText.h"
#include "os/posix/pointer/formats/SettingsFile.h"
#include "os/posix/pointer/stores/KdeX11PointerStore.h"

#include "support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path Dir = fs::temp_directory_path() / ("tavelko-bench-" + std::to_string(::getpid()));

// Just under MaxSettingsFileBytes of kcminputrc: [Mouse] first, then groups of Line's lines until full.
std::string Kcminputrc(bool Dense) {
    std::string Text = "[Mouse]\ncursorTheme=breeze_cursors\nXLbInptPointerAcceleration=0.2\n";
    for (int Group = 0;; ++Group) {
        std::string Part;
        if (Dense) {
            Part = "\n[G" + std::to_string(Group) + "]\n";
            for (int Key = 0; Key < 100; ++Key)
                Part += "k" + std::to_string(Key) + "=1\n";
        } else {
            Part = "\n[Libinput][1267][" + std::to_string(12000 + Group) + "][SynPS/2 Synaptics TouchPad " +
                   std::to_string(Group) +
                   "]\nEnabled=true\nLeftHanded=false\nNaturalScroll=true\nPointerAcceleration=0.400\n"
                   "PointerAccelerationProfile=2\nScrollFactor=1\nTapToClick=true\nTapAndDrag=true\n"
                   "MiddleButtonEmulation=false\nDisableWhileTyping=true\n";
        }
        if (Text.size() + Part.size() > os::MaxSettingsFileBytes)
            return Text;
        Text += Part;
    }
}

void Prepare(bool Dense) {
    fs::create_directories(Dir / "config");
    fs::create_directories(Dir / "system");
    ::setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (Dir / "system").c_str(), 1);
    std::ofstream(Dir / "config" / "kcminputrc", std::ios::binary) << Kcminputrc(Dense);
}

// Plasma's store reads the speed from the file and writes a new one into it.
void ReadAndWrite(benchmark::State& State) {
    Prepare(State.range(0) != 0);
    const auto Store = os::CreateKdeX11PointerStore();
    double Accel = 0.5;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Store->Read({}, os::TDeadline()));
        Store->Write(Accel, {}, os::TDeadline());
        Accel = -Accel;
    }
    State.SetLabel(State.range(0) != 0 ? "dense" : "devices");
}
BENCHMARK(ReadAndWrite)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

void PrintMemory() {
    for (const bool Dense : {false, true}) {
        const std::string Text = Kcminputrc(Dense);
        const double Size = static_cast<double>(Text.size());
        const std::ptrdiff_t Reading = testsupport::PeakBytesOf([&] {
            benchmark::DoNotOptimize(os::kconfig::ReadEntry(Text, "Mouse", "XLbInptPointerAcceleration"));
        });
        const std::ptrdiff_t Writing = testsupport::PeakBytesOf([&] {
            benchmark::DoNotOptimize(
                os::kconfig::WriteEntry(Text, "Mouse", "XLbInptPointerAcceleration", "0.7"));
        });
        Prepare(Dense);
        const auto Store = os::CreateKdeX11PointerStore();
        const std::ptrdiff_t Whole =
            testsupport::PeakBytesOf([&] { Store->Write(0.7, {}, os::TDeadline()); });
        std::printf(
            "kcminputrc (%s) of %zu bytes: the parser holds at most %td bytes reading (%.3f x its size) "
            "and %td writing (%.3f x; target <= 8 x); the whole write, the file's bytes included, %.3f x\n",
            Dense ? "dense" : "devices", Text.size(), Reading, static_cast<double>(Reading) / Size, Writing,
            static_cast<double>(Writing) / Size, static_cast<double>(Whole) / Size);
    }
}

} // namespace

int main(int Argc, char** Argv) {
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintMemory();
    benchmark::Shutdown();
    std::error_code Ignored;
    fs::remove_all(Dir, Ignored);
    return 0;
}

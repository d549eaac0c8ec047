// The cost of N integer values in one section: writing them and saving, loading the file, loading and
// reading them all, against a bare expat pass over the same file. The last lines give the growth from
// 10,000 to 100,000 values (linear is 10) and loading through the store over the bare pass, under two
// memory policies of the C library (see main), and the memory a load takes per byte of the file: the most
// that the program holds through operator new during the load, over the file's size. Settings files are
// read up to 16 MiB, so that figure must not grow with the size.

#include "settings/XMLIniFiles.h"
#include "xml/FileSystem.h"
#include "xml/expat/ExpatPass.h"

#include "support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path Dir = fs::temp_directory_path() / ("tavelko-bench-" + std::to_string(::getpid()));

rtl::String FileFor(std::int64_t N) {
    return rtl::Utf8ToString((Dir / ("Config-" + std::to_string(N) + ".xml")).string());
}

std::vector<rtl::String> Names(std::int64_t N) {
    std::vector<rtl::String> Out;
    for (std::int64_t I = 0; I < N; ++I) {
        Out.push_back(u"Value" + rtl::IntToStr(I));
    }
    return Out;
}

void Write(settings::TXMLIniFile& Ini, const rtl::String& Name, std::int32_t Value) {
    Ini.WriteInteger(Name, Value);
}

std::int64_t Read(settings::TXMLIniFile& Ini, const rtl::String& Name) {
    return Ini.ReadInteger(Name, 0);
}

void WriteAndSave(benchmark::State& State) {
    const auto Keys = Names(State.range(0));
    const rtl::String File = FileFor(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        fs::remove(rtl::StringToUtf8(File));
        State.ResumeTiming();
        settings::TXMLIniFile Ini(File);
        Ini.OpenNode(u"/Section", true);
        for (std::size_t I = 0; I < Keys.size(); ++I) {
            Write(Ini, Keys[I], static_cast<std::int32_t>(I));
        }
        Ini.UpdateFile();
    }
}

// The size of the file and the memory of one load per byte of it, by number of values.
std::map<std::int64_t, std::pair<std::uintmax_t, double>> LoadBytesPerByte;

void Load(benchmark::State& State) {
    const rtl::String File = FileFor(State.range(0));
    for (auto _ : State) {
        settings::TXMLIniFile Ini(File);
        benchmark::DoNotOptimize(Ini.RootNode());
    }
    const std::ptrdiff_t Peak = testsupport::PeakBytesOf([&] {
        settings::TXMLIniFile Ini(File);
        benchmark::DoNotOptimize(Ini.RootNode());
    });
    const std::uintmax_t Size = fs::file_size(rtl::StringToUtf8(File));
    const double PerByte = static_cast<double>(Peak) / static_cast<double>(Size);
    LoadBytesPerByte[State.range(0)] = {Size, PerByte};
    State.counters["bytes_per_file_byte"] = PerByte;
}

void LoadAndRead(benchmark::State& State) {
    const auto Keys = Names(State.range(0));
    const rtl::String File = FileFor(State.range(0));
    for (auto _ : State) {
        settings::TXMLIniFile Ini(File);
        Ini.OpenNode(u"/Section", false);
        std::int64_t Sum = 0;
        for (const auto& K : Keys) {
            Sum += Read(Ini, K);
        }
        benchmark::DoNotOptimize(Sum);
    }
}

void ExpatPass(benchmark::State& State) {
    const auto Files = xml::NewFileSystem();
    const rtl::String File = FileFor(State.range(0));
    for (auto _ : State) {
        const std::string Bytes = Files->ReadFile(File);
        if (!xml::BareExpatPass(Bytes)) {
            State.SkipWithError("the file does not parse");
        }
    }
}

// The benchmarks in this order: each size's file is written before it is loaded. The machine may be shared,
// so each runs three times and the medians count.
#define TAVELKO_SIZES(B)                                                                                     \
    BENCHMARK(B)                                                                                             \
        ->Arg(1000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Arg(100000)                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Repetitions(3)                                                                                     \
        ->DisplayAggregatesOnly(true)
TAVELKO_SIZES(WriteAndSave);
TAVELKO_SIZES(Load);
TAVELKO_SIZES(LoadAndRead);
TAVELKO_SIZES(ExpatPass);

// Keeps the median real and CPU time of every benchmark to print the ratios at the end.
class TCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const auto& R : Runs) {
            if (R.aggregate_name == "median") {
                FTimes[R.run_name.function_name + "/" + R.run_name.args] = {R.GetAdjustedRealTime(),
                                                                            R.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(Runs);
    }
    std::pair<double, double> Time(const std::string& Name) const {
        const auto It = FTimes.find(Name);
        return It == FTimes.end() ? std::pair(0.0, 0.0) : It->second;
    }

private:
    std::map<std::string, std::pair<double, double>> FTimes;
};

// The same figure for the densest file there is, empty elements only (<a/>), where the tree outweighs the
// text most.
void PrintDenseLoadMemory() {
    for (const int Elements : {10000, 100000, 1000000}) {
        const rtl::String File = rtl::Utf8ToString((Dir / "Dense.xml").string());
        std::string Text = "<root>";
        for (int I = 0; I < Elements; ++I) {
            Text += "<a/>";
        }
        Text += "</root>";
        xml::NewFileSystem()->SaveFile(File, Text);
        const std::ptrdiff_t Peak = testsupport::PeakBytesOf([&] {
            settings::TXMLIniFile Ini(File);
            benchmark::DoNotOptimize(Ini.RootNode());
        });
        std::printf("%d empty elements, %zu bytes: %.1f bytes per byte\n", Elements, Text.size(),
                    static_cast<double>(Peak) / static_cast<double>(Text.size()));
    }
}

} // namespace

int main(int argc, char** argv) {
    fs::create_directories(Dir);
    benchmark::Initialize(&argc, argv);
    // First with the C library's default memory policy, which hands a freed 100,000-value tree back to the
    // kernel after every iteration, so that the next one pays page faults for it again; then with freed
    // memory kept for reuse, as a long-running process would have it.
    TCollector Fresh;
    benchmark::RunSpecifiedBenchmarks(&Fresh);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    TCollector Reused;
    benchmark::RunSpecifiedBenchmarks(&Reused);
    benchmark::Shutdown();

    // Real time counts the disk, CPU time is steadier when others share the machine: both are shown.
    for (const auto* Report : {&Fresh, &Reused}) {
        std::printf("-- %s\n",
                    Report == &Fresh ? "memory returned to the kernel (default)" : "memory kept for reuse");
        const auto Ratio = [&](const char* Label, const char* A, const char* B, const char* Target) {
            const auto [RealA, CpuA] = Report->Time(A);
            const auto [RealB, CpuB] = Report->Time(B);
            std::printf("%s: %.2f real, %.2f CPU (target at most %s)\n", Label,
                        RealB > 0 ? RealA / RealB : 0.0, CpuB > 0 ? CpuA / CpuB : 0.0, Target);
        };
        Ratio("bare expat pass, 100000 over 10000 values (the machine's own growth)", "ExpatPass/100000",
              "ExpatPass/10000", "-");
        Ratio("write and save, 100000 over 10000 values", "WriteAndSave/100000", "WriteAndSave/10000", "15");
        Ratio("load and read, 100000 over 10000 values", "LoadAndRead/100000", "LoadAndRead/10000", "15");
        Ratio("load through the store over a bare expat pass, 100000 values", "Load/100000",
              "ExpatPass/100000", "3");
    }
    std::printf("-- memory a load takes per byte of the file (the most held through operator new)\n");
    for (const auto& [Values, Figures] : LoadBytesPerByte) {
        std::printf("%lld values, %ju bytes: %.1f bytes per byte\n", static_cast<long long>(Values),
                    Figures.first, Figures.second);
    }
    if (LoadBytesPerByte.contains(1000) && LoadBytesPerByte.contains(100000)) {
        std::printf("growth from 1000 to 100000 values: %.2f (target at most 1.1: it does not grow)\n",
                    LoadBytesPerByte[100000].second / LoadBytesPerByte[1000].second);
    }
    PrintDenseLoadMemory();
    fs::remove_all(Dir);
    return 0;
}

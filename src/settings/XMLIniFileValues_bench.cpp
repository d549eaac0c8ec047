// The cost of writing and of reading 100,000 values of each kind through the settings store (in memory, no
// file). Each benchmark reports one pass over all values; items_per_second is values per second. Write100k
// starts from an empty store, so it includes creating the elements; Rewrite100k writes over existing ones.

#include "settings/XMLIniFiles.h"

#include "rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>

namespace {

constexpr int ValueCount = 100000;

struct TKind {
    const char* Name;
    std::function<void(settings::TXMLIniFile&, const rtl::String&, int)> Write;
    std::function<void(const settings::TXMLIniFile&, const rtl::String&)> Read;
};

const rtl::TBytes SixteenBytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

double DateTimeOf(int I) {
    return 36526.0 + I % 3000 + (I % 86400) / 86400.0;
}

const TKind Kinds[] = {
    {"Integer", [](auto& S, auto& T, int I) { S.WriteInteger(T, I * 7919); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadInteger(T, 0));
     }},
    {"Int64", [](auto& S, auto& T, int I) { S.WriteInt64(T, std::int64_t{I} * 92233720368547LL); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadInt64(T, 0));
     }},
    {"Bool", [](auto& S, auto& T, int I) { S.WriteBool(T, I % 2 == 0); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadBool(T, false));
     }},
    {"Float", [](auto& S, auto& T, int I) { S.WriteFloat(T, I / 7.0); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadFloat(T, 0));
     }},
    {"Currency", [](auto& S, auto& T, int I) { S.WriteCurrency(T, rtl::Currency{std::int64_t{I} * 12345}); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadCurrency(T, {}));
     }},
    {"Date", [](auto& S, auto& T, int I) { S.WriteDate(T, DateTimeOf(I)); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadDate(T, 0));
     }},
    {"Time", [](auto& S, auto& T, int I) { S.WriteTime(T, DateTimeOf(I)); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadTime(T, 0));
     }},
    {"DateTime", [](auto& S, auto& T, int I) { S.WriteDateTime(T, DateTimeOf(I)); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadDateTime(T, 0));
     }},
    {"String", [](auto& S, auto& T, int) { S.WriteString(T, u"C:\\Program Files\\<Orvin> & \"Tavelko\""); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadString(T, u""));
     }},
    {"ExpandString", [](auto& S, auto& T, int) { S.WriteExpandString(T, u"%HOME%\\Orvin Project\\Tavelko"); },
     [](auto& S, auto& T) {
         benchmark::DoNotOptimize(S.ReadExpandString(T, u""));
     }},
    {"Binary16", [](auto& S, auto& T, int) { S.WriteBinaryData(T, SixteenBytes); },
     [](auto& S, auto& T) {
         rtl::TBytes B;
         S.ReadBinaryData(T, B);
         benchmark::DoNotOptimize(B.data());
     }},
};

std::vector<rtl::String> Tags() {
    std::vector<rtl::String> Out;
    for (int I = 0; I < ValueCount; ++I)
        Out.push_back(u"V" + rtl::IntToStr(I));
    return Out;
}

// One value of Kind under each tag, I for the I-th.
void WriteAll(settings::TXMLIniFile& Store, const TKind& Kind, const std::vector<rtl::String>& T) {
    for (int I = 0; I < ValueCount; ++I)
        Kind.Write(Store, T[static_cast<std::size_t>(I)], I);
}

void Write(benchmark::State& State, const TKind& Kind) {
    const std::vector<rtl::String> T = Tags();
    for (auto _ : State) {
        State.PauseTiming();
        auto Store = std::make_unique<settings::TXMLIniFile>(u"");
        State.ResumeTiming();
        WriteAll(*Store, Kind, T);
        State.PauseTiming();
        Store.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ValueCount);
}

// The same writes over elements that exist already: the conversion and the text, without creating elements.
void Rewrite(benchmark::State& State, const TKind& Kind) {
    const std::vector<rtl::String> T = Tags();
    settings::TXMLIniFile Store(u"");
    WriteAll(Store, Kind, T);
    for (auto _ : State)
        WriteAll(Store, Kind, T);
    State.SetItemsProcessed(State.iterations() * ValueCount);
}

void Read(benchmark::State& State, const TKind& Kind) {
    const std::vector<rtl::String> T = Tags();
    settings::TXMLIniFile Store(u"");
    WriteAll(Store, Kind, T);
    for (auto _ : State)
        for (int I = 0; I < ValueCount; ++I)
            Kind.Read(Store, T[static_cast<std::size_t>(I)]);
    State.SetItemsProcessed(State.iterations() * ValueCount);
}

} // namespace

int main(int argc, char** argv) {
    // One store of as many elements made and dropped first, so that the first kinds measured do not pay for
    // the heap's growth.
    {
        const std::vector<rtl::String> T = Tags();
        settings::TXMLIniFile Store(u"");
        for (int I = 0; I < ValueCount; ++I)
            Store.WriteInteger(T[static_cast<std::size_t>(I)], I);
    }
    for (const TKind& Kind : Kinds) {
        benchmark::RegisterBenchmark((std::string("Write100k/") + Kind.Name).c_str(), Write, Kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Rewrite100k/") + Kind.Name).c_str(), Rewrite, Kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Read100k/") + Kind.Name).c_str(), Read, Kind)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

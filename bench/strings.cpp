// FcString against std::string: making, copying, appending and comparing
// short names, the engine's everyday string traffic.
#include "core/string/FcString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Every template below is instantiated for both FcString and std::string, so the two run identical
// code on identical names and their figures compare directly. Source strings are built before the
// timed loop, and DoNotOptimize keeps the compiler from dropping results nobody reads.
const char* const kNames[] = {"p_settings", "textures/blade_zavivo_diffuse", "CAM_Bumper", "glow",
                              "tracks/harbour/track_resources.fab", "qcAIAvoidanceKnowledge"};
constexpr int kNameCount = sizeof(kNames) / sizeof(kNames[0]);

template <typename S>
void Create(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        S s(kNames[i]);
        benchmark::DoNotOptimize(s);
        // Index 5 goes back to 0, so the figure averages over names of 4 to 34 characters.
        i = (i + 1) % kNameCount;
    }
}

template <typename S>
void Copy(benchmark::State& state)
{
    const S source(kNames[1]);
    for (auto _ : state) {
        S copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

template <typename S>
void Append(benchmark::State& state)
{
    const S base(kNames[4]);
    for (auto _ : state) {
        // A fresh copy each pass stops the string growing without end, so its cost is in the
        // figure; the result has 34 + 1 + 10 = 45 characters.
        S s(base);
        s += "/";
        s += kNames[2];
        benchmark::DoNotOptimize(s);
    }
}

template <typename S>
void CompareEqual(benchmark::State& state)
{
    const S a(kNames[1]);
    const S b(kNames[1]); // equal characters, separate storage
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
    }
}

template <typename S>
void CompareText(benchmark::State& state)
{
    const S a(kNames[4]);
    for (auto _ : state) {
        // The right side stays a plain C string here, not a second S.
        benchmark::DoNotOptimize(a == kNames[4]);
    }
}

} // namespace

BENCHMARK(Create<FcString>);
BENCHMARK(Create<std::string>);
BENCHMARK(Copy<FcString>);
BENCHMARK(Copy<std::string>);
BENCHMARK(Append<FcString>);
BENCHMARK(Append<std::string>);
BENCHMARK(CompareEqual<FcString>);
BENCHMARK(CompareEqual<std::string>);
BENCHMARK(CompareText<FcString>);
BENCHMARK(CompareText<std::string>);

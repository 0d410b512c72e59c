/*
 * Times FcMap and FcArray against std::unordered_map and std::vector on the same work, so the
 * results can be read in pairs. The lookup benchmarks fill a map untimed, then find one present
 * key per iteration. The append benchmarks build a fresh container in each iteration, so its
 * growth and destruction are timed too.
 */
#include "core/containers/FcArray.h"
#include "core/containers/FcMap.h"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace {

// Keys spread the way object ids and name CRCs do: not sequential.
u32 KeyAt(u32 i)
{
    // The product wraps modulo 2^32 and the factor is odd, so different i give different keys: 2
    // gives 1013904226.
    return i * 2654435761u;
}

void FcMapFind(benchmark::State& state)
{
    const u32 entries = static_cast<u32>(state.range(0));
    FcMap<u32, u32> map(entries);
    for (u32 i = 0; i < entries; ++i) {
        map.Set(KeyAt(i), i);
    }
    u32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(KeyAt(i)));
        // Wraps by comparison, as a modulo would add a division to the timed lookup.
        i = i + 1 == entries ? 0 : i + 1;
    }
}
BENCHMARK(FcMapFind)->Arg(64)->Arg(1024)->Arg(16384);

void UnorderedMapFind(benchmark::State& state)
{
    const u32 entries = static_cast<u32>(state.range(0));
    std::unordered_map<u32, u32> map;
    map.reserve(entries);
    for (u32 i = 0; i < entries; ++i) {
        map.emplace(KeyAt(i), i);
    }
    u32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(KeyAt(i)));
        i = i + 1 == entries ? 0 : i + 1;
    }
}
BENCHMARK(UnorderedMapFind)->Arg(64)->Arg(1024)->Arg(16384);

// Appends n words to a fresh array: growth by half plus one against the
// standard vector's doubling.
template <typename T>
void FcArrayAppend(benchmark::State& state)
{
    const u32 n = static_cast<u32>(state.range(0));
    for (auto _ : state) {
        FcArray<T> array;
        for (u32 i = 0; i < n; ++i) {
            array.Add(static_cast<T>(i));
        }
        benchmark::DoNotOptimize(array.items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(FcArrayAppend<u32>)->Arg(16)->Arg(1024)->Arg(65536);

template <typename T>
void VectorAppend(benchmark::State& state)
{
    const u32 n = static_cast<u32>(state.range(0));
    for (auto _ : state) {
        std::vector<T> vector;
        for (u32 i = 0; i < n; ++i) {
            vector.push_back(static_cast<T>(i));
        }
        benchmark::DoNotOptimize(vector.data());
    }
    // Counts appended words, so rates compare across sizes: 10 iterations of 1024 make 10240
    // items.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(VectorAppend<u32>)->Arg(16)->Arg(1024)->Arg(65536);

} // namespace

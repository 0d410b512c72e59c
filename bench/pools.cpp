// FcPool against plain new and delete for small fixed-size records.
#include "core/memory/FcPool.h"

#include <benchmark/benchmark.h>

#include <new>
#include <vector>

namespace {

// Compares the pool with the global heap in two patterns: a single item recycled at once, and a
// batch that is all live before the first item goes back. The pool is sized from this record, so
// both sides hand out blocks for 48 bytes. Pools and pointer arrays are built before the timed
// loops.
struct Record {
    char bytes[48];
};

// One item taken and given back at once.
void PoolOne(benchmark::State& state)
{
    FcPool pool(sizeof(Record));
    for (auto _ : state) {
        void* item = pool.Allocate();
        benchmark::DoNotOptimize(item);
        pool.Free(item);
    }
}

void NewOne(benchmark::State& state)
{
    for (auto _ : state) {
        Record* item = new Record;
        // Without this the compiler may drop the matching new and delete altogether, leaving an
        // empty loop to time.
        benchmark::DoNotOptimize(item);
        delete item;
    }
}

// A batch taken, then given back in the order taken.
void PoolBatch(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    FcPool pool(sizeof(Record));
    std::vector<void*> items(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            items[i] = pool.Allocate();
        }
        benchmark::DoNotOptimize(items.data());
        for (size_t i = 0; i < n; ++i) {
            pool.Free(items[i]);
        }
    }
    // An item is one allocation plus its release, so a pass with argument 64 counts 64.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void NewBatch(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<Record*> items(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            items[i] = new Record;
        }
        benchmark::DoNotOptimize(items.data());
        for (size_t i = 0; i < n; ++i) {
            delete items[i];
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

} // namespace

BENCHMARK(PoolOne);
BENCHMARK(NewOne);
BENCHMARK(PoolBatch)->Arg(64)->Arg(4096);
BENCHMARK(NewBatch)->Arg(64)->Arg(4096);

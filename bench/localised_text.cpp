// Looking text up in the localised string registry: the generated English
// table and a table of a full language's size (its 13 buckets never grow, so
// chains get long), found keys and missing ones, 8-bit and 16-bit. And
// loading the generated language file through the disc volume.
#include "bench/support/ContentDiscVolume.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "platform/settings/PlatformSettings.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<FcString> Keys(u32 count, const char* prefix)
{
    std::vector<FcString> keys;
    for (u32 i = 0; i < count; ++i) {
        keys.emplace_back((std::string(prefix) + std::to_string(i)).c_str());
    }
    return keys;
}

void BM_LookupGenerated(benchmark::State& state)
{
    ContentDiscVolume disc;
    FcLocalisedStringRegistry registry;
    if (!registry.Load("text/english.csv")) {
        state.SkipWithError("no generated text/english.csv");
        return;
    }
    const std::vector<FcString> keys = {"gui_player", "player_zizor", "player_short_vavezo", "multi_disconnected",
                                        "online_session_connect"};
    size_t i = 0;
    for (auto _ : state) {
        FcString text = registry.Lookup(keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(text.GetChars());
    }
    state.counters["entries"] = registry.map.GetCount();
}
BENCHMARK(BM_LookupGenerated);

// A table of n entries; found keys, or keys that are not there.
void BM_LookupTable(benchmark::State& state)
{
    const u32 entries = static_cast<u32>(state.range(0));
    const bool found = state.range(1) != 0;
    FcLocalisedStringRegistry registry;
    for (const FcString& key : Keys(entries, "menu_entry_")) {
        registry.Set(key, "Some text of a menu entry");
    }
    const std::vector<FcString> keys = Keys(entries, found ? "menu_entry_" : "missing_entry_");
    size_t i = 0;
    for (auto _ : state) {
        FcString text = registry.Lookup(keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(text.GetChars());
    }
}
BENCHMARK(BM_LookupTable)->ArgNames({"entries", "found"})->Args({30, 1})->Args({500, 1})->Args({500, 0});

void BM_LookupWide(benchmark::State& state)
{
    FcLocalisedStringRegistry registry;
    std::vector<FcUnicodeString> keys;
    for (const FcString& key : Keys(500, "menu_entry_")) {
        registry.Set(key, "Some text of a menu entry");
        keys.push_back(FcUnicodeString::FromString(key));
    }
    FcUnicodeString out;
    size_t i = 0;
    for (auto _ : state) {
        registry.LookupWide(out, keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(out.GetChars());
    }
}
BENCHMARK(BM_LookupWide);

void BM_LoadLanguageFile(benchmark::State& state)
{
    ContentDiscVolume disc;
    FcLocalisedStringRegistry registry;
    for (auto _ : state) {
        if (!registry.Load("text/english.csv")) {
            state.SkipWithError("no generated text/english.csv");
            return;
        }
    }
}
BENCHMARK(BM_LoadLanguageFile);

} // namespace

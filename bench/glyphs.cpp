// Drawing 2,000 glyphs of text: the font's queue, its flushes of 36 glyphs
// and their quads, handed to the console device headless at 640 x 480 on the
// software renderer (TextOnTheDevice, waiting for the processor at the end),
// and the same without a device (TextQueuedAndBuilt: the processor's part
// alone, the quads built and dropped).
#include "bench/support/BenchDevice.h"
#include "core/files/FcHostFolderMount.h"
#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr u32 kGlyphs = 2000;
// 50 lines of 40 characters, with a button markup on each line (counted as
// one glyph).
constexpr u32 kLines = 50;

std::string Line(u32 index)
{
    std::string line = "Lap " + std::to_string(index % 9 + 1) + " {a} best 1:23.45 speed 312 mph ok";
    line.resize(40 + 2, '.'); // "{a}" draws one glyph for three characters
    return line;
}

void DrawText(FcFont& font)
{
    for (u32 i = 0; i < kLines; ++i) {
        font.DrawText(8.0f, 8.0f + 9.0f * static_cast<float>(i), Line(i).c_str(), 0);
    }
    font.Flush();
}

FcFont* LoadFont()
{
    return CastObject<FcFont>(LoadResource(FcFont::GetStaticClass(), "graphics/fonts/arial_12.fab"));
}

void TextQueuedAndBuilt(benchmark::State& state)
{
    FcHostFolderMount content;
    FcString error;
    content.Mount(std::string(QV_BINARY_DIR) + "/content", error);
    FcResourcePtr hold;
    hold = LoadFont();
    FcFont* font = static_cast<FcFont*>(hold.Get());
    if (font == nullptr) {
        state.SkipWithError("no generated font");
        return;
    }
    SetApplicationGraphicsDevice(nullptr);
    for (auto _ : state) {
        DrawText(*font);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);
}

void TextOnTheDevice(benchmark::State& state)
{
    FcHostFolderMount content;
    FcString error;
    content.Mount(std::string(QV_BINARY_DIR) + "/content", error);
    BenchDevice opened("headless");
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
        return;
    }
    FcResourcePtr hold;
    hold = LoadFont();
    FcFont* font = static_cast<FcFont*>(hold.Get());
    if (font == nullptr) {
        state.SkipWithError("no generated font");
    } else {
        SetApplicationGraphicsDevice(device);
        FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
        FsViewport whole;
        device->BeginFrame();
        for (auto _ : state) {
            batch.Begin(whole, FcTransform());
            DrawText(*font);
            batch.End();
            device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
        }
        SetApplicationGraphicsDevice(nullptr);
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);
    }
    hold.Release();
}

} // namespace

BENCHMARK(TextQueuedAndBuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextOnTheDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

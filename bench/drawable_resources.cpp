// The console device's drawable resources: loading every generated model
// from its bytes (models a second), and drawing 1,000 surfaces a frame
// headless through the shared state caches, with a pass change every
// surface (draws a second, and how many state changes the memos sent and
// held back).
#include "bench/support/BenchDevice.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/resources/fcModelPreview.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"
#include "services/resource/FcResourceClass.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads every matching file into memory up front, so that the timed loop measures loading from
// bytes and not the disk.
std::vector<std::vector<char>> ModelFiles()
{
    const std::filesystem::path root = std::filesystem::path(QV_BINARY_DIR) / "content";
    std::vector<std::vector<char>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // A file counts as a model by its folder, which must be named "models", or by "_hull.fab"
        // in its own name wherever it lies. The extension test below still applies to both.
        const bool model = entry.path().parent_path().filename() == "models" ||
                           name.find("_hull.fab") != std::string::npos;
        if (entry.is_regular_file() && model && entry.path().extension() == ".fab") {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

void LoadGeneratedModels(benchmark::State& state)
{
    const std::vector<std::vector<char>> files = ModelFiles();
    if (files.empty()) {
        state.SkipWithError("no generated models (build the content first)");
        return;
    }
    // The size of one pass over all files; multiplied by the iterations at the end, it gives the
    // throughput.
    int64_t bytes = 0;
    for (const std::vector<char>& f : files) {
        bytes += static_cast<int64_t>(f.size());
    }
    for (auto _ : state) {
        for (const std::vector<char>& f : files) {
            // A fresh input for each load starts again at the first byte, while the bytes
            // themselves are shared by all iterations.
            FcMemoryInputFile file(f.data(), static_cast<u32>(f.size()));
            FiObject* model = ReadBinaryObject(&file, fiModelXbox::GetStaticClass());
            if (model == nullptr) {
                state.SkipWithError("a generated model does not load");
                return;
            }
            model->Destroy();
        }
        // The purge comes after the models are destroyed, because textures they still referred to
        // would not count as unreferenced. It lies inside the timed loop, so its cost is part of
        // the result.
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(std::to_string(files.size()) + " models");
}

// A small quad (program 6's layout) with one pass.
fcSurfaceXbox* MakeQuad(u32 kind, fcTextureXbox* texture)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    // Four vertices of 32 bytes each, the size of the eight floats copied in below.
    surface->vertices.Resize(4, 32);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        // The corners shrink to 0.02 either side of the middle and move right by 0.001 per kind.
        // Kind 5 spans -0.015 to 0.025 in x and -0.02 to 0.02 in y.
        const float v[8] = {corners[i][0] * 0.02f + 0.001f * kind, corners[i][1] * 0.02f, 0.5f, 0, 0, 0, 0, 0};
        std::memcpy(surface->vertices.bytes + 32 * i, v, sizeof v);
    }
    // The corners are listed in zigzag order, lower pair then upper pair, so a plain strip of 0 to
    // 3 covers the quad with two triangles.
    const u16 strip[4] = {0, 1, 2, 3};
    surface->indices.Build(4, strip);
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    // The kind's remainders by 2, 3 and 4 choose program, texture and blending. Twelve kinds give
    // only six different combinations: kinds 0 and 6, for instance, differ only in position.
    vs->program = kind % 2 == 0 ? 6 : 19;
    vs->alpha = 1.0f;
    ps->pixel_program = PixelShaderTable::kTextureTimesDiffuse;
    // Kinds 0, 3, 6 and 9 keep the texture slot as it was created, without an image.
    if (kind % 3 != 0) {
        ps->texture_0.image = texture;
    }
    // Only kinds 3, 7 and 11 blend by source alpha.
    shader->src_blend = kind % 4 == 3 ? fcShaderXbox::kBlendSourceAlpha : 1;
    shader->dest_blend = kind % 4 == 3 ? fcShaderXbox::kBlendInvSourceAlpha : 0;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    surface->SetShader(shader);
    return surface;
}

void ThousandSurfacesThroughTheCaches(benchmark::State& state)
{
    BenchDevice opened("headless");
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
        return;
    }
    fcTextureXbox* texture = fcTextureXbox::Create();
    // An 8 x 8 image in one colour: 64 texels of four bytes make the 256 passed below.
    const std::vector<u32> texels(64, 0xFFC08040u);
    texture->SetImage(platform::PixelFormat::A8R8G8B8, 8, 8, texels.data(), 256);
    // Holds the texture for the whole run, apart from the surfaces that use it, and is released
    // after they are destroyed.
    FcResourcePtr hold;
    hold = texture;
    // Twelve kinds of pass, drawn in an order that changes pass every
    // surface but often returns to a state just sent.
    std::vector<fcSurfaceXbox*> kinds;
    for (u32 k = 0; k < 12; ++k) {
        kinds.push_back(MakeQuad(k, texture));
    }
    fcModelPreview context;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    RenderStateCache& cache = RenderStateCache::Instance();
    // The cache is a shared instance, so its counts are cleared here to keep earlier runs out of
    // this one's figures.
    cache.counts = {};
    for (auto _ : state) {
        device->BeginFrame();
        SetVertexMatrices(kPositionMatrixSlot, identity, 1);
        for (u32 i = 0; i < 1000; ++i) {
            // Seven shares no factor with twelve, so each run of twelve draws visits every kind
            // once: 0, 7, 2, 9, 4, 11 and so on. Adding i / 12 starts the next run one kind later,
            // at 1, and no kind follows itself.
            kinds[(i * 7 + i / 12) % kinds.size()]->Render(&context);
        }
        device->EndFrame();
    }
    // Waits until the device has finished the queued draws before their surfaces and texture are
    // released. The wait is outside the timed loop.
    device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
    state.counters["draws_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0, benchmark::Counter::kIsRate);
    // With no state changes counted at all, the share below is reported as 0 instead of dividing
    // by zero.
    const double total = static_cast<double>(cache.counts.sent + cache.counts.skipped);
    state.counters["changes_sent_per_draw"] =
        static_cast<double>(cache.counts.sent) / (static_cast<double>(state.iterations()) * 1000.0);
    state.counters["changes_skipped_per_draw"] =
        static_cast<double>(cache.counts.skipped) / (static_cast<double>(state.iterations()) * 1000.0);
    state.counters["skipped_share"] = total > 0.0 ? static_cast<double>(cache.counts.skipped) / total : 0.0;
    for (fcSurfaceXbox* s : kinds) {
        s->Destroy();
    }
    hold.Release();
}

} // namespace

BENCHMARK(LoadGeneratedModels)->Unit(benchmark::kMillisecond);
// Wall time is used, so periods in which the calling thread waits for the renderer count in the
// draw rate.
BENCHMARK(ThousandSurfacesThroughTheCaches)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console render list: culling 10,000 static instances against a view
// (the sphere tests and the box test of each surface, µs a frame), one
// headless 640 x 480 view of a synthetic track of 2,000 scenery instances
// through every pass, and one of the generated oval's render list with its
// sky, water and flares (ms a frame).
#include "bench/support/BenchDevice.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <benchmark/benchmark.h>

#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A unit box's front face as one surface, lit by program 6.
fcModelXbox* MakeBlock()
{
    // Builds the surface, its shader and the model around them. The model is returned with one
    // reference added, which the benchmark gives back with ReleaseReference when it has finished.
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    surface->vertices.Resize(4, 32);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        // Eight floats fill the 32 bytes of a vertex: the position, a direction along -z and two
        // zeros. The copy takes its length from this array, so the array and the stride given to
        // Resize must change together.
        const float v[8] = {corners[i][0], corners[i][1], 0.0f, 0, 0, -1, 0, 0};
        std::memcpy(surface->vertices.bytes + 32 * i, v, sizeof v);
    }
    // The corners run lower left, lower right, upper left, upper right, so the strip makes two
    // triangles that share the diagonal between corners 1 and 2.
    const u16 strip[4] = {0, 1, 2, 3};
    surface->indices.Build(4, strip);
    surface->bounding_box.Set(-1, -1, -1, 1, 1, 1);
    // The corner of a box from -1 to 1 lies about 1.73 from its centre, so a sphere of 1.8
    // encloses it.
    surface->radius = 1.8f;
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    vs->program = 6;
    vs->alpha = 1.0f;
    ps->pixel_program = PixelShaderTable::kDiffuse;
    // With no face culling the block is drawn whichever way it is turned to the camera.
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    surface->SetShader(shader);
    fcModelXbox* model = fcModelXbox::Create();
    model->AddSurface(surface);
    model->bounding_box.Set(-1, -1, -1, 1, 1, 1);
    model->radius = 1.8f;
    model->AddReference();
    return model;
}

// Instances in rows along +z on both sides of a road, the camera at the
// start looking down it.
void PlaceTrack(fcRenderListXbox& list, fiModelXbox* model, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        FcTriangle place;
        const float side = (i % 2 == 0) ? -6.0f : 6.0f;
        // Even numbers go left and odd ones right, two to a row, with rows 2 apart. Number 9 gets
        // x = 6 + 2 = 8 and z = 2 * 4 = 8, and 10,000 instances reach z = 9,998.
        place.transform.translation = FcVector{side + static_cast<float>(i % 7), 0.0f, 2.0f * static_cast<float>(i / 2)};
        // Widths run from 1.000 to 1.004 in five steps, so neighbours differ in scale. The radius
        // of 1.8 still encloses the widest block.
        place.transform.scaling = FcVector{1.0f + 0.001f * static_cast<float>(i % 5), 1.0f, 1.0f};
        list.AddStaticInstance(model, &place, place.transform.translation, 1.8f);
    }
    // Called once, after the last instance is in and before the first frame.
    list.PrepareStaticInstances();
}

void Frame(fcRenderListXbox& list, const FsCameraFrame& camera, u32 width, u32 height)
{
    // Shared by the culling and the track benchmarks, which call it in each iteration, so each
    // pass starts a new frame with the same viewport and camera.
    list.BeginFrame();
    FsViewport viewport;
    viewport.width = width;
    viewport.height = height;
    list.SetViewport(viewport);
    list.SetCamera(camera);
}

void CullTenThousandStaticInstances(benchmark::State& state)
{
    // No graphics device is opened here: the loop runs the list's culling alone, without a Render.
    fcModelXbox* model = MakeBlock();
    fcRenderListXbox* list = fcRenderListXbox::Create();
    // The first number covers the 10,000 instances placed next.
    list->Init(10000, 20000);
    PlaceTrack(*list, model, 10000);
    FsCameraFrame camera;
    // The eye is 5 before the first row and 3 above the road, looking at a point on the road at z
    // = 100.
    FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, FcVector{0, 3, -5}, FcVector{0, 0, 100}, 1.2f);
    u32 kept = 0;
    for (auto _ : state) {
        Frame(*list, camera, 640, 480);
        list->CullStaticInstances(nullptr);
        // The camera doesn't move, so the count from the last pass can stand for the run in the
        // counter below.
        kept = list->GetInstanceCount();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["entries_kept"] = kept;
    // The list goes before the model's reference is given back, because its instances refer to the
    // model.
    list->Destroy();
    model->ReleaseReference();
}
BENCHMARK(CullTenThousandStaticInstances)->Unit(benchmark::kMicrosecond);

void TrackViewHeadless(benchmark::State& state)
{
    BenchDevice opened("headless");
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
        return;
    }
    fcModelXbox* model = MakeBlock();
    fcRenderListXbox* list = fcRenderListXbox::Create();
    list->Init(2048, 2048);
    PlaceTrack(*list, model, 2000);
    FsCameraFrame camera;
    FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, FcVector{0, 3, -5}, FcVector{0, 0, 100}, 1.2f);
    for (auto _ : state) {
        device->BeginFrame();
        Frame(*list, camera, 640, 480);
        // Render is called without a separate CullStaticInstances, so the time is that of a whole
        // view between BeginFrame and EndFrame.
        list->Render(nullptr);
        device->EndFrame();
    }
    // Waits until the device has passed a fence set after the last frame, so the list and model
    // aren't taken away while drawing may still need them. The wait is outside the timed loop.
    device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
    list->Destroy();
    model->ReleaseReference();
}
BENCHMARK(TrackViewHeadless)->Unit(benchmark::kMillisecond);

// Reads a whole content file into memory and builds the object from it. A missing file and an
// empty one both give null, which the caller has to check.
FiObject* ReadContent(const std::string& name, FiClass* expected)
{
    std::ifstream in(std::string(QV_BINARY_DIR) + "/content/" + name, std::ios::binary);
    // The parentheses round the first iterator make it an expression; without them the line would
    // declare a function instead of a vector.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return nullptr;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return ReadBinaryObject(&file, expected);
}

// The generated oval from beside its pond: the static instances culled and
// drawn, the sky dome, the water pass and the lamps' flares.
void GeneratedOvalViewHeadless(benchmark::State& state)
{
    BenchDevice opened("headless");
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
        return;
    }
    fcRenderListXbox* list = CastObject<fcRenderListXbox>(
        ReadContent("tracks/oval/oval_render.fab", fcRenderListXbox::GetStaticClass()));
    fiModelXbox* sky = CastObject<fiModelXbox>(ReadContent("graphics/models/sky_dome.fab", FiObject::GetStaticClass()));
    // An empty list is turned away too, because the first instance is read below without a further
    // test.
    if (list == nullptr || sky == nullptr || list->static_instances.count == 0) {
        state.SkipWithError("no generated oval (run mkcontent)");
    } else {
        sky->AddReference();
        list->Init(list->static_instances.count + 8, 2048);
        list->PrepareStaticInstances();
        // The first instance is the target when no water is found. With several water instances
        // the last one in the list wins.
        FcVector pond = list->static_instances[0].centroid;
        for (const fsStaticInstance& instance : list->static_instances) {
            if (instance.model != nullptr && (instance.model->type_tag & kRenderWater) != 0) {
                pond = instance.centroid;
            }
        }
        // A pond at (100, 0, 50) puts the eye at (130, 14, 80), about 45 units away and looking
        // down at it.
        const FcVector eye{pond.x + 30.0f, pond.y + 14.0f, pond.z + 30.0f};
        FsCameraFrame camera;
        FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, eye, pond, 1.2f);
        FcTriangle skyAt;
        // The sky is centred on the eye. Its scale of 4,000 stays below the viewport's far
        // distance of 6,000; if one changes, look at the other.
        skyAt.transform.translation = eye;
        skyAt.transform.scaling = FcVector{4000.0f, 4000.0f, 4000.0f};
        FsRenderEnvironment environment;
        environment.first_flag = 1;
        environment.first[3] = 150.0f;
        environment.first[4] = 1200.0f;
        for (auto _ : state) {
            device->BeginFrame();
            list->BeginFrame();
            FsViewport viewport;
            viewport.near = 0.5f;
            viewport.far = 6000.0f;
            list->SetViewport(viewport);
            list->SetCamera(camera);
            list->SetEnvironment(environment);
            // Culling is off just while the sky is submitted, and on again before Render so that
            // the static instances are still tested.
            list->DisableCulling();
            list->SubmitModel(sky, &skyAt);
            list->EnableCulling();
            list->Render(nullptr);
            device->EndFrame();
        }
        state.counters["static_instances"] = list->static_instances.count;
        device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
    }
    if (list != nullptr) {
        list->Destroy();
    }
    if (sky != nullptr) {
        sky->ReleaseReference();
    }
}
BENCHMARK(GeneratedOvalViewHeadless)->Unit(benchmark::kMillisecond);

} // namespace

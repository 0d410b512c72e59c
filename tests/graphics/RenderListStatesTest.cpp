// What the opaque pipeline's last passes send to the device, read from the
// recording backend: the fog, the sky at the cleared depth, the stencil
// marking and grid of the water pass, one Apply for surfaces that share a
// shader, and the flares' visibility tests.
#include "GraphicsTestSupport.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/xbox/device/fsViewRecord.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderlist/FcAlphaRenderer.h"
#include "graphics/xbox/renderlist/FcLensFlareRenderer.h"
#include "graphics/xbox/renderlist/FcSceneRenderer.h"
#include "graphics/xbox/renderlist/FcWaterResources.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::RenderState;

// A surface of four vertices (position, normal, two coordinates) at height
// y with its own plain shader.
fcSurfaceXbox* FlatSurface(float y, fcShaderXbox* shader)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    surface->vertices.Resize(4, 32);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        const float v[8] = {corners[i][0], y, corners[i][1], 0, 1, 0, 0, 0};
        std::memcpy(surface->vertices.bytes + 32 * i, v, sizeof v);
    }
    const u16 strip[4] = {0, 1, 2, 3};
    surface->indices.Build(4, strip);
    surface->bounding_box.Set(-1, y - 0.01f, -1, 1, y + 0.01f, 1);
    surface->radius = 1.5f;
    surface->SetShader(shader);
    return surface;
}

fcShaderXbox* ColourShader(const FcColour& diffuse, const FcColour& luminous, const FcColour& colour0)
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    vs->program = 6;
    vs->diffuse_colour = diffuse;
    vs->luminous_colour = luminous;
    ps->pixel_program = PixelShaderTable::kDiffuse;
    ps->colour_0 = colour0;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}

struct SurfaceDeleter {
    void operator()(fcSurfaceXbox* s) const { s->Destroy(); }
};
using tSurface = std::unique_ptr<fcSurfaceXbox, SurfaceDeleter>;

float FloatOf(u32 bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The render states as they stood at each draw of a push buffer, replayed
// from the recording's lines over the states it held before them.
std::vector<std::map<u32, u32>> StatesAtDraws(const std::vector<std::string>& calls, std::vector<u32>* counts,
                                              const std::map<u32, u32>& before)
{
    std::vector<std::map<u32, u32>> out;
    std::map<u32, u32> states = before;
    for (const std::string& line : calls) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        if (name == "SetRenderState") {
            u32 state = 0;
            u32 value = 0;
            in >> state >> value;
            states[state] = value;
        } else if (name == "RunPushBuffer") {
            u32 count = 0;
            in >> count;
            out.push_back(states);
            if (counts != nullptr) {
                counts->push_back(count);
            }
        }
    }
    return out;
}

u32 S(RenderState state)
{
    return static_cast<u32>(state);
}

std::map<u32, u32> StatesNow(const platform::RecordingDevice& rec)
{
    std::map<u32, u32> states;
    for (u32 s = 0; s < S(RenderState::Count); ++s) {
        states[s] = rec.GetRenderState(static_cast<RenderState>(s));
    }
    return states;
}

// The shared camera at eye looking at target (a field of view of 1.2, near
// 0.5, far 1000) over the device's viewport.
bool LookFrom(fcGraphicsDeviceXbox& device, const FcVector& eye, const FcVector& target)
{
    FsCameraFrame frame;
    if (!FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, eye, target, 1.2f)) {
        return false;
    }
    FsViewport viewport = device.GetViewport();
    viewport.near = 0.5f;
    viewport.far = 1000.0f;
    return FcCameraState::Global.Set(frame, viewport);
}

class RenderListStates : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        m_saved = FcCameraState::Global;
        m_device = OpenDevice("recording");
        ASSERT_NE(m_device, nullptr);
        m_rec = Recording(m_device);
        ASSERT_NE(m_rec, nullptr);
        ASSERT_TRUE(LookFrom(*m_device, FcVector{0, 5, 0}, FcVector{0, 5, 10}));
    }
    void TearDown() override
    {
        FcCameraState::Global = m_saved;
        ConsoleDeviceTest::TearDown();
    }

    fcGraphicsDeviceXbox* m_device = nullptr;
    platform::RecordingDevice* m_rec = nullptr;
    FcCameraState m_saved;
};

TEST(RenderListFog, ColourScaledByExposureAndHeldAtOne)
{
    const struct {
        float colour[3];
        float ratio;
        u32 argb;
    } cases[] = {
        {{0.5f, 0.25f, 1.0f}, 1.0f, 0xFF7F3FFFu},
        {{0.5f, 0.25f, 1.0f}, 2.0f, 0xFFFF7FFFu},
        {{0.8f, 0.6f, 0.4f}, 0.5f, 0xFF664C33u},
        {{0.0f, 0.0f, 0.0f}, 3.0f, 0xFF000000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FcSceneRenderer::FogColour(c.colour, c.ratio), c.argb) << c.ratio;
    }
}

TEST(RenderListFog, ExposureRatioFromTheViewRecord)
{
    FcSceneRenderer& renderer = FcSceneRenderer::Get();
    const struct {
        float exposure;
        float sky;
        float ratio;
    } cases[] = {
        {1.0f, 1.0f, 1.0f},
        {2.0f, 1.0f, 0.5f},
        {1.0f, 1.5f, 1.5f},
        {0.0f, 0.0f, 1.0f}, // not metered yet
    };
    for (const auto& c : cases) {
        fsViewRecord record;
        record.exposure = c.exposure;
        record.sky_exposure = c.sky;
        renderer.SetViewRecord(&record);
        EXPECT_FLOAT_EQ(renderer.GetExposureRatio(), c.ratio) << c.exposure << " " << c.sky;
    }
    renderer.SetViewRecord(nullptr);
    EXPECT_FLOAT_EQ(renderer.GetExposureRatio(), 1.0f);
}

TEST(RenderListBackground, DepthOfTheClearedBuffer)
{
    const struct {
        platform::PixelFormat format;
        bool depth;
        float value;
    } cases[] = {
        {platform::PixelFormat::D24S8, true, 16777215.0f},
        {platform::PixelFormat::D16, true, 65535.0f},
        {platform::PixelFormat::LinearA8R8G8B8, true, 1.0f},
        {platform::PixelFormat::D24S8, false, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FcSceneRenderer::BackgroundDepth(static_cast<u32>(c.format), c.depth), c.value)
            << static_cast<u32>(c.format);
    }
}

TEST_F(RenderListStates, OpaquePipelineSendsTheEnvironmentsFog)
{
    FsRenderEnvironment environment;
    environment.first_flag = 1;
    environment.first[0] = 1.0f;
    environment.first[1] = 0.5f;
    environment.first[2] = 0.0f;
    environment.first[3] = 120.0f;
    environment.first[4] = 800.0f;
    FcSceneRenderer::Get().SetViewRecord(nullptr);
    FcSceneRenderer::Get().RenderOpaque(nullptr, 0, FsLightingSet{}, environment);
    EXPECT_EQ(m_rec->GetRenderState(RenderState::FogColour), 0xFFFF7F00u);
    EXPECT_EQ(FloatOf(m_rec->GetRenderState(RenderState::FogStart)), 120.0f);
    EXPECT_EQ(FloatOf(m_rec->GetRenderState(RenderState::FogEnd)), 800.0f);
    EXPECT_EQ(FcSceneRenderer::Get().GetFogStartKey(), DepthKey(120.0f));
}

// The sky draws at the cleared depth with an EQUAL test and the colour its
// shader gives: the diffuse colour unless white, else the luminous unless
// white, else the pixel shader's colour.
TEST_F(RenderListStates, BackgroundAtTheClearedDepthInItsShadersColour)
{
    const FcColour white{1, 1, 1};
    const struct {
        FcColour diffuse;
        FcColour luminous;
        FcColour colour0;
        FcColour expected;
    } cases[] = {
        {{0.2f, 0.3f, 0.4f}, {0.5f, 0.5f, 0.5f}, {0.9f, 0.9f, 0.9f}, {0.2f, 0.3f, 0.4f}},
        {white, {0.5f, 0.6f, 0.7f}, {0.9f, 0.9f, 0.9f}, {0.5f, 0.6f, 0.7f}},
        {white, white, {0.1f, 0.8f, 0.6f}, {0.1f, 0.8f, 0.6f}},
    };
    for (const auto& c : cases) {
        tSurface sky(FlatSurface(50.0f, ColourShader(c.diffuse, c.luminous, c.colour0)));
        FcTriangle at;
        const FsRenderEntry entry{sky.get(), nullptr, &at, 0, 0, kEntryUnculled};
        auto bin = std::make_unique<FcSceneRenderer::Bin>();
        bin->Add(&entry);
        m_rec->ClearCalls();
        const auto before = StatesNow(*m_rec);
        FcSceneRenderer::Get().SetViewRecord(nullptr);
        FcSceneRenderer::Get().RenderBackground(*bin);
        std::vector<u32> counts;
        const auto draws = StatesAtDraws(m_rec->GetCalls(), &counts, before);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].at(S(RenderState::DepthFunction)), static_cast<u32>(platform::CompareEqual));
        EXPECT_EQ(draws[0].at(S(RenderState::DepthWriteEnable)), 0u);
        EXPECT_EQ(m_rec->GetVertexProgram(), 17u);
        // Slot 13 (register 28) holds the cleared depth in the buffer's steps.
        EXPECT_EQ(m_rec->GetVertexConstant(28)[0], 16777215.0f);
        const float* colour = m_rec->GetVertexConstant(19);
        EXPECT_FLOAT_EQ(colour[0], c.expected.r);
        EXPECT_FLOAT_EQ(colour[1], c.expected.g);
        EXPECT_FLOAT_EQ(colour[2], c.expected.b);
    }
}

TEST_F(RenderListStates, SurfacesSharingAShaderApplyItOnce)
{
    fcShaderXbox* a = ColourShader({0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0});
    fcShaderXbox* b = ColourShader({0.2f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0});
    tSurface sa1(FlatSurface(0, a));
    tSurface sa2(FlatSurface(0, a));
    tSurface sb(FlatSurface(0, b));
    FcTriangle one;
    const struct {
        std::vector<fcSurfaceXbox*> order;
        u32 applies;
    } cases[] = {
        {{sa1.get(), sa2.get(), sa1.get()}, 1},
        {{sa1.get(), sb.get(), sa2.get()}, 3},
        {{sa1.get(), sa2.get(), sb.get(), sb.get()}, 2},
    };
    for (const auto& c : cases) {
        std::vector<FsRenderEntry> entries;
        for (fcSurfaceXbox* s : c.order) {
            entries.push_back(FsRenderEntry{s, nullptr, &one, 0, 0, kEntryStatic});
        }
        auto bin = std::make_unique<FcSceneRenderer::Bin>();
        for (const FsRenderEntry& e : entries) {
            bin->Add(&e);
        }
        FcSceneRenderer& renderer = FcSceneRenderer::Get();
        renderer.ResetCounters();
        m_rec->ClearCalls();
        renderer.RenderBin(*bin, FsLightingSet{}, FsRenderEnvironment{});
        EXPECT_EQ(renderer.GetShaderApplies(), c.applies) << c.order.size();
        EXPECT_EQ(renderer.GetSurfacesDrawn(), static_cast<u32>(c.order.size()));
        EXPECT_EQ(m_rec->CallsNamed("RunPushBuffer").size(), c.order.size());
    }
}

TEST(WaterPassPlacement, WaterHeightFromTheFirstVertexThroughItsContext)
{
    fcShaderXbox* shader = ColourShader({0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0});
    tSurface surface(FlatSurface(0.25f, shader));
    const struct {
        float lift;
        float height;
    } cases[] = {{0.0f, 0.25f}, {3.0f, 3.25f}, {-10.0f, -9.75f}};
    for (const auto& c : cases) {
        FcTriangle at;
        at.transform.translation = FcVector{4, c.lift, -2};
        const FsRenderEntry entry{surface.get(), nullptr, &at, 0, 0, kEntryStatic};
        auto bin = std::make_unique<FcSceneRenderer::Bin>();
        bin->Add(&entry);
        EXPECT_FLOAT_EQ(FcSceneRenderer::WaterHeight(*bin), c.height) << c.lift;
    }
}

TEST(WaterPassPlacement, TheGridFollowsTheCameraAtTheWaterHeight)
{
    const FcCameraState saved = FcCameraState::Global;
    const struct {
        FcVector eye;
        FcVector target;
        float h;
    } cases[] = {
        {{10, 5, 20}, {20, 5, 20}, 0.0f},   // looking along +x
        {{-3, 12, 4}, {-3, 2, -20}, 2.0f},  // down and along -z
        {{0, 8, 0}, {0, -1, 0.0f}, 1.0f},   // straight down: no turn
    };
    for (const auto& c : cases) {
        FsCameraFrame frame;
        const FcVector up = std::fabs(c.target.x - c.eye.x) + std::fabs(c.target.z - c.eye.z) < 1e-3f
                                ? FcVector{0, 0, 1}
                                : FcVector{0, 1, 0};
        ASSERT_TRUE(FsCameraFrame::LookAt(frame, up, c.eye, c.target, 1.2f));
        FsViewport viewport{0, 0, 640, 480, 4.0f / 3.0f, 0.5f, 1000.0f};
        ASSERT_TRUE(FcCameraState::Global.Set(frame, viewport));
        FcTransform grid;
        float xScale = 0.0f;
        FcSceneRenderer::GridFrame(c.h, grid, xScale);
        const float k = 1.0f / FcCameraState::Global.projection[0];
        EXPECT_FLOAT_EQ(grid.translation.x, c.eye.x);
        EXPECT_FLOAT_EQ(grid.translation.y, c.h);
        EXPECT_FLOAT_EQ(grid.translation.z, c.eye.z);
        EXPECT_FLOAT_EQ(grid.scaling.x, 0.5f * (1.0f + k * (c.eye.y - c.h)));
        EXPECT_FLOAT_EQ(grid.scaling.y, 1.0f);
        EXPECT_NEAR(xScale, k / std::tan(0.6108652551968893f), 1e-6f);
        // The grid's z axis is the camera's horizontal forward direction.
        const FcVector zAxis = FcTransform{FcVector{1, 1, 1}, grid.rotation, FcVector{}}.TransformPoint(FcVector{0, 0, 1});
        FcVector f = frame.forward;
        f.y = 0.0f;
        const float length = std::sqrt(f.x * f.x + f.z * f.z);
        if (length < 1e-6f) {
            EXPECT_FLOAT_EQ(zAxis.z, 1.0f);
        } else {
            EXPECT_NEAR(zAxis.x, f.x / length, 1e-5f);
            EXPECT_NEAR(zAxis.z, f.z / length, 1e-5f);
        }
        EXPECT_NEAR(zAxis.y, 0.0f, 1e-6f);
    }
    FcCameraState::Global = saved;
}

// Stencil marking of the water surfaces (colour only to alpha when the
// glow is above 0.01), then the grid over the marked pixels, blended unless
// the water is opaque.
TEST_F(RenderListStates, WaterMarksTheStencilThenDrawsTheGrid)
{
    fcShaderXbox* shader = ColourShader({0.1f, 0.3f, 0.6f}, {0, 0, 0}, {0, 0, 0});
    tSurface surface(FlatSurface(0.0f, shader));
    surface->type_tag |= kRenderWater;
    FcTriangle at;
    at.transform.translation = FcVector{0, 0, 10};
    const FsRenderEntry entry{surface.get(), nullptr, &at, 0, 0, kEntryStatic};
    const struct {
        float glow;
        u32 opaque;
        u32 markingMask;
        u32 gridBlend;
    } cases[] = {
        {0.005f, 0, 0x0, 1},
        {0.05f, 0, 0x8, 1},
        {0.0f, 1, 0x0, 0},
    };
    for (const auto& c : cases) {
        auto water = std::make_unique<FcSceneRenderer::Bin>();
        water->Add(&entry);
        auto background = std::make_unique<FcSceneRenderer::Bin>();
        FsRenderEnvironment environment;
        environment.second[3] = c.glow;
        environment.second_flag = c.opaque;
        // The water pass reads the environment of the opaque run it ends.
        m_rec->ClearCalls();
        const auto before = StatesNow(*m_rec);
        FcSceneRenderer::Get().SetViewRecord(nullptr);
        const FsRenderEntry entries[] = {entry};
        FcSceneRenderer::Get().RenderOpaque(entries, 1, FsLightingSet{}, environment);
        std::vector<u32> counts;
        const auto draws = StatesAtDraws(m_rec->GetCalls(), &counts, before);
        // The surface in its bin, the marking, then the 640 indices of the grid.
        ASSERT_EQ(draws.size(), 3u) << c.glow;
        EXPECT_EQ(counts[1], 4u);
        EXPECT_EQ(counts[2], FcWaterResources::kGridIndices);
        const auto& marking = draws[1];
        EXPECT_EQ(marking.at(S(RenderState::StencilEnable)), 1u);
        EXPECT_EQ(marking.at(S(RenderState::StencilFunction)), static_cast<u32>(platform::CompareAlways));
        EXPECT_EQ(marking.at(S(RenderState::StencilPassOperation)), static_cast<u32>(platform::StencilReplace));
        EXPECT_EQ(marking.at(S(RenderState::StencilReference)), 0xFFu);
        EXPECT_EQ(marking.at(S(RenderState::ColourWriteMask)), c.markingMask) << c.glow;
        EXPECT_EQ(marking.at(S(RenderState::DepthFunction)), static_cast<u32>(platform::CompareLessEqual));
        const auto& grid = draws[2];
        EXPECT_EQ(grid.at(S(RenderState::StencilFunction)), static_cast<u32>(platform::CompareEqual));
        EXPECT_EQ(grid.at(S(RenderState::StencilWriteMask)), 0u);
        EXPECT_EQ(grid.at(S(RenderState::DepthFunction)), static_cast<u32>(platform::CompareAlways));
        EXPECT_EQ(grid.at(S(RenderState::ColourWriteMask)), 0x7u);
        EXPECT_EQ(grid.at(S(RenderState::BlendEnable)), c.gridBlend) << c.opaque;
        EXPECT_EQ(grid.at(S(RenderState::FogEnable)), 1u);
        // Everything put back for the passes after.
        EXPECT_EQ(m_rec->GetRenderState(RenderState::StencilEnable), 0u);
        EXPECT_EQ(m_rec->GetRenderState(RenderState::DepthFunction), static_cast<u32>(platform::CompareLessEqual));
    }
}

// Above a strength of 0.01 the grid reads the reflection through the ripple
// map (program 32); at or below it the calm program 40.
TEST_F(RenderListStates, RippleStrengthPicksTheWaterProgram)
{
    fcShaderXbox* shader = ColourShader({0.1f, 0.3f, 0.6f}, {0, 0, 0}, {0, 0, 0});
    tSurface surface(FlatSurface(0.0f, shader));
    surface->type_tag |= kRenderWater;
    FcTriangle at;
    at.transform.translation = FcVector{0, 0, 10};
    const FsRenderEntry entries[] = {{surface.get(), nullptr, &at, 0, 0, kEntryStatic}};
    const struct {
        float strength;
        u32 program;
    } cases[] = {{0.0f, 40u}, {0.01f, 40u}, {0.011f, 32u}, {0.8f, 32u}};
    for (const auto& c : cases) {
        FsRenderEnvironment environment;
        environment.second[1] = c.strength;
        FcSceneRenderer::Get().RenderOpaque(entries, 1, FsLightingSet{}, environment);
        EXPECT_EQ(FcSceneRenderer::Get().GetWaterProgram(), c.program) << c.strength;
        // The bump matrix never outlives the pass.
        EXPECT_EQ(m_rec->GetTextureStageState(1, platform::TextureStageState::BumpMatrix00), 0u);
        EXPECT_EQ(m_rec->GetTextureStageState(1, platform::TextureStageState::Projected), 0u);
    }
}

// The water's pixel constants: the direction toward the sun from the
// list's global light (straight up without a usable one), the sun and water
// colours of the environment, the opacity looking down from the zoom; the
// grid's vertex program gets the same direction for the highlight.
TEST_F(RenderListStates, WaterSunAndColoursReachTheGrid)
{
    fcShaderXbox* shader = ColourShader({0.1f, 0.3f, 0.6f}, {0, 0, 0}, {0, 0, 0});
    tSurface surface(FlatSurface(0.0f, shader));
    surface->type_tag |= kRenderWater;
    FcTriangle at;
    at.transform.translation = FcVector{0, 0, 10};
    const FsRenderEntry entries[] = {{surface.get(), nullptr, &at, 0, 0, kEntryStatic}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        bool given;
        float direction[3];
        float packed[3];
    } cases[] = {
        {false, {0, 0, 0}, {0.5f, 1.0f, 0.5f}},
        {true, {0, 3, 4}, {0.5f, 0.8f, 0.9f}},
        {true, {-2, 0, 0}, {0.0f, 0.5f, 0.5f}},
        {true, {0, 0, 0}, {0.5f, 1.0f, 0.5f}},
        {true, {nan, 1, 0}, {0.5f, 1.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        FsRenderEnvironment environment;
        environment.second[4] = 0.05f;
        environment.second[5] = 0.25f;
        environment.second[6] = 0.5f;
        environment.second[7] = 1.0f;
        environment.second[8] = 0.75f;
        environment.second[9] = 0.25f;
        const float light[6] = {1, 1, 1, c.direction[0], c.direction[1], c.direction[2]};
        FsLightingSet lighting;
        lighting.global_constants = c.given ? light : nullptr;
        m_rec->ClearCalls();
        FcSceneRenderer::Get().RenderOpaque(entries, 1, lighting, environment);
        const std::vector<std::string>& calls = m_rec->GetCalls();
        char expected[4][96];
        std::snprintf(expected[0], sizeof expected[0], "SetPixelConstant 0 %g %g %g 1", double(c.packed[0]),
                      double(c.packed[1]), double(c.packed[2]));
        std::snprintf(expected[1], sizeof expected[1], "SetPixelConstant 1 1 0.75 0.25 1");
        std::snprintf(expected[2], sizeof expected[2], "SetPixelConstant 2 %g 0.25 0.5 1", double(0.05f));
        // A field of view of 1.2 gives the largest zoom term: 1 - 0.25.
        std::snprintf(expected[3], sizeof expected[3], "SetPixelConstant 3 0 0 0 0.75");
        for (const auto& line : expected) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), std::string(line)), calls.end())
                << line << " (" << c.direction[0] << " " << c.direction[1] << " " << c.direction[2] << ")";
        }
        const float* sun = m_rec->GetVertexConstant(29);
        for (u32 k = 0; k < 3; ++k) {
            EXPECT_NEAR(sun[k], c.packed[k] * 2.0f - 1.0f, 1e-6f) << k;
        }
    }
}

// The ripple frames come from the content's "graphics/bums.dat" when the
// water pass first runs on a device; without the file there are none.
TEST_F(RenderListStates, RippleTexturesFromTheContent)
{
    FcSceneRenderer& renderer = FcSceneRenderer::Get();
    renderer.ReleaseWater();
    {
        ScratchFolder empty("ripples");
        ScopedContentVolume volume(empty.Path());
        renderer.InitWater();
        EXPECT_EQ(renderer.GetRippleTextureCount(), 0u);
        renderer.ReleaseWater();
    }
    ScopedContentVolume volume(GeneratedContentFolder());
    renderer.InitWater();
    EXPECT_EQ(renderer.GetRippleTextureCount(), 17u);
    EXPECT_NE(renderer.GetReflectionTexture(), 0u);
    renderer.ReleaseWater();
    EXPECT_EQ(renderer.GetRippleTextureCount(), 0u);
}

// A faint white flare ahead of the default camera.
void MakeFaintWhiteFlareAhead(FsLensFlare& flare)
{
    flare.intensity.AddKeyframe(0.0f, 0.1f);
    flare.argb = 0xFFFFFFFFu;
    flare.position = FcVector{0, 5, 40};
}

// The flares' visibility tests go to the device under the view's test base
// plus the slot; a result not ready yet keeps the previous frame's byte.
TEST_F(RenderListStates, FlareVisibilityTestsThroughTheDevice)
{
    FcLensFlareRenderer& renderer = FcLensFlareRenderer::Get();
    renderer.SetVisibilitySource(nullptr);
    FsLensFlare flare;
    MakeFaintWhiteFlareAhead(flare);
    FsLensFlare* list[] = {&flare};
    std::vector<fsViewSlot> slots(FcLensFlareRenderer::kSlots);
    const u32 base = 256;

    m_rec->ClearCalls();
    renderer.RenderWithSlots(list, 1, slots.data(), 0, base);
    EXPECT_EQ(renderer.GetTestsStarted(), 1u);
    ASSERT_EQ(m_rec->CallsNamed("BeginVisibilityTest").size(), 1u);
    EXPECT_EQ(m_rec->CallsNamed("BeginVisibilityTest")[0], "BeginVisibilityTest 256");
    // The recording device answers a test at once with every pixel seen.
    EXPECT_EQ(slots[0].second & 0xFFu, 64u);
    EXPECT_EQ(slots[0].third, 0u);

    // Not ready: the test stays pending and no new one is started; the
    // byte of the previous frame stands in.
    m_rec->SetVisibilityResult(base, false, 0);
    renderer.RenderWithSlots(list, 1, slots.data(), 1, base);
    EXPECT_EQ(renderer.GetTestsStarted(), 1u);
    EXPECT_EQ((slots[0].second >> 8) & 0xFFu, 64u);
    EXPECT_EQ(slots[0].third, 1u);
    renderer.RenderWithSlots(list, 1, slots.data(), 2, base);
    EXPECT_EQ(renderer.GetTestsStarted(), 0u);
    EXPECT_EQ((slots[0].second >> 16) & 0xFFu, 64u);

    // A count past a byte holds at 255.
    m_rec->SetVisibilityResult(base, true, 1000);
    renderer.RenderWithSlots(list, 1, slots.data(), 3, base);
    EXPECT_EQ((slots[0].second >> 24) & 0xFFu, 255u);
    EXPECT_EQ(slots[0].third, 0u);
}

} // namespace

namespace {

// The water pass drawn headless over black: no sky to reflect and a black
// water colour, so that what shows is the sun's highlight alone.
class WaterHighlightPixels : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        m_saved = FcCameraState::Global;
        m_device = OpenDevice("headless");
        ASSERT_NE(m_device, nullptr);
        ASSERT_TRUE(m_device->BeginFrame());
        // Above the water looking along it, a little down.
        ASSERT_TRUE(LookFrom(*m_device, FcVector{0, 5, 0}, FcVector{0, 2, 20}));
    }
    void TearDown() override
    {
        FcCameraState::Global = m_saved;
        FcSceneRenderer::Get().ReleaseWater();
        ConsoleDeviceTest::TearDown();
    }

    std::vector<u32> Draw(float strength)
    {
        tSurface surface(FlatSurface(0.0f, ColourShader({0, 0, 0}, {0, 0, 0}, {0, 0, 0})));
        surface->type_tag |= kRenderWater;
        FcTriangle at;
        at.transform.scaling = FcVector{200.0f, 1.0f, 200.0f};
        const FsRenderEntry entries[] = {{surface.get(), nullptr, &at, 0, 0, kEntryStatic}};
        FsRenderEnvironment environment;
        environment.second[0] = 0.3f; // ripple scale
        environment.second[1] = strength;
        environment.second[2] = 1.0f;  // ripple speed
        environment.second_flag = 1;   // opaque water
        environment.second[7] = 1.0f;  // a white sun
        environment.second[8] = 1.0f;
        environment.second[9] = 1.0f;
        // The sun low ahead: its reflection lies on the water in view.
        const float light[6] = {1, 1, 1, 0.0f, std::sin(0.3f), std::cos(0.3f)};
        FsLightingSet lighting;
        lighting.global_constants = light;
        m_device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                             0xFF000000u, 1.0f, 0);
        FcSceneRenderer::Get().SetViewRecord(nullptr);
        FcSceneRenderer::Get().RenderOpaque(entries, 1, lighting, environment);
        platform::PngImage image;
        EXPECT_TRUE(ReadShownPicture(*m_device, image));
        return image.argb;
    }

    fcGraphicsDeviceXbox* m_device = nullptr;
    FcCameraState m_saved;
};

u32 Lit(const std::vector<u32>& argb)
{
    return static_cast<u32>(std::count_if(argb.begin(), argb.end(), [](u32 p) { return (p & 0xFFFFFFu) > 0x101010u; }));
}

} // namespace

// On calm water the highlight is the sun's smooth reflection; the ripples
// break it up as they do the reflection, from one ripple frame to the next,
// and a strength at the calm limit leaves it as on calm water.
TEST_F(WaterHighlightPixels, TheRipplesBendTheSunsHighlight)
{
    ScopedContentVolume content(GeneratedContentFolder());
    const std::vector<u32> calm = Draw(0.0f);
    const std::vector<u32> barely = Draw(0.01f);
    const std::vector<u32> rippled = Draw(1.0f);
    EXPECT_EQ(FcSceneRenderer::Get().GetRippleTextureCount(), 17u);
    ASSERT_EQ(calm.size(), rippled.size());
    EXPECT_GT(Lit(calm), 500u);
    EXPECT_GT(Lit(rippled), 500u);
    EXPECT_EQ(barely, calm);
    u32 moved = 0;
    for (size_t i = 0; i < calm.size(); ++i) {
        const s32 a = static_cast<s32>(calm[i] & 0xFFu), b = static_cast<s32>(rippled[i] & 0xFFu);
        moved += std::abs(a - b) > 16 ? 1 : 0;
    }
    EXPECT_GT(moved, Lit(calm) / 4);
}

namespace {

// The alpha and flare pipelines end with colour writes on red, green and
// blue only: 2D drawn after a list and before the end of 3D (the floor under
// a menu preview) keeps the list's alpha, the glow mask, instead of
// overwriting it.
TEST_F(RenderListStates, ThePipelinesLeaveAlphaWritesOff)
{
    FsRenderEnvironment environment;
    RenderStateCache::Instance().SetRenderState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    FcAlphaRenderer::Get().RenderAlpha(nullptr, 0, FsLightingSet{}, environment);
    EXPECT_EQ(m_rec->GetRenderState(RenderState::ColourWriteMask), 0x7u);

    RenderStateCache::Instance().SetRenderState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    FsLensFlare flare;
    MakeFaintWhiteFlareAhead(flare);
    FsLensFlare* list[] = {&flare};
    std::vector<fsViewSlot> slots(FcLensFlareRenderer::kSlots);
    FcLensFlareRenderer::Get().SetVisibilitySource(nullptr);
    FcLensFlareRenderer::Get().RenderWithSlots(list, 1, slots.data(), 0, 256);
    EXPECT_EQ(m_rec->GetRenderState(RenderState::ColourWriteMask), 0x7u);
}

}  // namespace

// The renderables whose vertices change every frame, drawn through the
// recording backend: the caller-filled custom renderable (its double
// buffer, indices and box) and the five particle looks (their batches,
// cells, counters, fades and ribbons), checked by the calls and the vertex
// bytes the backend keeps.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "core/time/FcFrameClock.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/FsFlatTrailSettings.h"
#include "graphics/particles/FsStreakSettings.h"
#include "graphics/particles/FsTrailSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/particles/fcParticleBillboardRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleCornflakeRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleFlatTrailRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleQuadBatch.h"
#include "graphics/xbox/particles/fcParticleTrailRenderableXbox.h"
#include "graphics/xbox/particles/fcStreakRenderableXbox.h"
#include "graphics/xbox/renderlist/fcCustomRenderableXbox.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "tests/support/BinaryTestObjects.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An emitter over a ring of particles the test lays out itself (beyond the
// capacity of a real emitter): count live particles in count + 1 slots.
class tHandRing {
public:
    tHandRing(u32 count, float ageLimit) : m_slots(count + 1)
    {
        emitter.reset(FcEmitter::Create());
        emitter->p_settings = MakeEmitterSettings(ageLimit, 0.0f);
        emitter->ring_start = &m_slots[0];
        emitter->ring_last = &m_slots[count];
        emitter->head = &m_slots[0];
        emitter->tail = &m_slots[count];
        emitter->live_count = count;
    }
    ~tHandRing()
    {
        // The slots are the test's, not the pool's.
        emitter->ring_start = emitter->ring_last = emitter->head = emitter->tail = nullptr;
    }
    FsParticle& operator[](u32 i) { return m_slots[i]; }

    tOwned<FcEmitter> emitter;

private:
    std::vector<FsParticle> m_slots;
};

std::vector<fsParticleVertex> DrawnVertices(const platform::RecordingDevice& rec)
{
    const std::vector<std::uint8_t>& bytes = rec.GetDrawnVertices();
    std::vector<fsParticleVertex> out(bytes.size() / sizeof(fsParticleVertex));
    if (!out.empty()) {
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(fsParticleVertex));
    }
    return out;
}

u32 Alpha(const fsParticleVertex& v)
{
    return v.colour >> 24;
}

u32 FloatBits(float value)
{
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class DynamicRenderables : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("recording");
        ASSERT_NE(device, nullptr);
        rec = Recording(device);
        ASSERT_NE(rec, nullptr);
        FsViewport viewport;
        FsViewport::SetDefaults(viewport);
        FsCameraFrame frame;
        ASSERT_TRUE(FsCameraFrame::LookAt(frame, {0, 1, 0}, {0, 0, -10}, {0, 0, 0}, 1.0f));
        ASSERT_TRUE(FcCameraState::Global.Set(frame, viewport));
        m_savedGameFrame = FcFrameClock::Global().game_frame_seconds;
        FcFrameClock::Global().game_frame_seconds = 1.0f / 60.0f;
        rec->ClearCalls();
    }

    void TearDown() override
    {
        FcFrameClock::Global().game_frame_seconds = m_savedGameFrame;
        ConsoleDeviceTest::TearDown();
    }

    // Clip space = world space (x, y, z, 1), now and last frame: a point's
    // clip depth is its z and its screen position its x and y.
    void UseIdentityProjection()
    {
        FcCameraState& camera = FcCameraState::Global;
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(camera.view_projection, kIdentity, sizeof(kIdentity));
        camera.dirty &= ~FcCameraState::kViewProjectionStale;
        std::memcpy(device->FindViewRecord(camera.viewport)->previous_view_projection, kIdentity, sizeof(kIdentity));
    }

    // The renderable's settings: the defaults of its class (one cell, no
    // texture).
    template <typename T>
    tOwned<T> Make(FcEmitter* emitter)
    {
        tOwned<T> r(T::Create());
        r->emitter = emitter;
        r->LoadSettings("particles/appearance/absent");
        return r;
    }

    fcGraphicsDeviceXbox* device = nullptr;
    platform::RecordingDevice* rec = nullptr;

private:
    float m_savedGameFrame = 0.0f;
};

// --- the custom renderable --------------------------------------------------

constexpr float kTriangle[3 * fcCustomRenderableXbox::kFloatsPerVertex] = {
    0, 0, 0, 1, 1, 1, 1, 0, 0, //
    1, 0, 0, 1, 1, 1, 1, 1, 0, //
    0, 1, 0, 1, 1, 1, 1, 0, 1,
};

float FirstFloat(const fsVertices& buffer)
{
    float x = 0.0f;
    std::memcpy(&x, buffer.bytes, sizeof(x));
    return x;
}

TEST_F(DynamicRenderables, TheCustomRenderableDrawsItsActiveIndicesOncePerShader)
{
    tOwned<fcCustomRenderableXbox> custom(fcCustomRenderableXbox::Create());
    tOwned<fcShaderXbox> second(fcShaderXbox::Create());
    tOwned<fcShaderXbox> first(fcShaderXbox::Create());
    first->p_next_shader = second.get();
    custom->SetCapacity(3, 3);
    const u16 indices[3] = {0, 1, 2};
    custom->SetIndices(indices, 3);
    EXPECT_EQ(custom->SetVertices(kTriangle, 3), fcCustomRenderableXbox::kTaken);

    custom->Render(nullptr);
    EXPECT_TRUE(rec->CallsNamed("DrawIndexedStreams").empty()) << "no shader, no pass";

    custom->SetShader(first.get());
    custom->Render(nullptr);
    const std::vector<std::string> twoPasses = {"DrawIndexedStreams 5 3", "DrawIndexedStreams 5 3"};
    EXPECT_EQ(rec->CallsNamed("DrawIndexedStreams"), twoPasses);
    EXPECT_EQ(custom->triangles_drawn, 2u);
    EXPECT_EQ(rec->GetStream(0), custom->GetBuffer(custom->GetCurrentBuffer()).bytes);

    rec->ClearCalls();
    custom->SetPrimitiveCount(0);
    custom->Render(nullptr);
    EXPECT_TRUE(rec->CallsNamed("DrawIndexedStreams").empty()) << "a primitive count of 0 draws nothing";
    custom->SetPrimitiveCount(1);
    custom->Render(nullptr);
    EXPECT_EQ(rec->CallsNamed("DrawIndexedStreams").size(), 2u);
    first->p_next_shader = nullptr;
}

TEST_F(DynamicRenderables, VerticesForABusyIdleBufferAreDroppedUntilItsFencePasses)
{
    tOwned<fcCustomRenderableXbox> custom(fcCustomRenderableXbox::Create());
    custom->SetCapacity(3, 3);
    float a[sizeof(kTriangle) / sizeof(float)];
    float b[sizeof(kTriangle) / sizeof(float)];
    float c[sizeof(kTriangle) / sizeof(float)];
    std::memcpy(a, kTriangle, sizeof(a));
    std::memcpy(b, kTriangle, sizeof(b));
    std::memcpy(c, kTriangle, sizeof(c));
    a[0] = 10.0f;
    b[0] = 20.0f;
    c[0] = 30.0f;
    const u16 indices[3] = {0, 1, 2};
    custom->SetIndices(indices, 3);

    // Frame 1 writes buffer 1 and draws it: the recording backend's fences
    // stay pending until they are waited on.
    ASSERT_EQ(custom->SetVertices(a, 3), fcCustomRenderableXbox::kTaken);
    ASSERT_EQ(custom->GetCurrentBuffer(), 1u);
    custom->Render(nullptr);
    ASSERT_EQ(rec->CallsNamed("InsertFence").size(), 1u);
    EXPECT_TRUE(custom->IsBufferBusy(1));

    // Frame 2: the idle buffer 0 is free; a second write in the same frame
    // would go to buffer 1, still being read, and is dropped.
    EXPECT_EQ(custom->SetVertices(b, 3), fcCustomRenderableXbox::kTaken);
    EXPECT_EQ(custom->SetVertices(c, 3), fcCustomRenderableXbox::kDropped);
    EXPECT_EQ(custom->GetCurrentBuffer(), 0u);
    EXPECT_EQ(FirstFloat(custom->GetBuffer(0)), 20.0f) << "the first call's data stays current";
    EXPECT_EQ(FirstFloat(custom->GetBuffer(1)), 10.0f);

    // Once the processor is done with buffer 1 it takes the next frame.
    rec->BlockOnFence(0xFFFFFFFFu);
    EXPECT_FALSE(custom->IsBufferBusy(1));
    EXPECT_EQ(custom->SetVertices(c, 3), fcCustomRenderableXbox::kTaken);
    EXPECT_EQ(FirstFloat(custom->GetBuffer(custom->GetCurrentBuffer())), 30.0f);
}

TEST_F(DynamicRenderables, ADeviceThatCopiesStreamsAtDrawTakesEveryViewsVertices)
{
    // Four views a frame, each writing and drawing the renderable: on a
    // device that has read the bytes when the draw returns, no write is
    // dropped (whatever the fences would say), so every view draws its own.
    rec->SetCopiesStreamsAtDraw(true);
    tOwned<fcCustomRenderableXbox> custom(fcCustomRenderableXbox::Create());
    tOwned<fcShaderXbox> shader(fcShaderXbox::Create());
    custom->SetShader(shader.get());
    custom->SetCapacity(3, 3);
    const u16 indices[3] = {0, 1, 2};
    custom->SetIndices(indices, 3);
    float vertices[sizeof(kTriangle) / sizeof(float)];
    std::memcpy(vertices, kTriangle, sizeof(vertices));
    for (u32 frame = 0; frame < 2; ++frame) {
        for (u32 view = 0; view < 4; ++view) {
            SCOPED_TRACE(frame * 4 + view);
            vertices[0] = static_cast<float>(100 * frame + view);
            ASSERT_EQ(custom->SetVertices(vertices, 3), fcCustomRenderableXbox::kTaken);
            EXPECT_FALSE(custom->IsBufferBusy(0));
            EXPECT_FALSE(custom->IsBufferBusy(1));
            EXPECT_EQ(FirstFloat(custom->GetBuffer(custom->GetCurrentBuffer())), vertices[0]);
            custom->Render(nullptr);
        }
    }
    EXPECT_EQ(rec->CallsNamed("DrawIndexedStreams").size(), 8u);
    EXPECT_TRUE(rec->CallsNamed("InsertFence").empty()) << "no fence guards bytes already copied";
}

TEST_F(DynamicRenderables, TheCustomRenderableBoxIndicesAndCapacity)
{
    tOwned<fcCustomRenderableXbox> custom(fcCustomRenderableXbox::Create());
    EXPECT_EQ(custom->type_tag, 0x402u);
    FcBoundingBox box;
    box.Set(0, 0, 0, 3, 4, 0);
    custom->SetBoundingBox(box);
    EXPECT_FLOAT_EQ(custom->GetRadius(), 2.5f);
    EXPECT_EQ(custom->GetBoundingBox().xmax, 3.0f);

    custom->SetCapacity(4, 3);
    EXPECT_EQ(custom->GetBuffer(0).count, 4u);
    EXPECT_EQ(custom->GetBuffer(1).stride, 36u);
    EXPECT_EQ(custom->indices.capacity, 3u);
    const u16 six[6] = {0, 1, 2, 2, 1, 3};
    custom->SetIndices(six, 6);
    EXPECT_GE(custom->indices.capacity, 6u) << "more indices than the capacity grow the array";
    ASSERT_EQ(custom->indices.count, 6u);
    EXPECT_EQ(custom->indices[5], 3u);
    EXPECT_EQ(custom->active_index_count, 6u);

    // Vertices beyond the capacity would be written past the buffer: refused,
    // with the current buffer and its data as they were.
    std::vector<float> five(5 * fcCustomRenderableXbox::kFloatsPerVertex, 1.0f);
    EXPECT_EQ(custom->SetVertices(five.data(), 5), fcCustomRenderableXbox::kDropped);
    EXPECT_EQ(custom->GetCurrentBuffer(), 0u);
    EXPECT_EQ(custom->SetVertices(nullptr, 1), fcCustomRenderableXbox::kDropped);
}

TEST_F(DynamicRenderables, TheCustomRenderableStoresItsBoxAndIndices)
{
    tOwned<fcCustomRenderableXbox> custom(fcCustomRenderableXbox::Create());
    FcBoundingBox box;
    box.Set(-1, 0, 2, 3, 4, 5);
    custom->SetBoundingBox(box);
    const u16 indices[6] = {0, 1, 2, 2, 1, 3};
    custom->SetIndices(indices, 6);
    custom->SetPrimitiveCount(1);
    tbBytes bytes;
    ASSERT_TRUE(WriteObjectFile(custom.get(), bytes));
    tOwned<fcCustomRenderableXbox> read(
        CastObject<fcCustomRenderableXbox>(ReadObjectFile(bytes, fcCustomRenderableXbox::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->bounding_box.xmin, -1.0f);
    EXPECT_EQ(read->bounding_box.zmax, 5.0f);
    EXPECT_EQ(read->bounding_box.valid, box.valid);
    EXPECT_FLOAT_EQ(read->radius, custom->radius);
    ASSERT_EQ(read->indices.count, 6u);
    EXPECT_EQ(read->indices[3], 2u);
    EXPECT_EQ(read->active_index_count, 3u);
    EXPECT_EQ(read->p_shader, nullptr);
    // Read without vertices, it draws nothing rather than reading past them.
    tOwned<fcShaderXbox> shader(fcShaderXbox::Create());
    read->SetShader(shader.get());
    read->Render(nullptr);
    read->SetShader(nullptr);
    EXPECT_TRUE(rec->CallsNamed("DrawIndexedStreams").empty());
    tbBytes again;
    ASSERT_TRUE(WriteObjectFile(read.get(), again));
    EXPECT_EQ(again, bytes);
}

// --- particles ----------------------------------------------------------------

TEST_F(DynamicRenderables, ThreeHundredBillboardsGoAsBatchesOf128128And44Quads)
{
    tHandRing ring(301, 2.0f);
    ring[300].age = 2.0f; // at the age limit: nothing
    auto billboard = Make<fcParticleBillboardRenderableXbox>(ring.emitter.get());
    billboard->Render(nullptr);
    const std::vector<std::string> draws = {"DrawVertices 8 512 stride 24", "DrawVertices 8 512 stride 24",
                                            "DrawVertices 8 176 stride 24"};
    EXPECT_EQ(rec->CallsNamed("DrawVertices"), draws);
    EXPECT_EQ(billboard->quads_drawn, 300u);
    EXPECT_EQ(billboard->drawn_particles, 300u);
    // The common set-up: program 1, additive over the scene, depth kept.
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::DestinationBlend), platform::BlendOne);
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::CullMode), platform::CullNone);
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::DepthWriteEnable), 0u);
    EXPECT_EQ(rec->GetVertexProgram(), 1u);
}

TEST_F(DynamicRenderables, CellsFollowAgeSlotAndCounter)
{
    tHandRing ring(8, 1.0f);
    auto billboard = Make<fcParticleBillboardRenderableXbox>(ring.emitter.get());
    FcTextureMatrix atlas;
    atlas.cells_x = 2;
    atlas.cells_y = 2;
    atlas.BuildCells();
    struct sCase {
        float age;
        bool random;
        bool cycling;
        u32 counter;
        u32 slot;
        u32 cell;
    };
    const sCase cases[] = {
        {0.0f, false, false, 0, 0, 0},  {0.2f, false, false, 0, 0, 0}, {0.8f, false, false, 0, 0, 3},
        {0.8f, false, true, 3, 0, 2},   {0.1f, false, true, 3, 0, 3},  {0.3f, true, false, 0, 5, 1},
        {0.9f, true, true, 2, 6, 2},    // random cells do not cycle with the counter on a billboard
        {1.0f, false, false, 0, 0, 3},  // at the limit (trails draw it): the last cell
        {5.0f, false, true, 1, 0, 0},   // beyond it, cycling from the last cell
    };
    for (const sCase& c : cases) {
        billboard->frame_counter = c.counter;
        EXPECT_EQ(billboard->ChooseCell(atlas, &ring[c.slot], c.age, c.random, c.cycling), c.cell)
            << "age " << c.age << " random " << c.random << " cycling " << c.cycling << " counter " << c.counter;
    }
    FcTextureMatrix one;
    EXPECT_EQ(billboard->ChooseCell(one, &ring[3], 0.9f, true, true), 0u);
}

TEST_F(DynamicRenderables, WhilePausedTheBillboardCounterStandsAndTheCornflakeCounterRuns)
{
    tHandRing ring(2, 1.0f);
    auto billboard = Make<fcParticleBillboardRenderableXbox>(ring.emitter.get());
    auto flake = Make<fcParticleCornflakeRenderableXbox>(ring.emitter.get());
    // Flakes get no atlas by default: give them one, and both four cells.
    CastObject<FsCornflakeSettings>(flake->settings)->p_texture_matrix = FcTextureMatrix::Create();
    for (fiParticleRenderableXbox* r : {static_cast<fiParticleRenderableXbox*>(billboard.get()),
                                        static_cast<fiParticleRenderableXbox*>(flake.get())}) {
        FcTextureMatrix* atlas = FiAppearanceSettings::From(r->settings)->p_texture_matrix;
        atlas->cells_x = 4;
        atlas->BuildCells();
    }
    struct sStep {
        float dt;
        u32 billboard;
        u32 flake;
    };
    const sStep steps[] = {{0.02f, 1, 1}, {0.0f, 1, 2}, {0.0f, 1, 3}, {0.02f, 2, 0}, {0.02f, 3, 1}, {0.02f, 0, 2}};
    for (const sStep& s : steps) {
        FcFrameClock::Global().game_frame_seconds = s.dt;
        billboard->Render(nullptr);
        flake->Render(nullptr);
        EXPECT_EQ(billboard->frame_counter, s.billboard) << "dt " << s.dt;
        EXPECT_EQ(flake->frame_counter, s.flake) << "dt " << s.dt;
    }
}

TEST_F(DynamicRenderables, WithoutSettingsFilesOnlyTheCornflakeDrawsNothing)
{
    UseIdentityProjection();
    tHandRing ring(3, 1.0f);
    for (u32 i = 0; i < 3; ++i) {
        ring[i].age = 0.1f * static_cast<float>(i);
        ring[i].position = {0.1f * static_cast<float>(i), 0.0f, 5.0f};
        ring[i].StorePreviousPosition(ring[i].position);
    }
    struct sCase {
        const char* name;
        tOwned<fiParticleRenderableXbox> renderable;
        u32 quads;
    };
    sCase cases[] = {
        {"billboard", Make<fcParticleBillboardRenderableXbox>(ring.emitter.get()), 3},
        {"streak", Make<fcStreakRenderableXbox>(ring.emitter.get()), 3},
        {"trail", Make<fcParticleTrailRenderableXbox>(ring.emitter.get()), 4},
        {"flake", Make<fcParticleCornflakeRenderableXbox>(ring.emitter.get()), 0},
        {"flat trail", Make<fcParticleFlatTrailRenderableXbox>(ring.emitter.get()), 4},
    };
    for (sCase& c : cases) {
        c.renderable->Render(nullptr);
        EXPECT_EQ(c.renderable->quads_drawn, c.quads) << c.name;
    }
    EXPECT_EQ(FiAppearanceSettings::From(cases[3].renderable->settings)->p_texture_matrix, nullptr);
}

TEST_F(DynamicRenderables, StreaksFadeWithDepthAndDropLongHorizontalOnes)
{
    UseIdentityProjection();
    struct sCase {
        FcVector now;
        FcVector movement; // previous - now
        bool drawn;
        u32 alpha;
    };
    // 640 x 480: x spans 320 pixels per unit, y 240.
    const sCase cases[] = {
        {{0, 0, 50}, {0, 0, 0}, true, 147},              // f = 5/6: 255 x 0.5787
        {{0, 0, 150}, {0, 0, 0}, true, 31},              // alpha x 0.125
        {{0, 0, 300}, {0, 0, 0}, true, 0},               // gone
        {{0, 0, 400}, {0, 0, 0}, true, 0},
        {{0, 0, 5}, {200.0f / 320.0f, 0, 0}, false, 0},  // 200 pixels across
        {{0, 0, 5}, {10.0f / 320.0f, 200.0f / 240.0f, 0}, true, 242},  // (59/60)^3
        {{0, 0, 0.05f}, {0, 0, 0}, false, 0},            // before the near plane
        {{0, 0, 5}, {0, 0, -4.99f}, false, 0},           // last frame before it
    };
    for (const sCase& c : cases) {
        tHandRing ring(1, 1.0f);
        ring[0].position = c.now;
        ring[0].StorePreviousPosition(c.now + c.movement);
        auto streak = Make<fcStreakRenderableXbox>(ring.emitter.get());
        rec->ClearCalls();
        streak->Render(nullptr);
        const std::vector<fsParticleVertex> v = DrawnVertices(*rec);
        ASSERT_EQ(v.size(), c.drawn ? 4u : 0u) << c.now.z;
        if (c.drawn) {
            EXPECT_EQ(Alpha(v[0]), c.alpha) << c.now.z;
            EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0xFFFFFFu);
        }
    }
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::DestinationBlend), platform::BlendOne);
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::FogEnable), 1u) << "fog back on after the walk";
    EXPECT_EQ(rec->GetVertexProgram(), 13u);
}

TEST_F(DynamicRenderables, AStreakThatDidNotMoveIsAQuadOfNoArea)
{
    UseIdentityProjection();
    tHandRing ring(1, 1.0f);
    ring[0].position = {0.25f, 0.5f, 5.0f};
    // The stored movement cannot be exactly none: last frame's matrix takes
    // the quantised movement back out, so both ends project alike.
    ring[0].displacement[0] = ring[0].displacement[1] = ring[0].displacement[2] = 32768;
    const FcVector moved = ring[0].GetPreviousPosition() - ring[0].position;
    float* previous = device->FindViewRecord(FcCameraState::Global.viewport)->previous_view_projection;
    previous[12] = -moved.x;
    previous[13] = -moved.y;
    previous[14] = -moved.z;
    auto streak = Make<fcStreakRenderableXbox>(ring.emitter.get());
    streak->Render(nullptr);
    const std::vector<fsParticleVertex> v = DrawnVertices(*rec);
    ASSERT_EQ(v.size(), 4u);
    // n = (0.001, 0, 0), so s = 0.9 w along x, w = 0.1 x size (1).
    EXPECT_NEAR(v[0].x - 0.25f, 0.09f, 1e-4f);
    EXPECT_NEAR(v[1].x - 0.25f, -0.09f, 1e-4f);
    EXPECT_NEAR(v[0].y, 0.5f, 1e-4f);
    EXPECT_NEAR(v[1].y, 0.5f, 1e-4f);
    // C + s and D + s coincide, as do C - s and D - s.
    EXPECT_NEAR(v[0].x, v[3].x, 1e-4f);
    EXPECT_NEAR(v[1].x, v[2].x, 1e-4f);
}

TEST_F(DynamicRenderables, TrailsJoinParticlesIntoTwoRibbonsAndNeedTwoPoints)
{
    struct sCase {
        u32 particles;
        u32 quads;
    };
    const sCase cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 4}, {65, 128}, {66, 130}};
    for (const sCase& c : cases) {
        tHandRing ring(c.particles, 1.0f);
        for (u32 i = 0; i < c.particles; ++i) {
            ring[i].position = {0.0f, 0.0f, static_cast<float>(i)};
            ring[i].age = 3.0f; // beyond the limit: trails still draw it
        }
        auto trail = Make<fcParticleTrailRenderableXbox>(ring.emitter.get());
        rec->ClearCalls();
        trail->Render(nullptr);
        EXPECT_EQ(trail->quads_drawn, c.quads) << c.particles;
        EXPECT_EQ(rec->CallsNamed("DrawVertices").size(), (c.quads + 127) / 128) << c.particles;
        for (const fsParticleVertex& v : DrawnVertices(*rec)) {
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.u) && std::isfinite(v.v));
        }
    }
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::DestinationBlend), platform::BlendInvSourceAlpha);
}

TEST_F(DynamicRenderables, FlatTrailsFadeAtBothEndsAndDrawWithADepthOffset)
{
    const u32 counts[] = {2, 3, 5};
    for (u32 m : counts) {
        tHandRing ring(m, 1.0f);
        for (u32 i = 0; i < m; ++i) {
            ring[i].position = {0.0f, 0.0f, 0.5f * static_cast<float>(i)};
        }
        auto flat = Make<fcParticleFlatTrailRenderableXbox>(ring.emitter.get());
        rec->ClearCalls();
        flat->Render(nullptr);
        EXPECT_EQ(flat->quads_drawn, 2 * (m - 1)) << m;
        const std::vector<fsParticleVertex> v = DrawnVertices(*rec);
        ASSERT_EQ(v.size(), 8 * (m - 1));
        // The first segment's older end and the last segment's newer end are
        // the band's two ends.
        EXPECT_EQ(Alpha(v[3]), 0u);
        EXPECT_EQ(Alpha(v[8 * (m - 1) - 8]), 0u);
        if (m > 2) {
            EXPECT_EQ(Alpha(v[0]), 255u) << "the middle is opaque";
        }
        // Texture across the band 0 at the centre to 1 at the edge; along it
        // 0.5 units a segment with v_length 1.
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[1].u, 1.0f);
        EXPECT_FLOAT_EQ(v[0].v - v[3].v, 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v[1].x - v[0].x), 1.0f) << "half-width from the scale curve";
    }
    // The offset is on with slope -20 around the draws and back to 1 after.
    const std::vector<std::string>& calls = rec->GetCalls();
    const std::string on = "SetRenderState 14 1";
    const std::string slope = "SetRenderState 15 " + std::to_string(FloatBits(-20.0f));
    const auto at = [&](const std::string& line) {
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] == line) {
                return i;
            }
        }
        return calls.size();
    };
    ASSERT_LT(at(on), calls.size());
    ASSERT_LT(at(slope), calls.size());
    EXPECT_LT(at(slope), at("DrawVertices 8 32 stride 24"));
    EXPECT_LT(at("DrawVertices 8 32 stride 24"), at("SetRenderState 14 0"));
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::DepthOffsetEnable), 0u);
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::DepthOffsetSlope), FloatBits(1.0f));
}

TEST_F(DynamicRenderables, FlatTrailSegmentsWithoutMovementOrRepeatLengthStayFinite)
{
    tHandRing ring(4, 1.0f);
    ring[0].position = {0, 0, 0};
    ring[1].position = {0, 2, 0}; // straight above: no horizontal length
    ring[2].position = {1, 2, 0};
    ring[3].position = {2, 2, 0};
    auto flat = Make<fcParticleFlatTrailRenderableXbox>(ring.emitter.get());
    CastObject<FsFlatTrailSettings>(flat->settings)->v_length = 0.0f;
    flat->Render(nullptr);
    const std::vector<fsParticleVertex> v = DrawnVertices(*rec);
    ASSERT_EQ(v.size(), 24u);
    for (const fsParticleVertex& p : v) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.z) && std::isfinite(p.v));
    }
    // The vertical segment has no width and leaves v as it was.
    EXPECT_EQ(v[0].x, v[1].x);
    EXPECT_EQ(v[0].z, v[1].z);
    EXPECT_EQ(v[0].v, v[3].v);
}

TEST_F(DynamicRenderables, BillboardsFaceTheCameraAndNeighbouringSlotsSpinApart)
{
    tHandRing ring(2, 10.0f);
    ring[0].age = ring[1].age = 0.5f;
    auto billboard = Make<fcParticleBillboardRenderableXbox>(ring.emitter.get());
    FsBillboardSettings* s = CastObject<FsBillboardSettings>(billboard->settings);
    s->rotation_speed = 0.0f;
    s->alternate_spin = false;
    billboard->Render(nullptr);
    std::vector<fsParticleVertex> v = DrawnVertices(*rec);
    ASSERT_EQ(v.size(), 8u);
    const FsCameraFrame& frame = FcCameraState::Global.frame;
    // P - W + H: left and up of the centre along the camera's own axes.
    const FcVector corner{v[0].x, v[0].y, v[0].z};
    EXPECT_NEAR(corner.x, -frame.right.x + frame.up.x, 1e-5f);
    EXPECT_NEAR(corner.y, -frame.right.y + frame.up.y, 1e-5f);

    s->rotation_speed = 1.0f;
    s->alternate_spin = true;
    rec->ClearCalls();
    billboard->Render(nullptr);
    v = DrawnVertices(*rec);
    ASSERT_EQ(v.size(), 8u);
    // Slot 0 turns by +0.5, slot 1 by -0.5: mirrored about the up axis.
    EXPECT_NEAR(v[0].x, -v[5].x, 1e-5f);
    EXPECT_NEAR(v[0].y, v[5].y, 1e-5f);
    EXPECT_GT(std::fabs(v[0].x - v[4].x), 0.1f);
}

} // namespace

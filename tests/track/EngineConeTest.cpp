/*
 * Drives an engine cone item through scripted frames and checks its flare timing, the mesh it
 * hands to its renderable, and the cases where it submits nothing. A frame is Set for the
 * channels, Step to update the cone, then Submit, after which the recorded vertices can be read.
 * The device scope has to exist before the tCone, because the cone gets its renderable on creation
 * and holds null without a device. Jitter comes from a random ring that belongs to the class, so
 * jittered values are either bounded or predicted by first reading the ring once round.
 */
#include "tests/support/tsRecordingRenderList.h"
#include "tests/track/EffectTestSupport.h"

#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/engine/qcEngineConeItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A cone on a node at a place, with the blade channels it reads.
struct tCone {
    // The default place is in front of the camera but off its z axis, so the ribbons are seen from
    // the side and have a width to measure.
    explicit tCone(const FcVector& at = {3.0f, 0.0f, 10.0f})
    {
        node = FcSceneNode::Create();
        node->GetTransform()->translation = at;
        node->Update(FsSceneUpdateContext{});
        cone = qcEngineConeItem::Create();
        FiSceneNode::AddItem(node, cone);
        table.Init(17);
        hub = FcChannelsItem::Create();
        // The hub points at this struct's own table, so the hub has to go first; the destructor
        // body does that before the members are destroyed.
        hub->p_driver_table = &table;
        context.p_channels = hub;
    }
    ~tCone()
    {
        node->Destroy();
        hub->Destroy();
    }
    void Set(const char* name, float value) { table.Set(CrcOfName(name), value); }
    void Step(float dt)
    {
        // The node is not updated here, so the cone stays where the constructor's node update put
        // it.
        context.time_step = dt;
        cone->Update(&context, dt);
    }
    tsKeptRenderable& Renderable() { return *static_cast<tsKeptRenderable*>(cone->p_renderable); }
    // One submission to a list whose camera stands at the origin looking
    // along +z.
    void Submit()
    {
        // A fresh list each time makes submitted the count of the latest call, not a running
        // total.
        tsRecordingRenderList list;
        cone->Submit(&list);
        submitted = list.submissions.size();
    }
    // Nine floats a vertex: position 0-2, colour 3-5, alpha 6, texture coordinates 7-8. Vertices
    // 0-19 are the two ribbons and 20-119 the ten rings of ten. The pointer is into the kept
    // vector, so fetch it again after another Submit.
    const float* Vertex(u32 i) { return Renderable().vertices.data() + 9 * i; }

    FcSceneNode* node;
    qcEngineConeItem* cone;
    FcChannelsItem* hub;
    FcMap<u32, float> table;
    FsSceneUpdateContext context;
    size_t submitted = 0;
};

// One entry a ring, from the nozzle at z 0 to the last ring at z 0.9.
const float kNormalIntensity[10] = {0.0f, 1.0f, 1.0f, 0.7f, 0.3f, 0.1f, 0.05f, 0.0f, 0.0f, 0.0f};
const float kNormalRadius[10] = {1.0f, 1.0f, 0.85f, 0.9f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f};
const FcVector kNormalColour[10] = {{0.2f, 0.15f, 1.0f}, {0.4f, 0.25f, 1.0f}, {0.65f, 0.4f, 0.8f},
                                    {1.0f, 0.6f, 0.4f},  {1.0f, 0.4f, 0.2f},  {0.8f, 0.15f, 0.1f},
                                    {0.8f, 0.1f, 0.1f},  {0.9f, 0.46f, 0.12f}, {0.8f, 0.22f, 0.08f},
                                    {0.65f, 0.15f, 0.05f}};
const FcVector kBoostColour0{0.25f, 0.1f, 0.2f};

} // namespace

TEST(EngineCone, RenderableAndIndexList)
{
    tsKeepingScope device;
    tCone t;
    EXPECT_EQ(t.cone->GetRadius(), 1.4142135f);
    tsKeptRenderable& r = t.Renderable();
    // Two ribbons of 5 sections x 2 edges give 20 vertices and ten rings of 10 give 100. The
    // triangles are 2 x 4 x 2 = 16 for the ribbons and 9 bands x 20 = 180 for the tube, 196 in
    // all.
    EXPECT_EQ(r.vertex_capacity, 120u);
    EXPECT_EQ(r.index_capacity, 588u);
    ASSERT_EQ(r.indices.size(), 588u);  // 196 triangles
    EXPECT_EQ(r.box.xmin, -1.0f);
    EXPECT_EQ(r.box.zmax, 1.0f);
    EXPECT_TRUE(r.box.valid);
    struct Tri {
        u32 at;
        u16 a, b, c;
    };
    // Tube bands start at triangle 16 and take 20 triangles apiece. A closing pair wraps to the
    // first vertices of its two rings: the last band joins 119 back to 110 and 100.
    const Tri tris[] = {
        {0, 0, 2, 1},       {1, 1, 2, 3},      {6, 6, 8, 7},        // ribbon 0, last section
        {8, 10, 12, 11},    {16, 20, 30, 21},  {17, 21, 30, 31},   // first tube band
        {34, 29, 39, 20},   {35, 20, 39, 30},                      // its closing pair
        {195, 100, 119, 110},                                      // the last band's closing pair
    };
    for (const Tri& tri : tris) {
        EXPECT_EQ(r.indices[3 * tri.at], tri.a) << tri.at;
        EXPECT_EQ(r.indices[3 * tri.at + 1], tri.b) << tri.at;
        EXPECT_EQ(r.indices[3 * tri.at + 2], tri.c) << tri.at;
    }
}

TEST(EngineCone, FlareStateMachine)
{
    struct Case {
        u32 state;
        float timer;
        float a;
        float p;
        u32 next;
        float next_timer;  // -1: drawn in 0..0.5
    };
    // The rows follow a against p: a rise starts the wait, or swells again from a fade; a drop
    // cancels the wait or starts the fade. No time step is passed, so a timer with time left comes
    // back unchanged.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 0, 0.0f},   {0, 0.0f, 1.0f, 0.0f, 1, -1.0f},  {1, 0.1f, 1.0f, 1.0f, 1, 0.1f},
        {1, 0.1f, 0.5f, 1.0f, 0, 0.1f},   {1, 0.0f, 1.0f, 1.0f, 2, 0.26f},  {2, 0.1f, 1.0f, 1.0f, 2, 0.1f},
        {2, 0.1f, 0.5f, 1.0f, 4, 0.26f},  {2, 0.0f, 1.0f, 1.0f, 3, 0.0f},   {3, -1.0f, 1.0f, 1.0f, 3, -1.0f},
        {3, -1.0f, 0.0f, 1.0f, 4, 0.26f}, {4, 0.1f, 0.0f, 0.0f, 4, 0.1f},   {4, 0.0f, 0.0f, 0.0f, 0, 0.0f},
        {4, 0.1f, 1.0f, 0.0f, 2, 0.26f},
    };
    for (const Case& c : cases) {
        u32 state = c.state;
        float timer = c.timer;
        StepEngineFlare(state, timer, c.a, c.p);
        EXPECT_EQ(state, c.next) << c.state << " " << c.timer << " " << c.a;
        // -1 is also a real timer value in the held rows, so only rows that did not start from -1
        // are checked as a random draw.
        if (c.next_timer == -1.0f && c.timer != -1.0f) {
            EXPECT_GE(timer, 0.0f);
            EXPECT_LE(timer, 0.5f);
        } else {
            EXPECT_EQ(timer, c.next_timer) << c.state << " " << c.timer << " " << c.a;
        }
    }
}

TEST(EngineCone, AfterburnerHeldWaitsSwellsHoldsAndFades)
{
    tsKeepingScope device;
    tCone t;
    t.Set("afterburner", 1.0f);
    const float dt = 0.01f;
    std::vector<u32> states;
    float delay = -1.0f;
    // One second in all: the longest wait of 0.5 s and the 0.26 s swell still leave 0.24 s to be
    // seen holding.
    for (u32 i = 0; i < 100; ++i) {
        t.Step(dt);
        if (i == 0) {
            // The first update has already taken one dt off the timer, so it is added back.
            delay = t.cone->flare_timer + dt;  // as drawn
        }
        states.push_back(t.cone->flare_state);
    }
    ASSERT_GE(delay, 0.0f);
    ASSERT_LE(delay, 0.5f);
    u32 counts[5] = {};
    for (u32 s : states) {
        ++counts[s];
    }
    // Waiting about the drawn delay, swelling 0.26 s, then held.
    EXPECT_NEAR(counts[1] * dt, delay, 2.0f * dt);
    EXPECT_NEAR(counts[2] * dt, 0.26f, 2.0f * dt);
    EXPECT_EQ(states.back(), 3u);
    t.Set("afterburner", 0.0f);
    u32 fading = 0;
    // 0.4 s outlasts the 0.26 s fade, so the state has time to return to 0.
    for (u32 i = 0; i < 40; ++i) {
        t.Step(dt);
        fading += t.cone->flare_state == 4 ? 1 : 0;
    }
    EXPECT_NEAR(fading * dt, 0.26f, 2.0f * dt);
    EXPECT_EQ(t.cone->flare_state, 0u);
}

TEST(EngineCone, GeometryAtRest)
{
    tsKeepingScope device;
    tCone t;
    t.Step(0.1f);
    t.Submit();
    EXPECT_EQ(t.submitted, 1u);
    ASSERT_EQ(t.Renderable().vertices.size(), 120u * 9u);
    // Both ribbons fully transparent.
    for (u32 v = 0; v < 20; ++v) {
        EXPECT_EQ(t.Vertex(v)[6], 0.0f) << v;
    }
    const float scroll = t.cone->scroll;
    // 0.1 s at 7 a second.
    EXPECT_NEAR(scroll, 0.7f, 1e-6f);
    for (u32 ring = 0; ring < 10; ++ring) {
        for (u32 k = 0; k < 10; ++k) {
            const float* v = t.Vertex(20 + 10 * ring + k);
            EXPECT_NEAR(v[2], 0.1f * static_cast<float>(ring), 1e-5f);
            // With no channel set the tube keeps a faint glow: ring 3 has 0.35 x 0.7 x 0.1 =
            // 0.0245.
            EXPECT_NEAR(v[6], 0.35f * kNormalIntensity[ring] * 0.1f, 1e-6f);
            EXPECT_EQ((FcVector{v[3], v[4], v[5]}), kNormalColour[ring]);
            // The radius jitters by at most 0.3 x 0.15 of itself.
            const float radius = std::hypot(v[0], v[1]);
            EXPECT_NEAR(radius, kNormalRadius[ring], kNormalRadius[ring] * 0.045f + 1e-5f);
            // Across a ring the coordinate covers half the texture, from 0.5 at k = 0 to 0.5 + 9 /
            // 18 = 1 at k = 9.
            EXPECT_NEAR(v[7], 0.5f + static_cast<float>(k) / 18.0f, 1e-6f);
            EXPECT_NEAR(v[8], scroll + 0.2f * static_cast<float>(ring), 1e-5f);
        }
    }
    // The camera at the origin sees the axis from the side: the ribbons
    // spread 0.9 (x jitter) either side of it.
    const float* a = t.Vertex(2);
    const float* b = t.Vertex(3);
    EXPECT_GT(std::hypot(b[0] - a[0], b[1] - a[1]), 1.7f);
}

TEST(EngineCone, CameraOnTheAxisCollapsesTheRibbons)
{
    tsKeepingScope device;
    // The camera looks straight down the cone's axis, where a ribbon has no side to spread to; its
    // vertices must land exactly on the axis.
    tCone t({0.0f, 0.0f, 10.0f});
    t.Set("thrust", 1.0f);
    t.Step(0.1f);
    t.Submit();
    for (u32 v = 0; v < 20; ++v) {
        EXPECT_EQ(t.Vertex(v)[0], 0.0f) << v;
        EXPECT_EQ(t.Vertex(v)[1], 0.0f) << v;
    }
    // Thrust 1 in the idle state: ribbon 0 alpha 0.5, fading by quarters.
    const float alphas[5] = {0.0f, 0.375f, 0.25f, 0.125f, 0.0f};
    for (u32 s = 0; s < 5; ++s) {
        EXPECT_NEAR(t.Vertex(2 * s)[6], alphas[s], 1e-6f) << s;
        EXPECT_NEAR(t.Vertex(2 * s)[2], 0.2f * static_cast<float>(s), 1e-5f) << s;
    }
}

TEST(EngineCone, BoostFadesOverSixTenthsAndPauseKeepsTheFlame)
{
    tsKeepingScope device;
    tCone t;
    t.Set("boost", 1.0f);
    t.Step(0.1f);
    t.Submit();
    const float* ring0 = t.Vertex(20);
    EXPECT_NEAR(ring0[3], kBoostColour0.x, 1e-6f);
    EXPECT_NEAR(ring0[4], kBoostColour0.y, 1e-6f);
    EXPECT_NEAR(ring0[5], kBoostColour0.z, 1e-6f);
    t.Set("boost", 0.0f);
    struct Step {
        float beta;
    };
    // Each 0.1 s step takes 1/6 off the boost weight. After the first, red is 0.2 x 1/6 + 0.25 x
    // 5/6 = 0.2417. The second 0 checks that the weight stops there and does not go negative.
    const float betas[] = {0.5f / 0.6f, 0.4f / 0.6f, 0.3f / 0.6f, 0.2f / 0.6f, 0.1f / 0.6f, 0.0f, 0.0f};
    for (float beta : betas) {
        t.Step(0.1f);
        t.Submit();
        const float* v = t.Vertex(20);
        const float expected = kNormalColour[0].x * (1.0f - beta) + kBoostColour0.x * beta;
        EXPECT_NEAR(v[3], expected, 1e-5f) << beta;
    }

    // A paused frame: still submitted, the vertices stay.
    const u32 sets = t.Renderable().vertex_sets;
    const std::vector<float> kept = t.Renderable().vertices;
    t.Step(0.0f);
    t.Submit();
    EXPECT_EQ(t.submitted, 1u);
    EXPECT_EQ(t.Renderable().vertex_sets, sets);
    EXPECT_EQ(t.Renderable().vertices, kept);
}

TEST(EngineCone, DamageFlickerAndTheRandomRing)
{
    tsKeepingScope device;
    // Fill the ring and read it all round once, so the draws can be
    // followed: a build takes 121.
    std::vector<float> ring;
    // Exactly one lap brings the read position back to where it began, so ring[0] is the next
    // value drawn, whatever earlier tests consumed.
    for (u32 i = 0; i < qcEngineConeItem::kRandomRing; ++i) {
        ring.push_back(qcEngineConeItem::NextRandom());
    }
    for (float v : ring) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
    tCone t;
    t.Set("damage", 0.5f);
    t.Step(0.1f);
    t.Submit();
    // The first build used ring[0] to ring[120]. This check itself takes ring[121], which is why
    // the builds below start at 122.
    EXPECT_EQ(qcEngineConeItem::NextRandom(), ring[121]);
    // At 0.5 no flicker: the normal colours.
    EXPECT_EQ((FcVector{t.Vertex(20)[3], t.Vertex(20)[4], t.Vertex(20)[5]}), kNormalColour[0]);

    // At full damage the flicker weight is (0.5 r + 0.2), r the first draw.
    t.Set("damage", 1.0f);
    for (u32 i = 0; i < 5; ++i) {
        const u32 start = (122 + 121 * i) % qcEngineConeItem::kRandomRing;
        const float w = 0.5f * ring[start] + 0.2f;
        t.Step(0.1f);
        t.Submit();
        // The blend is not clamped: r = 1 gives w = 0.7 and red 0.76, while r = -1 gives w = -0.3
        // and red -0.04.
        const float expected = kNormalColour[0].x * (1.0f - w) + 1.0f * w;
        EXPECT_NEAR(t.Vertex(20)[3], expected, 1e-5f) << i;
        EXPECT_GE(w, -0.3f);
        EXPECT_LE(w, 0.7f);
    }
}

TEST(EngineCone, CulledConesBuildNothingAndACloneStartsAfresh)
{
    tsKeepingScope device;
    tCone t({0.0f, 0.0f, -20.0f});  // behind the camera
    t.Step(0.1f);
    t.Submit();
    EXPECT_EQ(t.submitted, 0u);
    // Vertices are built on submission, after the visibility test, so an update alone sets none.
    EXPECT_EQ(t.Renderable().vertex_sets, 0u);

    t.Set("afterburner", 1.0f);
    // Moves the original out of the idle state first, so that the clone's zeros show a fresh start
    // and not a copied one.
    t.Step(0.1f);
    auto* copy = static_cast<qcEngineConeItem*>(t.cone->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flare_state, 0u);
    EXPECT_EQ(copy->afterburner.value, 0.0f);
    EXPECT_NE(copy->p_renderable, t.cone->p_renderable);
    // The copy was never added to a node, so it is destroyed by hand.
    copy->Destroy();
}

TEST(EngineCone, WithoutADeviceNothingIsDrawn)
{
    qcEngineConeItem* cone = qcEngineConeItem::Create();
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->p_renderable, nullptr);
    // Neither a missing context nor a missing renderable may stop the update.
    cone->Update(nullptr, 0.1f);
    tsRecordingRenderList list;
    cone->Submit(&list);
    EXPECT_TRUE(list.submissions.empty());
    cone->Destroy();
}

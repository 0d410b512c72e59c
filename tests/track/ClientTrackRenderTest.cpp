/*
 * Checks what the client track hands to the render list for a view, without drawing anything. A
 * list that logs its calls stands in for the real one, so the tests can compare the order of the
 * calls and the values passed. The parts that make up a view are also tested alone with tables of
 * cases: shadow placement, the visibility block of a segment, the nearest sky and the ambient
 * sound region. The sound device is a global that points at a local object in some tests, so each
 * of them clears it again before that object goes.
 */
#include "tests/support/tsNamedSoundDevice.h"
#include "tests/support/tsRecordingRenderList.h"
#include "tests/track/TrackTestSupport.h"

#include "graphics/interfaces/FsLight.h"
#include "graphics/interfaces/FsProjector.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/qcClientTrack.h"
#include "track/qcSkyNode.h"
#include "track/qcTrackTweaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

// Logs every call a view makes, in order, with the records it was handed.
class tCallLog : public tsRecordingRenderList {
public:
    void AddProjector(const FsProjector& p) override
    {
        log.push_back("projector");
        projectors.push_back(p);
    }
    void AddLight(const FsLight& light) override
    {
        log.push_back("light");
        lights.push_back(light);
    }
    void SetGlobalConstants(const float c[6]) override
    {
        log.push_back("globals");
        globals.assign(c, c + 6);
    }
    // Logged here and also passed to the base, so the recording list still keeps its own account
    // of the submissions.
    void SubmitModel(FiRenderable* r, FiRenderContext* c) override
    {
        log.push_back("model");
        tsRecordingRenderList::SubmitModel(r, c);
    }
    void SetCamera(const FsCameraFrame& frame) override
    {
        log.push_back("camera");
        tsRecordingRenderList::SetCamera(frame);
    }
    void SetViewport(const FsViewport& v) override
    {
        log.push_back("viewport");
        viewport = v;
    }
    void SetAmbientColour(const FcColour& c) override
    {
        log.push_back("ambient");
        ambient = c;
    }
    void SetEnvironment(const FsRenderEnvironment& e) override
    {
        log.push_back("environment");
        environment = e;
    }
    void BeginFrame() override
    {
        log.push_back("begin");
        tsRecordingRenderList::BeginFrame();
    }
    void DisableCulling() override { log.push_back("culling off"); }
    void EnableCulling() override { log.push_back("culling on"); }
    // Keeps just the pointer to the visibility words, so tests compare addresses and not contents.
    void Render(const u32* bits) override
    {
        log.push_back("render");
        rendered_bits = bits;
    }
    void PrepareStaticInstances() override { log.push_back("prepare"); }

    std::vector<std::string> log;
    std::vector<FsProjector> projectors;
    std::vector<FsLight> lights;
    std::vector<float> globals;
    FsViewport viewport;
    FcColour ambient;
    FsRenderEnvironment environment;
    // Starts as an address that is neither null nor a real block, so a test expecting null fails
    // if Render was never called.
    const u32* rendered_bits = reinterpret_cast<const u32*>(1);
};

// A scene item that logs its submission into the list's log.
class tMarkerItem : public FiSceneItem {
public:
    explicit tMarkerItem(std::string name) : m_name(std::move(name)) {}
    // The cast is unchecked: such an item may only be submitted to a tCallLog.
    void Submit(FiRenderList* list) override { static_cast<tCallLog*>(list)->log.push_back(m_name); }
    FiObject* Clone() const override { return nullptr; }
    // Unregistered: no class's live count is touched.
    FiClass* GetClass() const override { return nullptr; }

private:
    std::string m_name;
};

qcSkyNode* SkyAt(const FcVector& p)
{
    qcSkyNode* sky = qcSkyNode::Create();
    sky->initial_position = p;
    return sky;
}

// The field of view goes through SetFieldOfView, so whatever the frame derives from it is set as
// well.
FsCameraFrame CameraAt(const FcVector& p, float fov = 1.0f)
{
    FsCameraFrame frame;
    frame.position = p;
    FsCameraFrame::SetFieldOfView(frame, fov);
    return frame;
}

// A track with a call log, tweaks and an empty scene; the caller adds the
// rest. Its list and tweaks are the test's, released with it.
struct tRenderTrack {
    tRenderTrack()
    {
        track = qcClientTrack::Create();
        track->p_render_list = &list;
        track->p_tweaks = qcTrackTweaks::Create();
        track->p_scene = FcSceneNode::Create();
    }
    ~tRenderTrack()
    {
        // The list is a member of this struct and not a heap object, so the track has to let go of
        // it before it is destroyed.
        track->p_render_list = nullptr;
        track->Destroy();
    }
    tCallLog list;
    qcClientTrack* track;
};

} // namespace

// Sets up one of everything a view handles, then compares the complete call log. The input values
// are picked so that the outputs show which of them was used.
TEST(ClientTrackRender, OneViewCallsTheListInOrder)
{
    FlatTrack flat;
    tRenderTrack t;
    tsNamedSoundDevice sound;
    SetSoundDevice(&sound);
    qsAmbientSound region;
    region.sound_id = static_cast<s32>(sound.FindSound("audio/ambient", "wind"));
    region.range = 100.0f;
    t.track->ambient_sounds.SetCapacity(1);
    t.track->ambient_sounds.items[t.track->ambient_sounds.count++] = region;
    qcSkyNode* sky = SkyAt({});
    t.track->skies.SetCapacity(1);
    t.track->skies.items[t.track->skies.count++] = sky;
    t.track->p_sky = sky;
    // Marker items take the place of models, so the log shows at what point the sky and the scene
    // are submitted.
    FiSceneNode::AddItem(sky, new (std::nothrow) tMarkerItem("sky"));
    FiSceneNode::AddItem(t.track->p_scene, new (std::nothrow) tMarkerItem("scene"));
    t.track->sun_colour = {0.9f, 0.8f, 0.7f};
    t.track->sun_direction = {0.0f, 1.0f, 0.0f};
    // The far clip is below the fog end on purpose: the view has to reach 5000 and not stop at
    // 3000.
    t.track->p_tweaks->far_clip = 3000.0f;
    t.track->p_tweaks->fog_end = 5000.0f;
    t.track->p_tweaks->fog_start = 200.0f;
    t.track->p_tweaks->sky_colour = {0.2f, 0.4f, 0.6f};

    qcBladeProxy* blade = BladeAt({0.0f, 1.0f, 30.0f}, flat.segment);
    blade->cursor.p_segment = flat.section;
    blade->ground_colour = {0.1f, 0.2f, 0.3f};
    t.track->AddProxy(blade);
    // The record ties a height above the ground to this blade; without one the blade would get no
    // shadow projector.
    t.track->shadows[0].proxy = blade;
    t.track->shadows[0].height = 1.0f;

    FsViewport viewport;
    viewport.near = 5.0f;
    viewport.far = 10.0f;
    const FcVector eye{3.0f, 4.0f, 5.0f};
    t.track->Render(true, viewport, CameraAt(eye), true);
    // Cleared before the first ASSERT, which could return early and leave the global pointing at a
    // local that is gone.
    SetSoundDevice(nullptr);

    EXPECT_EQ(sound.log, (std::vector<std::string>{"play audio/ambient/wind"}));
    // The two lights are the track's and the blade's, and the projector is the blade's shadow.
    // Culling is off for the sky alone and must be back on before the scene is submitted.
    EXPECT_EQ(t.list.log, (std::vector<std::string>{"ambient", "globals", "begin", "viewport", "camera", "light",
                                                    "light", "projector", "environment", "culling off", "sky",
                                                    "culling on", "scene", "render"}));
    EXPECT_EQ(t.list.ambient, (FcColour{0.01f, 0.011f, 0.012f}));
    // Six floats in a row: the sun's colour, then its direction.
    EXPECT_EQ(t.list.globals, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.0f, 1.0f, 0.0f}));
    // The caller's near of 5 and far of 10 are both replaced, the far plane by the larger of the
    // far clip and the fog end.
    EXPECT_EQ(t.list.viewport.near, 0.1f);
    EXPECT_EQ(t.list.viewport.far, 5000.0f);
    EXPECT_EQ(t.track->last_viewport.far_plane, 5000.0f);
    // The sky is moved to the eye, so the camera can never come closer to it.
    EXPECT_EQ(sky->GetWorldTransform().translation, eye);
    // The track light, then the blade's own with its ground colour.
    ASSERT_EQ(t.list.lights.size(), 2u);
    EXPECT_EQ(t.list.lights[0].colour, (FcColour{0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(t.list.lights[0].direction, (FcVector{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(t.list.lights[0].position, (FcVector{0.0f, -10000.0f, 0.0f}));
    EXPECT_EQ(t.list.lights[0].range, FLT_MAX);
    // In these lights the direction field carries a colour: here the blade's ground colour of 0.1,
    // 0.2, 0.3.
    EXPECT_EQ(t.list.lights[1].direction, (FcVector{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(t.list.lights[1].position, (FcVector{0.0f, 1.0f, 30.0f}));
    EXPECT_EQ(t.list.lights[1].range, 10.0f);
    ASSERT_EQ(t.list.projectors.size(), 1u);
    EXPECT_FLOAT_EQ(t.list.projectors[0].colour.g, 0.004f);
    // The shadow fades out evenly over a height of 9, so at height 1 it keeps 8/9 of its strength.
    EXPECT_FLOAT_EQ(t.list.projectors[0].intensity, 1.0f - 1.0f / 9.0f);
    EXPECT_EQ(t.list.environment.first[3], 1000.0f);  // fog start raised
    EXPECT_EQ(t.list.environment.first[4], 5000.0f);
    // No visibility words: everything is drawn.
    EXPECT_EQ(t.list.rendered_bits, nullptr);

    // The region stays selected: its sound is not started again.
    sound.log.clear();
    SetSoundDevice(&sound);
    // The same eye again, now with the log emptied, so a sound that was restarted would be the
    // only entry.
    t.track->Render(true, viewport, CameraAt(eye), true);
    SetSoundDevice(nullptr);
    EXPECT_TRUE(sound.log.empty());
}

// Starts from the case that does cast a shadow and changes one condition at a time. The record,
// the destroyed flag and the elimination each suffice to drop the projector.
TEST(ClientTrackRender, ShadowsAreSkippedForBladesWithoutRecordOrDestroyed)
{
    FlatTrack flat;
    struct Case {
        bool record;
        u32 flags;
        bool eliminated;
        size_t projectors;
    };
    const Case cases[] = {
        {true, 0, false, 1}, {false, 0, false, 0}, {true, qsBladeState::kFlagDestroyed, false, 0},
        {true, 0, true, 0},
    };
    for (const Case& c : cases) {
        tRenderTrack t;
        qcBladeProxy* blade = BladeAt({0.0f, 1.0f, 30.0f}, flat.segment);
        blade->cursor.p_segment = flat.section;
        blade->display_state.flags.bits = c.flags;
        blade->eliminated = c.eliminated;
        t.track->AddProxy(blade);
        if (c.record) {
            // Not the first slot, so the blade's record has to be found by its proxy and not by
            // its place in the list of blades.
            t.track->shadows[3].proxy = blade;
        }
        t.track->Render(false, FsViewport{}, CameraAt({}), false);
        EXPECT_EQ(t.list.lights.size(), 2u);  // the blade's light in every case
        EXPECT_EQ(t.list.projectors.size(), c.projectors) << c.record << " " << c.flags << " " << c.eliminated;
    }
}

// Tries the limits of the shadow's reach and its two fades, by distance and by height. Every blade
// is level and at the origin, with the camera out along x, so distance is simply the camera's x.
TEST(ClientTrackRender, ShadowReachAlphaAndSize)
{
    FcBoundingBox box;
    box.valid = true;
    box.xmin = -1.0f;
    box.xmax = 1.0f;
    box.zmin = -2.0f;
    box.zmax = 4.0f;
    const FcQuaternion level;  // forward +z, up +y
    const FcVector down{0.0f, -1.0f, 0.0f};
    struct Case {
        float fov;
        float distance;
        float height;
        bool drawn;
        float reach;
        float alpha;
        float size;
    };
    // A narrow view reaches farther, between 150 and 450. Strength falls over the last quarter of
    // the reach: at 120 of 150 the band starts at 112.5 and is 37.5 wide, so 7.5 / 37.5 = 0.2 is
    // lost and 0.8 remains. Height takes away height / 9, so 4.5 leaves 0.5. At the full reach or
    // at height 9 nothing is drawn.
    const Case cases[] = {
        {1.5f, 10.0f, 0.0f, true, 150.0f, 1.0f, 0.75f},
        {2.5f, 10.0f, 0.0f, true, 150.0f, 1.0f, 0.75f},
        {0.1f, 10.0f, 0.0f, true, 450.0f, 1.0f, 0.75f},
        {0.01f, 400.0f, 0.0f, true, 450.0f, 1.0f - (400.0f - 337.5f) / 112.5f, 0.0f},
        {1.5f, 10.0f, 4.5f, true, 150.0f, 0.5f, 1.25f},
        {1.5f, 10.0f, 9.0f, false, 150.0f, 0.0f, 0.0f},
        {1.5f, 120.0f, 0.0f, true, 150.0f, 0.8f, 0.95f},  // a fifth of the fade band passed
        {1.5f, 150.0f, 0.0f, false, 150.0f, 0.0f, 0.0f},
        {1.5f, 200.0f, 0.0f, false, 150.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        qsShadowPlacement p;
        qcClientTrack::PlaceBladeShadow({c.distance, 0.0f, 0.0f}, c.fov, {}, level, down, c.height, box, p);
        SCOPED_TRACE(testing::Message() << "fov " << c.fov << " d " << c.distance << " h " << c.height);
        EXPECT_EQ(p.drawn, c.drawn);
        EXPECT_NEAR(p.reach, c.reach, 1e-3f);
        if (c.drawn) {
            EXPECT_NEAR(p.alpha, c.alpha, 1e-5f);
            // A size of zero in the table means that the size is not checked for that case. The
            // others follow 1.75 - alpha, so a shadow spreads as it fades: alpha 0.5 gives 1.25.
            if (c.size != 0.0f) {
                EXPECT_NEAR(p.size, c.size, 1e-5f);
                // The box is 2 wide and 6 long, and each is scaled by twice the size: at size 0.75
                // the shadow is 3 wide and 9 long.
                EXPECT_NEAR(p.width, 2.0f * 1.0f * 2.0f * c.size, 1e-4f);  // level: no narrowing
                EXPECT_NEAR(p.length, 6.0f * 2.0f * c.size, 1e-4f);
            }
            // The centre is the middle of the box and not the blade's origin: z from -2 to 4 has
            // its middle at 1.
            EXPECT_EQ(p.centre, (FcVector{0.0f, 0.0f, 1.0f}));
        }
    }
}

TEST(ClientTrackRender, ShadowOfABladeOnItsSideIsNarrowerAndOneAlongTheDownwardAxisIsNone)
{
    FcBoundingBox box;
    box.valid = true;
    box.xmin = -1.0f;
    box.xmax = 1.0f;
    box.zmin = -1.0f;
    box.zmax = 1.0f;
    const FcVector down{0.0f, -1.0f, 0.0f};
    // A quarter roll about the forward axis: up lies along the side axis.
    const float h = std::sqrt(0.5f);
    qsShadowPlacement banked;
    // The quaternion is given as w, x, y, z. Equal w and z parts of sqrt(0.5) make a turn of 90
    // degrees about the forward axis.
    qcClientTrack::PlaceBladeShadow({}, 1.5f, {}, FcQuaternion{h, 0.0f, 0.0f, h}, down, 0.0f, box, banked);
    ASSERT_TRUE(banked.drawn);
    // On its side the blade casts half its level width: 2 * 0.5 * 2 * 0.75 = 1.5 in place of 3.
    EXPECT_NEAR(banked.width, 2.0f * 0.5f * 2.0f * 0.75f, 1e-4f);

    // Nose straight down: the side axis and the projector's roll have no
    // direction.
    qsShadowPlacement diving;
    qcClientTrack::PlaceBladeShadow({}, 1.5f, {}, FcQuaternion{h, h, 0.0f, 0.0f}, down, 0.0f, box, diving);
    EXPECT_FALSE(diving.drawn);
    // Checked although nothing is drawn: a division by the zero length of the side axis would
    // leave a NaN here.
    EXPECT_FALSE(std::isnan(diving.width));
}

// The visibility words form one block per segment, with a bit for each static instance. The block
// for a segment starts at its index times the block's size in words.
TEST(ClientTrackRender, VisibilityBlocks)
{
    // A block has one word for every eight models, rounded up, although a word carries 32 bits: 40
    // models take 5 words and 9 take 2.
    EXPECT_EQ(qcClientTrack::VisibilityBlockWords(40), 5u);
    EXPECT_EQ(qcClientTrack::VisibilityBlockWords(8), 1u);
    EXPECT_EQ(qcClientTrack::VisibilityBlockWords(9), 2u);
    EXPECT_EQ(qcClientTrack::VisibilityBlockWords(0), 0u);

    FcPOD32Array<u32> words;
    words.SetCapacity(20);
    words.count = 20;
    for (u32 i = 0; i < 20; ++i) {
        // The single bit set lies in word 16, the second word of segment 3's block, which starts
        // at 3 * 5 = 15.
        words.items[i] = i == 16 ? (1u << 3) : 0u;
    }
    struct Case {
        // count fixes the size of a block, while listInstances is how many the list holds. The two
        // are separate so that a list too long for its block can be refused.
        u32 count;
        u32 segment;
        u32 listInstances;
        s32 offset;  // -1: no block, draw everything
    };
    // Pairs of cases sit on either side of a limit. With 8 models a block is one word, so segment
    // 19 uses the last of the 20 words and segment 20 has none. With 9 models segment 9 covers
    // words 18 and 19 and just fits.
    const Case cases[] = {
        {40, 3, 40, 15}, {40, 0, 0, 0},
        {40, 4, 40, -1},   // block 20..24 beyond the 20 words
        {40, 3, 161, -1},  // the list holds more instances than 5 words carry
        {40, 3, 160, 15},  // 5 words carry 160 bits
        {0, 0, 0, -1},     {8, 19, 8, 19}, {8, 20, 8, -1}, {9, 9, 9, 18},
        {40, 0x40000000u, 40, -1},  // the word offset would overflow 32 bits
    };
    for (const Case& c : cases) {
        const u32* block = qcClientTrack::FindVisibilityBlock(words, c.count, c.segment, c.listInstances);
        SCOPED_TRACE(testing::Message() << "count " << c.count << " segment " << c.segment);
        if (c.offset < 0) {
            EXPECT_EQ(block, nullptr);
        } else {
            EXPECT_EQ(block, words.items + c.offset);
        }
    }
    // Instance 35 of segment 3: bit 3 of the block's second word.
    const u32* block = qcClientTrack::FindVisibilityBlock(words, 40, 3, 40);
    // This is how a reader looks an instance up: 35 / 32 picks word 1 of the block, and 35 % 32
    // picks bit 3.
    EXPECT_NE(block[35 / 32] & (1u << (35 % 32)), 0u);

    FcPOD32Array<u32> empty;
    EXPECT_EQ(qcClientTrack::FindVisibilityBlock(empty, 40, 0, 0), nullptr);
}

// Joins the two halves: Render finds the camera's segment and passes that segment's block on to
// the list.
TEST(ClientTrackRender, TheCameraSegmentsBlockReachesTheList)
{
    FlatTrack flat;
    // Index 1 and not 0, so that the block starts away from the beginning of the array: 40 models
    // make blocks of 5 words, and segment 1 starts at word 5 of the 10.
    flat.segment->index = 1;
    tRenderTrack t;
    t.track->static_model_count = 40;
    t.track->visibility.SetCapacity(10);
    t.track->visibility.count = 10;
    // The words are there in both passes; with the flag false they must be left out all the same.
    for (bool use : {true, false}) {
        t.track->Render(false, FsViewport{}, CameraAt({}), use);
        EXPECT_EQ(t.list.rendered_bits, use ? t.track->visibility.items + 5 : nullptr);
    }
    // An empty array with the flag still true has to fall back to drawing everything.
    t.track->visibility.count = 0;
    t.track->Render(false, FsViewport{}, CameraAt({}), true);
    EXPECT_EQ(t.list.rendered_bits, nullptr);
}

// The current sky is given up only for one that is strictly nearer. This keeps the choice from
// flipping between two skies at equal distance.
TEST(ClientTrackRender, NearestSky)
{
    struct Case {
        FcVector camera;
        int current;  // index into the three skies; -1 a sky not listed
        int chosen;
    };
    // Skies at x = 0, 10 and 10 again (a tie between the later two).
    const Case cases[] = {
        {{1, 0, 0}, 0, 0}, {{9, 0, 0}, 0, 1}, {{5, 0, 0}, 0, 0},  // equal: the current one stays
        {{5, 0, 0}, 1, 1}, {{9, 0, 0}, 2, 2},                    // the current of two equal stays
        {{9, 0, 0}, -1, 1},                                      // unlisted: start from the first
    };
    // From camera x = 9 with sky 0 current, sky 1 wins at distance 1 against 9. Sky 2 is just as
    // near but comes later and does not displace it.
    for (const Case& c : cases) {
        qcClientTrack* track = qcClientTrack::Create();
        qcSkyNode* skies[3] = {SkyAt({0, 0, 0}), SkyAt({10, 0, 0}), SkyAt({10, 0, 0})};
        track->skies.SetCapacity(4);
        for (qcSkyNode* s : skies) {
            track->skies.items[track->skies.count++] = s;
        }
        // Sits exactly where the camera is in the unlisted case, so it would win if it took part.
        // Only listed skies may be chosen.
        qcSkyNode* stray = SkyAt({9, 0, 0});
        track->p_sky = c.current < 0 ? stray : skies[c.current];
        track->SelectNearestSky(c.camera);
        EXPECT_EQ(track->p_sky, skies[c.chosen]) << c.camera.x << " from " << c.current;
        // The stray sky is in no list of the track, so the test destroys it itself.
        stray->Destroy();
        track->Destroy();
    }
}

// The regions overlap, so the nearer one decides. A sound is started only when the choice changes.
TEST(ClientTrackRender, AmbientRegions)
{
    tsNamedSoundDevice sound;
    const s32 near = static_cast<s32>(sound.FindSound("audio/ambient", "near"));
    const s32 far = static_cast<s32>(sound.FindSound("audio/ambient", "far"));
    qcClientTrack* track = qcClientTrack::Create();
    track->ambient_sounds.SetCapacity(2);
    // The far region is listed first, so picking simply the first one in range would fail at the
    // first step.
    track->ambient_sounds.items[track->ambient_sounds.count++] = qsAmbientSound{far, {100, 0, 0}, 500.0f};
    track->ambient_sounds.items[track->ambient_sounds.count++] = qsAmbientSound{near, {0, 0, 0}, 500.0f};

    track->SelectAmbientSound({10, 0, 0});  // no device: nothing
    EXPECT_EQ(track->ambient_sound_id, -1);

    SetSoundDevice(&sound);
    // plays is the running total, as the log is never cleared. Moving from 10 to 20 keeps the
    // region and the total, while coming back to the near region at the end starts its sound a
    // second time.
    struct Step {
        FcVector camera;
        s32 id;
        size_t plays;
    };
    // The distance is z + 0.34375 y + 0.25 x of the sorted-ish offsets.
    const Step steps[] = {
        {{10, 0, 0}, near, 1}, {{20, 0, 0}, near, 1}, {{90, 0, 0}, far, 2},
        {{2000, 0, 0}, far, 2},  // outside both: nothing stops
        {{0, 0, 0}, near, 3},
    };
    for (const Step& s : steps) {
        track->SelectAmbientSound(s.camera);
        EXPECT_EQ(track->ambient_sound_id, s.id) << s.camera.x;
        EXPECT_EQ(sound.log.size(), s.plays) << s.camera.x;
    }
    SetSoundDevice(nullptr);
    track->Destroy();
}

// The sky is still chosen and moved to the camera when there is no list to draw to. p_sky was not
// set by the test, so Render must have picked it from the skies.
TEST(ClientTrackRender, WithoutAListOnlyTheSkyMoves)
{
    qcClientTrack* track = qcClientTrack::Create();
    qcSkyNode* sky = SkyAt({});
    track->skies.SetCapacity(1);
    track->skies.items[track->skies.count++] = sky;
    track->Render(false, FsViewport{}, CameraAt({1, 2, 3}), true);
    EXPECT_EQ(track->p_sky, sky);
    EXPECT_EQ(sky->GetWorldTransform().translation, (FcVector{1, 2, 3}));
    // Called just to show that it returns when there is no list to rebuild.
    track->RebuildStaticRenderList();
    track->Destroy();
}

// The static instances are gathered in a frame of their own, and a second begin follows so that
// the list starts afresh for the next view.
TEST(ClientTrackRender, StaticListIsPreparedBetweenTwoFrames)
{
    tRenderTrack t;
    t.track->RebuildStaticRenderList();
    // The scene is empty, so no submissions appear between the first begin and the prepare.
    EXPECT_EQ(t.list.log, (std::vector<std::string>{"begin", "prepare", "begin"}));
}

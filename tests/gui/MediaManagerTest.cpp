// The GUI media manager over the generated content: modes, the texture
// table and its fallback, sprites by number, the resource file's load
// policies, shaders, and the blade previews on a recording render list.
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/RecordingSoundDevice.h"
#include "tests/support/tsRecordingRenderList.h"

#include "cameras/items/qcFixedCam.h"
#include "client/session/qcClient.h"
#include "core/app/FiFramePump.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "graphics/interfaces/FiShader.h"
#include "graphics/interfaces/FsLight.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIResourceSet.h"
#include "scene/items/FcCameraItem.h"
#include "scene/items/FcParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "services/resource/FcResourceClass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Records the policy of the skipped classes whenever progress is reported.
class tcWatchedMedia : public qcGUIMediaManager {
public:
    // Takes its sample before handing the call on, so the policy is the one in force when the
    // report arrives, whatever the base class does with it.
    void OnProgress(float percent) override
    {
        policies.push_back(FcParticleEmitterItem::GetStaticClass()->load_policy);
        qcGUIMediaManager::OnProgress(percent);
    }
    std::vector<s32> policies;
};

// A render list that also keeps the lights, environment and sun.
class tcPreviewList : public tsRecordingRenderList {
public:
    void AddLight(const FsLight& light) override { lights.push_back(light); }
    void SetEnvironment(const FsRenderEnvironment& e) override { environment = e; }
    // The parameter is a plain pointer in spite of its [6], so six floats are copied out for the
    // test to look at once the render call has returned.
    void SetGlobalConstants(const float c[6]) override { std::copy(c, c + 6, sun); }
    std::vector<FsLight> lights;
    FsRenderEnvironment environment;
    float sun[6] = {};
};

// Purges first, so that resources nobody refers to any more drop out of the count. What remains
// are textures that something still holds, which lets the tests compare the number before and
// after a switch.
u32 LiveTextures()
{
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    return fcTextureXbox::GetStaticClass()->GetLiveInstances();
}

} // namespace

TEST(MediaManager, FrontEndRaceFrontEndLeavesNoTextureBehind)
{
    ScopedContentVolume content(GeneratedContentFolder());
    // The loading screen keeps its own art for the rest of the run.
    qcClient::LoadLoadingScreenArt();
    // Taken after the loading screen's art is in, since those textures stay and would otherwise
    // look like a leak.
    const u32 before = LiveTextures();
    tcWatchedMedia media;
    // A new manager starts in race mode, so the switch to the front end is a real change and loads
    // the content.
    EXPECT_EQ(media.mode, qcGUIMediaManager::kRace);
    ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd));
    EXPECT_EQ(media.mode, qcGUIMediaManager::kFrontEnd);
    // Every class skipped while the file is read, then back to normal.
    ASSERT_FALSE(media.policies.empty());
    for (s32 p : media.policies) {
        EXPECT_EQ(p, FiClass::kLoadSkip);
    }
    EXPECT_EQ(FcParticleEmitterItem::GetStaticClass()->load_policy, FiClass::kLoadNormal);
    for (u32 n = 0; n < kGuiTextureCount; ++n) {
        EXPECT_NE(media.GetTexture(n), nullptr) << n;
    }
    EXPECT_EQ(media.set_textures.count, 3u);
    EXPECT_EQ(media.gallery_icons.count, 2u);
    for (u32 slot = 0; slot < kPreviewSlots; ++slot) {
        EXPECT_NE(media.previews[slot], nullptr) << slot;
        EXPECT_NE(media.preview_roots[slot], nullptr) << slot;
    }
    EXPECT_GT(LiveTextures(), before);

    // The mode in force only clears the hooks.
    FiSceneNode* kept = media.previews[0];
    EXPECT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd));
    EXPECT_EQ(media.previews[0], kept);
    EXPECT_EQ(media.frame_hooks, nullptr);

    // Two rounds, because something lost while reloading would only show when the second round
    // counts. Each round ends in the front end, which is why one more switch to race mode follows
    // the loop.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kRace));
        for (u32 n = 0; n < kGuiTextureCount; ++n) {
            EXPECT_EQ(media.GetTexture(n), nullptr);
        }
        EXPECT_EQ(media.previews[3], nullptr);
        EXPECT_EQ(media.gallery_icons.count, 0u);
        EXPECT_EQ(media.set_textures.count, 0u);
        EXPECT_EQ(LiveTextures(), before) << round;
        ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd));
    }
    ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kRace));
    EXPECT_EQ(LiveTextures(), before);
}

TEST(MediaManager, MissingRowsShowTextureZero)
{
    ScratchFolder scratch("gui-rows");
    const std::string from = GeneratedContentFolder() + "/graphics/gui/selection/dummy.fab";
    // copy_file doesn't create missing folders, so the path has to exist before the copy.
    std::filesystem::create_directories(scratch.Path() + "/graphics/gui/selection");
    std::filesystem::copy_file(from, scratch.Path() + "/graphics/gui/selection/dummy.fab");
    // A damaged resource file: the GUI runs on without a set.
    const u8 junk[16] = {'F', 'A', 'R', '4', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    scratch.Write("graphics/gui.fab", junk, sizeof junk);
    ScopedContentVolume content(scratch.Path());
    qcGUIMediaManager media;
    // The switch is expected to succeed although the resource file can't be read; only the texture
    // table is then filled.
    EXPECT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd));
    ASSERT_NE(media.GetTexture(0), nullptr);
    // Only dummy.fab exists, so these rows have no texture of their own and must share the pointer
    // of row 0. The last valid row, 191, is included.
    for (u32 n : {1u, 46u, 143u, 191u}) {
        EXPECT_EQ(media.GetTexture(n), media.GetTexture(0)) << n;
    }
    // The fallback covers missing rows of the table only: 192 is past its end and gives null, not
    // texture 0.
    EXPECT_EQ(media.GetTexture(192), nullptr);
    EXPECT_EQ(media.set_textures.count, 0u);
    EXPECT_EQ(media.previews[0], nullptr);
}

TEST(MediaManager, IconsDrawByNumberAndMedalsSpin)
{
    ScopedContentVolume content(GeneratedContentFolder());
    qcGUIMediaManager media;
    ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd));
    tcCaptureScope scope;
    // Icons 46 to 48 turn through twelve textures each, starting at 143, 155 and 167, so icon 47
    // at frame 2 draws 157. They are drawn smaller and shifted: 40 becomes 24, and 10, 20 becomes
    // 13, 25. Icon 23 ignores the frame and keeps its place and size.
    const struct {
        u32 icon;
        u32 frame;
        u32 texture;
        float x;
        float y;
        float side;
    } cases[] = {
        {46, 0, 143, 13, 25, 24}, {46, 5, 148, 13, 25, 24}, {47, 2, 157, 13, 25, 24},
        {48, 11, 178, 13, 25, 24}, {23, 0, 23, 10, 20, 40},
    };
    for (const auto& c : cases) {
        // The capture keeps adding draws, so it is emptied for each case to make the count of one
        // and the index 0 mean this icon.
        scope.device.draws.clear();
        media.cycle_frame = c.frame;
        media.DrawIcon(c.icon, 10.0f, 20.0f, 40.0f, 40.0f, 1.0f, 1, 1, 1, 0);
        ASSERT_EQ(scope.device.draws.size(), 1u) << c.icon;
        const auto& draw = scope.device.draws[0];
        EXPECT_EQ(draw.image, media.GetTexture(c.texture)) << c.icon;
        EXPECT_FLOAT_EQ(draw.vertices[0].x, c.x);
        EXPECT_FLOAT_EQ(draw.vertices[0].y, c.y);
        EXPECT_FLOAT_EQ(draw.vertices[3].x - draw.vertices[0].x, c.side);
    }
    // Bad numbers draw nothing.
    scope.device.draws.clear();
    // The numbers start right past the valid ones where it matters: 192 follows the last texture.
    media.DrawIcon(192, 0, 0, 10, 10, 1, 1, 1, 1, 0);
    media.DrawMedal(4, 0, 0, 1, 1);
    media.DrawClippedIcon(500, 0, 100, 0, 0, 10, 10, 1, 1, 1, 1, 1);
    EXPECT_TRUE(scope.device.draws.empty());
    // These two calls have no result to compare; they must simply return for numbers that have no
    // cue, just as the name lookups below give null.
    media.PlayGuiSound(7);
    media.PlayCharacterSelectSound(12);
    EXPECT_EQ(qcGUIMediaManager::GuiCueName(3), nullptr);
    EXPECT_EQ(qcGUIMediaManager::CharacterCueName(12), nullptr);
    EXPECT_STREQ(qcGUIMediaManager::CharacterCueName(4), "select_zoz");
    // Back to race mode while the content volume and the capture device still exist, so that the
    // textures are released before either of them goes.
    ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kRace));
}

TEST(MediaManager, RaceModeDestroysOnlyTheShadersLeft)
{
    qcGUIMediaManager media;
    // Set by hand, so that the switch to race mode below counts as a change and releases what the
    // manager holds, without any content having been loaded.
    media.mode = qcGUIMediaManager::kFrontEnd;
    FiClass* shaderClass = FcModuleRegistry::Instance()->FindClass("fcShaderXbox");
    ASSERT_NE(shaderClass, nullptr);
    const u32 before = shaderClass->GetLiveInstances();
    FiShader* taken = CastObject<FiShader>(shaderClass->CreateInstance(FcString("taken")));
    for (int i = 0; i < 3; ++i) {
        media.shaders.Add(CastObject<FiShader>(shaderClass->CreateInstance(FcString("s"))));
    }
    // An effect took entry 0 and cleared it.
    media.shaders[0]->Destroy();
    media.shaders[0] = nullptr;
    EXPECT_EQ(shaderClass->GetLiveInstances(), before + 3);
    EXPECT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kRace));
    // The switch destroys the two entries left and passes over the null one. The one still alive
    // is taken, which was never in the array and stays the test's to destroy.
    EXPECT_EQ(shaderClass->GetLiveInstances(), before + 1);
    EXPECT_EQ(media.shaders.count, 0u);
    taken->Destroy();
}

TEST(MediaManager, ResourceSetCopiesDoNotOwnScenesAndShaders)
{
    qcGUIResourceSet* set = qcGUIResourceSet::Create();
    ASSERT_NE(set, nullptr);
    set->models.Add(FcSceneNode::Create());
    // Counted with the scene already in the set. The number must hold while the copy comes and
    // goes, and fall by one only when the original is destroyed.
    const u32 nodes = FcSceneNode::GetStaticClass()->GetLiveInstances();
    FiObject* copy = set->Clone();
    ASSERT_NE(copy, nullptr);
    copy->Destroy();
    EXPECT_EQ(FcSceneNode::GetStaticClass()->GetLiveInstances(), nodes);
    set->Destroy();
    EXPECT_EQ(FcSceneNode::GetStaticClass()->GetLiveInstances(), nodes - 1);
}

TEST(MediaManager, PreviewsRenderWithTheirCameraLightAndFog)
{
    tcCaptureScope scope;
    qcGUIMediaManager media;
    media.render_list = tsRecordingRenderList::Create();
    // The test keeps a second, typed pointer to the list, because lights, environment and sun
    // can't be reached through the manager's render_list.
    tcPreviewList* list = new (std::nothrow) tcPreviewList;
    media.render_list->Destroy();
    media.render_list = list;

    // A blade scene of the set: one game camera of its own, which is
    // disabled, and an engine camera, which is not a game camera.
    qcGUIResourceSet* set = qcGUIResourceSet::Create();
    FcSceneNode* blade = FcSceneNode::Create();
    qcFixedCam* own = qcFixedCam::Create();
    FcCameraItem* engine = FcCameraItem::Create();
    FiSceneNode::AddItem(blade, engine);
    FiSceneNode::AddItem(blade, own);
    set->models.Add(blade);
    EXPECT_TRUE(media.LoadPreviewScenes(set, nullptr));
    // The scene moved to the manager and its entry was cleared, so destroying the set just below
    // leaves the blade alone.
    EXPECT_EQ(set->models[0], nullptr);
    set->Destroy();
    FiSceneNode* root = media.previews[0];
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(media.preview_roots[0], root);
    // The blade isn't used as the root itself: it hangs under a node of the manager's, and that
    // node carries the shift of -30.
    EXPECT_EQ(root->p_first_child, blade);
    EXPECT_FLOAT_EQ(root->transform.translation.z, -30.0f);
    // The game camera inside the scene is switched off because the preview renders through a
    // camera of its own; the engine camera item is left as it was.
    EXPECT_FALSE(own->enabled);
    EXPECT_TRUE(engine->enabled);
    EXPECT_FLOAT_EQ(media.viewport.near, 1.0f);
    EXPECT_FLOAT_EQ(media.viewport.far, 200.0f);
    EXPECT_FLOAT_EQ(media.viewport.aspect, 1.3333f);

    // Width 0: the full screen whatever x and y.
    media.SetPreviewViewport(50, 60, 0, 100, 2.0f, 300.0f, 1.5f);
    EXPECT_EQ(media.viewport.x, 0);
    EXPECT_EQ(media.viewport.width, 640);
    media.SetPreviewViewport(50, 60, 200, 100, 2.0f, 300.0f, 1.5f);
    EXPECT_EQ(media.viewport.x, 50);
    EXPECT_EQ(media.viewport.height, 100);

    // The first render through the list, so exactly one light is expected; the values below are
    // the manager's fixed settings for a preview.
    media.RenderPreview(0, 0.016f);
    ASSERT_EQ(list->lights.size(), 1u);
    EXPECT_FLOAT_EQ(list->lights[0].colour.r, 0.3f);
    EXPECT_FLOAT_EQ(list->lights[0].colour.b, 0.8f);
    EXPECT_FLOAT_EQ(list->lights[0].direction.y, 0.55f);
    EXPECT_EQ(list->environment.first_flag, 1u);
    const float fog[5] = {0.58f, 0.52f, 0.54f, 50.0f, 1500.0f};
    // The five floats are compared in order as they lie in the first block of the environment.
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(list->environment.first[i], fog[i]);
    }
    EXPECT_FLOAT_EQ(list->sun[0], 1.0f);
    EXPECT_FLOAT_EQ(list->sun[1], 0.76f);
    EXPECT_FLOAT_EQ(list->sun[2], 0.52f);
    // The preview's camera is its own: 30 units behind, a quarter turn wide.
    EXPECT_FLOAT_EQ(list->camera.position.z, -30.0f);
    // 0.785398 is a quarter of pi, or 45 degrees in radians.
    EXPECT_NEAR(list->camera.field_of_view, 0.785398f, 1e-6f);
    // The device ends on the full width and the default 1, 200 and 1.3333, not on the 200 wide
    // rectangle with 2, 300 and 1.5 set above: the render puts the defaults back for whatever is
    // drawn next.
    EXPECT_EQ(scope.device.viewport.width, 640);
    EXPECT_FLOAT_EQ(scope.device.viewport.near, 1.0f);
    EXPECT_FLOAT_EQ(scope.device.viewport.far, 200.0f);
    EXPECT_FLOAT_EQ(scope.device.viewport.aspect, 1.3333f);

    // Empty slots and pilot slots without a camera do nothing.
    media.RenderPreview(5, 0.016f);
    media.SetPreviewTransform(FcVector{1, 2, 3}, 13, FcMatrix3x3());
    media.SetPreviewTransform(FcVector{1, 2, 3}, kPreviewSlots, FcMatrix3x3());
    media.SetPreviewModelTransform(kPreviewSlots, FcVector{1, 2, 3}, FcMatrix3x3());
    media.RenderPreview(99, 0.016f);
    // The list keeps its lights from render to render, so a count still at one shows that none of
    // these calls got as far as drawing.
    EXPECT_EQ(list->lights.size(), 1u);
}

TEST(MediaManager, ResourceSetRoundTripsWithScenesAndShaders)
{
    FiClass* shaderClass = FcModuleRegistry::Instance()->FindClass("fcShaderXbox");
    ASSERT_NE(shaderClass, nullptr);
    const u32 shadersBefore = shaderClass->GetLiveInstances();
    const u32 nodesBefore = FcSceneNode::GetStaticClass()->GetLiveInstances();
    qcGUIResourceSet* set = qcGUIResourceSet::Create();
    FcSceneNode* scene = FcSceneNode::Create();
    FiSceneNode::AddItem(scene, qcFixedCam::Create());
    set->models.Add(scene);
    // Null entries are written too and must come back as null in the same place, so that the
    // entries around them keep their index.
    set->models.Add(nullptr);
    set->shaders.Add(CastObject<FiShader>(shaderClass->CreateInstance(FcString("smoke"))));
    set->shaders.Add(nullptr);
    FcMemoryOutputFile out;
    ASSERT_TRUE(WriteBinaryObject(&out, set, qcGUIResourceSet::GetStaticClass()));
    // Destroyed before the reading starts, so the objects counted at the end can only be those
    // made by the reader.
    set->Destroy();
    // It is enough for the variable to be set, whatever its value. An ordinary run skips this
    // block and leaves the source tree untouched.
    if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
        // The fuzz target's seed of a set that holds a scene and a shader.
        std::ofstream(std::string(QV_SOURCE_DIR) + "/fuzz/corpus/gui_resources/with_scene.fab", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    }

    FcMemoryInputFile in(out.GetData(), out.GetSize());
    qcGUIResourceSet* read =
        CastObject<qcGUIResourceSet>(ReadBinaryObject(&in, qcGUIResourceSet::GetStaticClass()));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->models.count, 2u);
    ASSERT_NE(read->models[0], nullptr);
    EXPECT_EQ(read->models[1], nullptr);
    ASSERT_EQ(read->shaders.count, 2u);
    EXPECT_NE(read->shaders[0], nullptr);
    {
        // The inner block makes the manager's destructor run before the counts below are taken.
        qcGUIMediaManager media;
        EXPECT_TRUE(media.LoadPreviewScenes(read, nullptr));
        EXPECT_EQ(read->models[0], nullptr);
        EXPECT_NE(media.previews[0], nullptr);
        // Assigning the array copies its pointers, so for a moment both hold the same shader.
        // Emptying the set's array before its Destroy leaves the manager as the only owner;
        // otherwise the shader would be destroyed twice.
        media.shaders = read->shaders;
        read->shaders = FcPOD32Array<FiShader*>();
        read->Destroy();
    }
    // Both counts are back where they began: the scene and the shader each went through writing,
    // reading and a change of owner, and were destroyed once.
    EXPECT_EQ(shaderClass->GetLiveInstances(), shadersBefore);
    EXPECT_EQ(FcSceneNode::GetStaticClass()->GetLiveInstances(), nodesBefore);
}

namespace {

// The recording sound device as the program's sound device for a test.
class tcSoundScope {
public:
    tcSoundScope() : m_previous(GetSoundDevice()) { SetSoundDevice(sound.Get()); }
    // The body of a destructor runs before its members are destroyed, so the previous device is
    // back in place before sound goes away.
    ~tcSoundScope() { SetSoundDevice(m_previous); }
    // No copies: a second scope would put the previous device back early, while the first one is
    // still in use.
    tcSoundScope(const tcSoundScope&) = delete;
    tcSoundScope& operator=(const tcSoundScope&) = delete;

    bool Has(const char* bank, const char* cue) const
    {
        // FindSound answers with all bits set when the bank or the cue isn't there, so any other
        // number counts as found.
        return sound.Get()->FindSound(FcString(bank), FcString(cue)) != 0xFFFFFFFFu;
    }

    tRecordingSoundDevice sound;

private:
    FiSoundDevice* m_previous;
};

} // namespace

TEST(MediaManager, BanksFollowTheModeAndCuesPlay)
{
    ScopedContentVolume content(GeneratedContentFolder());
    tcSoundScope scope;
    ASSERT_NE(scope.sound.Get(), nullptr);
    {
        // The GUI's bank is loaded by the constructor, before any switch. The manager lives in an
        // inner block so that its destructor still finds the recording device installed.
        qcGUIMediaManager media;
        EXPECT_EQ(media.gui_bank_loaded, 1);
        EXPECT_TRUE(scope.Has("audio/gui", "event"));
        for (u32 cue = 0; cue < 3; ++cue) {
            EXPECT_TRUE(scope.Has("audio/gui", qcGUIMediaManager::GuiCueName(cue))) << cue;
        }
        for (u32 c = 0; c < qcGUIMediaManager::kCharacters; ++c) {
            EXPECT_TRUE(scope.Has("audio/gui", qcGUIMediaManager::CharacterCueName(c))) << c;
        }
        // Loading may have written to the log, so it is cleared for the check to see only the two
        // calls that follow.
        scope.sound.Output().ClearLog();
        media.PlayGuiSound(1);
        media.PlayCharacterSelectSound(5);
        EXPECT_FALSE(scope.sound.Output().GetLog().empty());
        scope.sound.Output().ClearLog();
        // Both numbers are one past the last valid one, as the loops above show: the cues run from
        // 0 to 2 and the characters up to 11. Neither may reach the output.
        media.PlayGuiSound(3);
        media.PlayCharacterSelectSound(12);
        EXPECT_TRUE(scope.sound.Output().GetLog().empty());

        // Race mode: the GUI's bank goes, the effects' comes.
        media.mode = qcGUIMediaManager::kFrontEnd;
        EXPECT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kRace));
        EXPECT_EQ(media.gui_bank_loaded, 0);
        EXPECT_EQ(media.effects_bank_loaded, 1);
        EXPECT_FALSE(scope.Has("audio/gui", "event"));
        EXPECT_TRUE(scope.Has("audio/effects", "engine"));
    }
    // Destroyed in race mode: only the effects' bank was left to unload.
    EXPECT_FALSE(scope.Has("audio/effects", "engine"));
    EXPECT_FALSE(scope.Has("audio/gui", "event"));
}

TEST(MediaManager, ClocksWrapAndTheCycleSteps)
{
    qcGUIMediaManager media;
    // The slow phase runs at half speed and the fast one wraps at 1: time 1.06 gives 0.53 and
    // 0.06. The frame moves on by at most one a call, so the long step of 0.9 only takes it from 1
    // to 2.
    const struct {
        float dt;
        float time;
        float slow;
        float fast;
        u32 frame;
    } steps[] = {
        {0.03f, 0.03f, 0.015f, 0.03f, 0},  {0.03f, 0.06f, 0.03f, 0.06f, 1},
        {0.9f, 0.96f, 0.48f, 0.96f, 2},    {0.1f, 1.06f, 0.53f, 0.06f, 3},
    };
    for (const auto& s : steps) {
        media.AdvanceClocks(s.dt);
        EXPECT_NEAR(media.time, s.time, 1e-5f);
        EXPECT_NEAR(media.slow_phase, s.slow, 1e-5f);
        EXPECT_NEAR(media.fast_phase, s.fast, 1e-5f);
        EXPECT_EQ(media.cycle_frame, s.frame);
    }
    // Set just before both limits. The timer is already close to a step, so frame 11 wraps to 0,
    // and 2999.99 plus 0.02 passes 3000 and leaves 0.01.
    media.cycle_frame = 11;
    media.cycle_timer = 0.041f;
    media.time = 2999.99f;
    media.AdvanceClocks(0.02f);
    EXPECT_EQ(media.cycle_frame, 0u);
    // A wider tolerance than above, because floats near 3000 lie about 0.00024 apart and the sum
    // is rounded before it wraps.
    EXPECT_NEAR(media.time, 0.01f, 1e-3f);
}

namespace {

// Counts what a load asks of the application's frame interface.
class tcCountingPump : public FiFramePump {
public:
    bool PumpFrame() override
    {
        ++pumps;
        return true;
    }
    bool BeginFrame() override
    {
        ++begun;
        return true;
    }
    void EndFrame() override { ++ended; }
    u32 pumps = 0;
    u32 begun = 0;
    u32 ended = 0;
};

} // namespace

TEST(MediaManager, LoadingPumpsFramesThroughTheHooks)
{
    ScopedContentVolume content(GeneratedContentFolder());
    qcGUIMediaManager media;
    tcCountingPump pump;
    ASSERT_TRUE(media.SwitchResources(&pump, qcGUIMediaManager::kFrontEnd));
    EXPECT_EQ(media.frame_hooks, nullptr);
    // One pump a texture row and a preview slot, one frame a progress report.
    EXPECT_GE(pump.pumps, kGuiTextureCount + kPreviewSlots + pump.begun);
    EXPECT_GE(pump.begun, 1u);
    // A frame begun must also be ended, or the load would leave the application in the middle of
    // one.
    EXPECT_EQ(pump.ended, pump.begun);
    // The mode in force: the hooks are cleared and nothing is pumped.
    const u32 pumped = pump.pumps;
    ASSERT_TRUE(media.SwitchResources(&pump, qcGUIMediaManager::kFrontEnd));
    EXPECT_EQ(pump.pumps, pumped);
    EXPECT_EQ(media.frame_hooks, nullptr);
    ASSERT_TRUE(media.SwitchResources(&pump, qcGUIMediaManager::kRace));
    // Going to race mode only releases things, so the number of pumps stays where the front end
    // left it even though hooks were passed in.
    EXPECT_EQ(pump.pumps, pumped);
}

TEST(MediaManager, ABladeRenderedTwiceInAFrameIsDrawnTwiceWhereItWasPut)
{
    ScopedContentVolume content(GeneratedContentFolder());
    tcCaptureScope scope;
    qcGUIMediaManager media;
    tcPreviewList* list = new (std::nothrow) tcPreviewList;
    ASSERT_NE(list, nullptr);
    // Installed before the switch, so that the scenes are loaded and later rendered with the
    // recording list in place.
    media.render_list = list;
    ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd));
    ASSERT_NE(media.previews[2], nullptr);
    std::vector<FcVector> drawnAt;
    for (float x : {-4.0f, 4.0f}) {
        media.SetPreviewModelTransform(2, FcVector{x, 0.0f, 30.0f}, FcMatrix3x3());
        media.RenderPreview(2, 0.016f);
        // One submission after each render, the second included: what the first render submitted
        // doesn't pile up in the list.
        ASSERT_EQ(list->submissions.size(), 1u);
        // The position is copied out at once, because the next pass moves the same blade and
        // renders into the same list.
        drawnAt.push_back(list->submissions[0].context->GetTransform()->translation);
    }
    ASSERT_EQ(drawnAt.size(), 2u);
    // Only the difference is compared, 4 minus -4, so any fixed offset of the blade within its
    // scene cancels out. A second render that reused the first placement would give 0.
    EXPECT_NEAR(drawnAt[1].x - drawnAt[0].x, 8.0f, 1e-4f);
    // The camera stays 30 units before the blade's node.
    EXPECT_FLOAT_EQ(list->camera.position.z, -30.0f);
    // Releases the textures and scenes while the content volume is still mounted.
    ASSERT_TRUE(media.SwitchResources(nullptr, qcGUIMediaManager::kRace));
}

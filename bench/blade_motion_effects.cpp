// The cost of one frame of the effects that show a blade's speed and
// contact, for eight blades over water: each blade's node moves its smoke
// ribbon and speed streaks, its spray follows it over the water, and its
// force-field flash is triggered every twelfth frame; one view's visor
// drops run behind them. The ribbons build their vertices into custom
// renderables of the recording graphics backend.
#include "bench/support/BenchDevice.h"
#include "blades/qcBladeProxy.h"
#include "core/files/FcHostFolderMount.h"
#include "core/random/FcRandomGenerator.h"
#include "core/text/CrcOfName.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "services/device/TcDeviceHolder.h"
#include "track/effects/qcForceField.h"
#include "track/effects/qcSpeedTrailItem.h"
#include "track/effects/qcTrailItem.h"
#include "track/effects/qcVisorEffects.h"
#include "track/effects/qcWaterTrail.h"
#include "track/qcClientTrack.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr u32 kBlades = 8;
// The loop's movement of 5 units a frame is tied to this step: 300 units a second * 1/60.
constexpr float kStep = 1.0f / 60.0f;

// One blade's objects. The proxy, spray and flash are destroyed through these pointers after the
// loop; the node is not, as it hangs under the scene's root.
struct sBlade {
    qcBladeProxy* proxy = nullptr;
    FcVelocityNode* node = nullptr;
    qcWaterTrail* spray = nullptr;
    qcForceField* flash = nullptr;
};

void EffectsOfEightBlades(benchmark::State& state)
{
    BenchDevice opened("recording");
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
        return;
    }
    // Set before any effect is made and cleared at the end, while the opened device still exists.
    SetApplicationGraphicsDevice(device);
    FcHostFolderMount content;
    FcString error;
    content.Mount(std::string(QV_BINARY_DIR) + "/content", error);
    FcRandomGenerator::Shared().Reset(1);

    qcClientTrack* track = qcClientTrack::Create();
    FcSceneNode* root = FcSceneNode::Create();
    track->p_scene = root;
    tDriverTable table(17);
    table.Set(CrcOfName("damage"), 0.3f);
    table.Set(CrcOfName("skid"), 0.5f);
    table.Set(CrcOfName("slipstream"), 0.5f);
    FcChannelsItem* channels = FcChannelsItem::Create();
    // The channels item keeps the address of a local table, so the table has to outlive the scene;
    // it does, as the track is destroyed before the function returns.
    channels->p_driver_table = &table;
    FiSceneNode::AddItem(root, channels);
    track->proxies.SetCapacity(kBlades);

    sBlade blades[kBlades];
    for (u32 i = 0; i < kBlades; ++i) {
        sBlade& b = blades[i];
        b.proxy = qcBladeProxy::Create();
        // This avatar is separate from the node below: the loop moves only the node, which carries
        // the ribbon and the streaks.
        b.proxy->p_avatar = FcVelocityNode::Create();
        b.proxy->p_track = track;
        b.proxy->surface_type = 1;
        // Equal to the current surface, so the proxy shows no change from one surface to another.
        b.proxy->previous_surface_type = 1;
        b.proxy->display_state.slipstream = 1.0f;
        b.proxy->display_state.velocity = FcVector{0.0f, 0.0f, 300.0f};
        track->proxies.items[track->proxies.count++] = b.proxy;
        b.node = FcVelocityNode::Create();
        FiSceneNode::AddChild(root, b.node);
        FiSceneNode::AddItem(b.node, qcTrailItem::Create());
        qcSpeedTrailItem* streaks = qcSpeedTrailItem::Create();
        streaks->settings_file = "graphics/sfx/speed_trail_emitter.fab";
        streaks->appearance_type = FiParticleEmitterItem::kStreak;
        streaks->appearance_file = "particles/appearance/streak.fab";
        // Called by hand because the item is built in code and not loaded from a file; its file
        // names and type have to be set first.
        streaks->PostLoad();
        FiSceneNode::AddItem(b.node, streaks);
        b.spray = qcWaterTrail::Create();
        b.spray->proxy = b.proxy;
        b.flash = qcForceField::Create();
    }
    qcVisorEffects* visor = qcVisorEffects::Create();
    visor->track = track;
    // One visor only, tied to blade 0. Its camera is set once here and stays still while the
    // blades move.
    visor->blade = blades[0].proxy;
    visor->active = true;
    FsCameraFrame camera;
    FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, FcVector{0, 20, -40}, FcVector{0, 0, 100}, 1.2f);
    visor->SetCamera(camera);
    fcRenderListXbox* list = fcRenderListXbox::Create();
    list->Init(16, 512);

    u32 frame = 0;
    for (auto _ : state) {
        ++frame;
        for (u32 i = 0; i < kBlades; ++i) {
            sBlade& b = blades[i];
            // Blades stand 6 apart in x and 20 apart in z: at frame 1, blade 3 is at (18, 1.5,
            // 65). The remainder sends them all back to their start every 4000 frames, so z stays
            // below 20136 however long the run.
            const FcVector at{6.0f * static_cast<float>(i), 1.5f, 5.0f * static_cast<float>(frame % 4000) + 20.0f * i};
            b.node->transform.translation = at;
            // Matches the movement above, so effects that go by velocity and those that go by
            // position agree, except at the jump back.
            b.node->SetVelocity(FcVector{0.0f, 0.0f, 300.0f});
            b.proxy->display_state.position = at;
            // The spray gets the point at height 0 under the blade, which itself is at 1.5.
            b.spray->UpdateSpray(FcVector{at.x, 0.0f, at.z}, kStep, true);
            // Adding i staggers the flashes: blade 0 fires at frames 12 and 24, blade 1 at 11 and
            // 23, blade 7 at 5 and 17. No frame has more than one trigger, and four in every
            // twelve have none.
            if ((frame + i) % 12 == 0) {
                b.flash->Trigger(at, FcVector{1.0f, 0.0f, 0.0f}, root);
            }
            b.flash->Update(kStep);
        }
        // Comes after all the nodes have moved, so the ribbons and streaks see this frame's places
        // before Submit puts them in the list.
        root->Update(FsSceneUpdateContext{nullptr, kStep});
        visor->Update(kStep);
        list->BeginFrame();
        list->SetCamera(camera);
        root->Submit(list);
        benchmark::DoNotOptimize(visor->drops.live_count);
    }
    state.counters["blades"] = kBlades;

    list->Destroy();
    visor->Destroy();
    for (sBlade& b : blades) {
        b.spray->Destroy();
        b.flash->Destroy();
    }
    // The proxies are destroyed one by one below, so the track's array is emptied first and the
    // track is left with no pointers to them when it goes. The visor and sprays, which point to
    // proxies, are already gone.
    track->proxies.count = 0;
    for (sBlade& b : blades) {
        b.proxy->Destroy();
    }
    track->Destroy();
    SetApplicationGraphicsDevice(nullptr);
}
BENCHMARK(EffectsOfEightBlades)->Unit(benchmark::kMicrosecond);

} // namespace

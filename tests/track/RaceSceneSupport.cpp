/*
 * Builds a small race on the oval for picture tests: a server track for the grid places, a client
 * track with its render list, and one blade proxy per place. Step then moves the blades by simple
 * arithmetic and feeds the states to the proxies, and ChaseCamera frames the first blade. Device,
 * frame clock and random generator are process-wide, so the constructor sets them to fixed values,
 * and the destructor restores the device and the clock.
 */
#include "tests/track/RaceSceneSupport.h"

#include "blades/BladeProxyFiles.h"
#include "blades/qcCharacter.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/random/FcRandom.h"
#include "core/time/FcFrameClock.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "track/ClientTrackFiles.h"
#include "track/engine/qcEngineConeItem.h"
#include "track/engine/qcEngineConeModelItem.h"
#include "track/qcClientTrack.h"
#include "track/qcSkyNode.h"

// Any failed load leaves its reason in m_error and returns early, so callers must check for an
// error before using the scene. The destructor copes with a half-built one through its null
// checks.
tRaceScene::tRaceScene(u32 blades, FiGraphicsDevice* device) : m_previousDevice(GetApplicationGraphicsDevice())
{
    SetApplicationGraphicsDevice(device);
    // The hover's phase follows the application clock, which the device's
    // frames move on, and the pilots' breathing, sway and blinks the game
    // clock: both held at set values while the scene lives.
    m_clock = FcFrameClock::Global();
    FcFrameClock::Global().application_total = 100000;
    FcFrameClock::Global().game_total = 100000;
    // No radio line left playing by an earlier race moves a pilot's mouth.
    qcCharacter::SetRadioChatter(qcCharacter::kNoChatter, nullptr);
    GetBladeSimTemplates().LoadBladeSimTemplates();
    qcEngineConeItem::AcquireShader();
    if (!qcEngineConeModelItem::LoadSharedScenes()) {
        m_error = "no engine scene list";
        return;
    }
    sTrackParts parts;
    FcString error;
    if (!LoadTrack("oval", qcServerTrack::GetStaticClass(), qcClientTrack::GetStaticClass(), parts, error)) {
        m_error = error.GetChars();
        return;
    }
    server = parts.server_track;
    // The client track is loaded separately from the server track, and the destructor matches the
    // two loads with one ReleaseCommonTrack each.
    track = LoadClientTrack("oval", error);
    if (track == nullptr || server == nullptr) {
        m_error = error.GetChars();
        return;
    }
    track->SetName("oval");
    track->LoadTweaks();
    if (!track->LoadScenery()) {
        m_error = "no oval render list";
        return;
    }
    list = CastObject<fcRenderListXbox>(track->p_render_list);
    track->RebuildStaticRenderList();

    // Asking for more blades than the grid has places gives fewer proxies, not an error. Types
    // repeat once the catalogue runs out.
    for (u32 i = 0; i < blades && i < server->grid_places.count; ++i) {
        const u32 type = i % qcBladeCatalogue::kBladeCount;
        qcBladeProxy* proxy = LoadBladeProxyFile(qcBladeCatalogue::GetProxyFileName(type), error);
        if (proxy == nullptr) {
            m_error = error.GetChars();
            return;
        }
        proxy->prediction = false;
        proxy->blade_type = static_cast<s32>(type);
        proxy->player_index = static_cast<u8>(i);
        // The proxy file brings the blade's hull.
        track->AddProxy(proxy);
        // proxies and states run in parallel: Step uses one index for both, so they must grow
        // together.
        proxies.push_back(proxy);
        qsBladeState state;
        // Starts one unit above the grid place.
        state.position = server->grid_places[i].position + FcVector{0.0f, 1.0f, 0.0f};
        state.orientation = server->grid_places[i].orientation;
        states.push_back(state);
        // The cursor is placed at the blade's own position before the first state arrives.
        FindNearestAISegment(state.position, proxy->cursor);
        proxy->ReceiveState(state, 0.0f);
    }
    // Loading draws from the generator only the first time some of it is
    // read: seeded after it, so that every run draws the same. The global
    // handle re-seeds the generator when it is first made, so it is made
    // before the seed.
    FcRandom::Global();
    FcRandomGenerator::Shared().Reset(11);
    qcEngineConeItem::ResetRandomRing();
}

tRaceScene::~tRaceScene()
{
    if (track != nullptr) {
        // Detached first so that the track is destroyed without it; the list is destroyed on its
        // own just below.
        track->p_render_list = nullptr;
        track->Destroy();
    }
    if (list != nullptr) {
        list->Destroy();
    }
    if (server != nullptr) {
        server->Destroy();
        ReleaseCommonTrack();
    }
    if (track != nullptr) {
        ReleaseCommonTrack();
    }
    qcEngineConeModelItem::ReleaseSharedScenes();
    qcEngineConeItem::ReleaseShader();
    SetApplicationGraphicsDevice(m_previousDevice);
    FcFrameClock::Global() = m_clock;
}

// Moves each blade straight ahead along its own +Z, since the orientation never changes. At speed
// 60 and dt 1/30 that is 2 units a step.
void tRaceScene::Step(float dt, float speed, float throttle, float rpm)
{
    clock += dt;
    for (size_t i = 0; i < proxies.size(); ++i) {
        qsBladeState& s = states[i];
        FcVector forward;
        FcQuaternion::RotateVector(forward, FcVector{0.0f, 0.0f, 1.0f}, s.orientation);
        s.velocity = forward * speed;
        s.position = s.position + s.velocity * dt;
        s.throttle = throttle;
        s.rpm = rpm;
        proxies[i]->ReceiveState(s, clock);
    }
    // Worked out from the running total, so cut-off fractions don't pile up: 40 steps of 1/30 s
    // give 1333 ms, where adding 33 each time would give 1320.
    FcFrameClock::Global().application_total = 100000 + static_cast<u32>(clock * 1000.0f);
    FcFrameClock::Global().game_total = FcFrameClock::Global().application_total;
    // Comes after the new states and clock values are in, so the track updates with this step's
    // data.
    track->Update(dt);
}

FsCameraFrame tRaceScene::ChaseCamera() const
{
    FsCameraFrame camera;
    if (proxies.empty()) {
        return camera;
    }
    // Follows the state the proxy displays, not the one Step sent, so the view fits what is drawn.
    const qsBladeState& s = proxies[0]->display_state;
    FcVector forward;
    FcQuaternion::RotateVector(forward, FcVector{0.0f, 0.0f, 1.0f}, s.orientation);
    // Forward turned a quarter in the ground plane. For forward (0, 0, 1) side is (1, 0, 0), and
    // the two points passed below lie at (-6, 3.5, 7) and (0, 0, -5) from the blade.
    FcVector side{forward.z, 0.0f, -forward.x};
    FsCameraFrame::LookAt(camera, {0.0f, 1.0f, 0.0f}, s.position + forward * 7.0f - side * 6.0f + FcVector{0, 3.5f, 0},
                          s.position - forward * 5.0f, 1.2f);
    return camera;
}

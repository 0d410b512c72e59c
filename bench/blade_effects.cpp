// The cost of one frame of blade effects: eight blade proxies each with a
// wall contact (sparks, flakes, impact cue lookup), one explosion cloud and
// its four debris pieces bouncing on a floor of collision triangles. The
// second run adds the generated effect scenes (the blades', the cloud's and
// the pieces') and steps their particles with the track's scene.
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "core/files/FcHostFolderMount.h"
#include "core/random/FcRandomGenerator.h"
#include "scene/nodes/FcSceneNode.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/qcClientTrack.h"

#include <benchmark/benchmark.h>

namespace {

// One segment whose floor (y = 0, 100 units square) is two triangles.
qcCommonTrack* MakeFloor()
{
    qcCommonTrack* track = qcCommonTrack::Create();
    qcTrackSegment* segment = qcTrackSegment::Create();
    qcAISegment* section = qcAISegment::Create();
    // The arrays here are filled through items and count directly, so each SetCapacity has to come
    // before the writes and cover all of them.
    section->planes.SetCapacity(qcAISegment::kPlaneCount);
    section->planes.count = qcAISegment::kPlaneCount;
    section->planes[2].n = {0.0f, 1.0f, 0.0f};
    segment->ai_segments.SetCapacity(1);
    segment->ai_segments.items[segment->ai_segments.count++] = section;
    // Segment and section each link to themselves both ways, a ring of one, so a step along the
    // links in either direction never meets null.
    segment->p_next = segment->p_prev = segment;
    section->p_next = section->p_prev = section;
    segment->bounding_sphere.radius = 1000.0f;
    // Kept in step with the radius by hand: 1000 * 1000.
    segment->bounding_sphere.radius_squared = 1000000.0f;
    track->segments.SetCapacity(1);
    track->segments.items[track->segments.count++] = segment;
    const s16 corners[4][3] = {{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}};
    track->collision_vertices.SetCapacity(4);
    for (const auto& c : corners) {
        qsCollisionVertex v;
        v.position = {c[0], c[1], c[2]};
        track->collision_vertices.items[track->collision_vertices.count++] = v;
    }
    // The triangles share the diagonal from corner 0 to corner 2 and are wound to face up: for 0,
    // 2, 1 the edges (200, 0, 200) and (200, 0, 0) have a cross product along +y, which agrees
    // with the plane normal set below.
    const u16 floor[2][3] = {{0, 2, 1}, {0, 3, 2}};
    segment->collision_tris.SetCapacity(2);
    for (const auto& f : floor) {
        qsCollisionTriangle t;
        t.plane.n = {0.0f, 1.0f, 0.0f};
        t.indices[0] = f[0];
        t.indices[1] = f[1];
        t.indices[2] = f[2];
        segment->collision_tris.items[segment->collision_tris.count++] = t;
    }
    qcCommonTrack::SetCurrent(track);
    return track;
}

// Everything is made before the loop, so the timing holds frames only. A failed mount returns
// before anything is created and leaves nothing to destroy.
void RunBladeEffects(benchmark::State& state, bool withScenes)
{
    FcHostFolderMount content;
    if (withScenes) {
        FcString error;
        if (!content.Mount(std::string(QV_BINARY_DIR) + "/content", error)) {
            state.SkipWithError(error.GetChars());
            return;
        }
    }
    // Each call starts from the same seed, so that repeated runs draw from the same random
    // sequence.
    FcRandomGenerator::Shared().Reset(5);
    qcCommonTrack* common = MakeFloor();
    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    qcExplosionCloud::CreatePool();
    qcDebrisProxy::CreatePool(track);
    for (u32 i = 0; i < qcDebrisProxy::kPoolSize; ++i) {
        // Without content a piece has no scene: an empty one stands in.
        if (qcDebrisProxy::GetPoolEntry(i)->p_avatar == nullptr) {
            qcDebrisProxy::GetPoolEntry(i)->p_avatar = FcSceneNode::Create();
        }
        // The pieces need a segment to find the floor's triangles, and there is only this one.
        qcDebrisProxy::GetPoolEntry(i)->segment = common->GetFirstSegment();
    }
    qcBladeProxy* blades[8];
    for (u32 i = 0; i < 8; ++i) {
        blades[i] = qcBladeProxy::Create();
        blades[i]->prediction = false;
        blades[i]->p_track = track;
        blades[i]->display_state.position = {static_cast<float>(i) * 4.0f, 2.0f, 0.0f};
        blades[i]->display_state.velocity = {0.0f, 0.0f, 150.0f};
        if (withScenes) {
            blades[i]->p_avatar = FcSceneNode::Create();
            FiSceneNode::AddChild(track->p_scene, blades[i]->p_avatar);
            blades[i]->LoadEffectsScene();
        }
    }
    const float dt = 1.0f / 60.0f;
    // The step and its inverse, handed to the blades as a pair: a change to one needs the same
    // change to the other.
    const float frame[2] = {dt, 60.0f};
    u32 tick = 0;
    for (auto _ : state) {
        // Blade 0 explodes every two seconds and is back a frame later.
        blades[0]->display_state.flags.bits = (tick % 120) == 0 ? 8u : 0u;
        for (qcBladeProxy* blade : blades) {
            qsBladeCollisionState contact;
            // The side changes every tick while the normal stays +x. The contact velocity of -40
            // along x runs against that normal, into the wall.
            contact.delta = {(tick & 1) != 0 ? 1.0f : -1.0f, 0.0f, 0.0f};
            contact.normal = {1.0f, 0.0f, 0.0f};
            contact.velocity = {-40.0f, 0.0f, 150.0f};
            // Written anew each frame, so a blade enters its update with exactly one contact,
            // whatever the last update did to the list.
            blade->display_state.collisions.count = 1;
            blade->display_state.collisions.collisions[0] = contact;
            blade->Update(frame);
        }
        // Clouds and pieces are stepped after the blades, so what a blade sets off in this frame
        // also gets its first step in it.
        for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
            qcExplosionCloud::GetPoolEntry(i)->Update(dt);
        }
        qcDebrisProxy::UpdateAll(dt);
        if (withScenes) {
            track->p_scene->Update({nullptr, dt});
        }
        ++tick;
    }
    // Users go before what they point to: the blades hold the track, and the pieces hold a segment
    // of the common track, which is destroyed last.
    for (qcBladeProxy* blade : blades) {
        blade->Destroy();
    }
    qcDebrisProxy::DestroyPool();
    qcExplosionCloud::DestroyPool();
    track->Destroy();
    common->Destroy();
}
void BladeEffectsFrame(benchmark::State& state)
{
    RunBladeEffects(state, false);
}
// Needs the content folder under the binary directory; without it the run reports the mount's
// error and no time.
void BladeEffectsFrameWithScenes(benchmark::State& state)
{
    RunBladeEffects(state, true);
}
BENCHMARK(BladeEffectsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BladeEffectsFrameWithScenes)->Unit(benchmark::kMicrosecond);

} // namespace

// The client track's per-frame update: blade order, ground probes, the
// proxies, triggers, crowd sound and the playback clock.
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "core/text/CrcOfName.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/sound/FiFixedSound.h"
#include "sim/ai/qcAISegment.h"
#include "sim/geometry/FsTriangle.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "sim/track/qsTrackContact.h"
#include "track/qcClientTrack.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr float kEliminatedLead = 10000.0f;
// The cosine of about 15 degrees.
constexpr float kFlatEnough = 0.966f;
constexpr float kCrowdSoundRange = 400.0f;

u32 SegmentIndexOf(const qcBladeProxy* blade)
{
    // Blades without a segment come after every segment.
    return blade->segment != nullptr ? blade->segment->index : 0xFFFFFFFFu;
}

} // namespace

// Order matters: the probes run before the blades update, since each blade is given its ground
// values first, and the driver table is filled before the scene update that comes last. A dt of 0
// still probes, updates the blades and refreshes the scene, but leaves track_time, published
// triggers, crowd and clouds standing.
void qcClientTrack::Update(const float& dt)
{
    if (!SharedResourcesLoaded()) {
        LoadSharedResources();
    }
    // Rebuilt from nothing each frame by the OR below; without this a trigger once entered would
    // stay set.
    trigger_flags = 0;
    playback_accumulator += dt;
    qcDebrisProxy::UpdateAll(dt);

    qcBladeProxy* blades[kMaxBlades];
    u32 n = 0;
    for (u32 i = 0; i < proxies.count && n < kMaxBlades; ++i) {
        if (qcBladeProxy* blade = CastObject<qcBladeProxy>(proxies.items[i])) {
            blades[n++] = blade;
        }
    }
    SortBladeProxies(blades, n);
    // Re-sorts the same array by segment, so the loop below walks the shadow records; the race
    // order lives on in the links SortBladeProxies has just set.
    CastBladeShadows(blades, n);

    const sProxySessionView& session = ProxySessionView();
    const float frame[2] = {dt, dt > 0.0f ? 1.0f / dt : FLT_MAX};
    for (u32 i = 0; i < n; ++i) {
        const qsBladeShadow& record = shadows[i];
        qcBladeProxy* blade = record.proxy;
        // Saved before the new type goes in, so that blade->Update has both types to compare.
        blade->previous_surface_type = blade->surface_type;
        blade->surface_type = record.surface_type;
        blade->height = record.height;
        blade->ground_colour = record.ground_colour;
        blade->contact_normal = record.contact_normal;
        blade->contact_point = record.contact_point;

        blade->Update(frame);

        // Only a played recording decides elimination here; in a live race
        // the proxy's own flag (set by its explosion) stands.
        if (session.playing_recording && blade->player_index < 8) {
            const float eliminatedAt = session.elimination_times[blade->player_index];
            if (eliminatedAt >= 0.0f) {
                // A negative time leaves the flag alone. With 42.5 the flag is set at playback
                // time 50 and cleared again when playback runs back to 40.
                blade->eliminated = playback_time >= eliminatedAt;
            }
        }

        if (blade->player_index < 8 && session.human_player[blade->player_index] && blade->segment != nullptr) {
            if (const qcAISegment* section = blade->segment->GetFirstAISegment()) {
                trigger_flags |= section->flags;
            }
        }
    }

    if (dt > 0.0f) {
        track_time += dt;
        PublishTriggers();
        UpdateCrowdSound(dt);
        for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
            if (qcExplosionCloud* cloud = qcExplosionCloud::GetPoolEntry(i)) {
                cloud->Update(dt);
            }
        }
        // The visor effects update here once they exist.
        for (u32 i = 0; i < proxies.count; ++i) {
            qcBladeProxy* blade = CastObject<qcBladeProxy>(proxies.items[i]);
            if (blade != nullptr && blade->p_character != nullptr && blade->p_character->p_parent == nullptr &&
                blade->p_avatar != nullptr) {
                FiSceneNode::AddChild(blade->p_avatar, blade->p_character);
            }
        }
        for (u32 i = 0; i < proxies.count; ++i) {
            if (proxies.items[i] != nullptr) {
                proxies.items[i]->UpdateHover();
            }
        }
        driver_table.Set(CrcOfName("time"), track_time);
        if (p_scene != nullptr) {
            p_scene->Update(FsSceneUpdateContext{nullptr, dt});
        }
    } else if (p_scene != nullptr) {
        p_scene->Update(FsSceneUpdateContext{nullptr, 0.0f});
    }
}

void qcClientTrack::SortBladeProxies(qcBladeProxy** blades, u32 n)
{
    // Sorts the largest key first: an eliminated blade at 300 counts as 10300 and comes ahead of a
    // live one at 2500, and a blade without a section goes last.
    const auto key = [](qcBladeProxy* blade) {
        const qsAISegmentCursor* position = blade->GetTrackPosition();
        if (position->p_segment == nullptr) {
            return -FLT_MAX;
        }
        return position->lap_distance + (blade->eliminated ? kEliminatedLead : 0.0f);
    };
    for (u32 i = 0; i < n; ++i) {
        for (u32 j = i + 1; j < n; ++j) {
            if (key(blades[j]) > key(blades[i])) {
                std::swap(blades[i], blades[j]);
            }
        }
    }
    // Every blade is linked, so no link is left to a proxy that has gone.
    for (u32 i = 0; i < n; ++i) {
        // A closed ring: with three blades 0 leads to 1, 1 to 2 and 2 back to 0, and a lone blade
        // links to itself.
        blades[i]->next_in_order = blades[(i + 1) % n];
    }
}

void qcClientTrack::CastBladeShadows(qcBladeProxy** blades, u32 n)
{
    // Brings blades of one segment together so that its triangles are expanded once for all of
    // them. The sort is stable, so they keep the race order among themselves.
    std::stable_sort(blades, blades + n, [](const qcBladeProxy* a, const qcBladeProxy* b) {
        return SegmentIndexOf(a) < SegmentIndexOf(b);
    });
    for (u32 i = 0; i < n; ++i) {
        qsBladeShadow& record = shadows[i];
        if (record.proxy != blades[i]) {
            // The record served another blade last frame: start from this
            // blade's own ground values, which a miss then keeps.
            record.proxy = blades[i];
            record.contact_point = blades[i]->contact_point;
            record.contact_normal = blades[i]->contact_normal;
            record.surface_type = blades[i]->surface_type;
            record.ground_colour = blades[i]->ground_colour;
            record.height = blades[i]->height;
        }
        record.ray_origin = *blades[i]->GetPosition();
        record.ray_direction = {0.0f, -1.0f, 0.0f};
        record.ray_length = 100.0f;
    }

    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    // The records already have their proxies and last ground values, which is what Update reads
    // from them when no track is current.
    if (common == nullptr) {
        return;
    }
    FsTriangle triangles[kMaxProbeTriangles];
    u32 runStart = 0;
    while (runStart < n) {
        qcTrackSegment* segment = blades[runStart]->segment;
        // A run is a stretch of blades on one segment: segments 3, 3, 7 give a run of blades 0 and
        // 1, then one of blade 2. Blades without a segment form the last run and keep their old
        // values.
        u32 runEnd = runStart + 1;
        while (runEnd < n && blades[runEnd]->segment == segment) {
            ++runEnd;
        }
        if (segment == nullptr) {
            runStart = runEnd;
            continue;
        }
        const u32 count = std::min(segment->collision_tris.count, kMaxProbeTriangles);
        for (u32 t = 0; t < count; ++t) {
            common->ExpandTriangle(*segment, t, triangles[t]);
        }
        FcVector up{0.0f, 1.0f, 0.0f};
        const qcAISegment* section = segment->GetFirstAISegment();
        if (section != nullptr && section->planes.count > 2) {
            up = section->planes[2].n;
        }

        for (u32 r = runStart; r < runEnd; ++r) {
            qsBladeShadow& record = shadows[r];
            float best = FLT_MAX;
            // count stands for no hit, which also covers a segment with no triangles.
            u32 hit = count;
            // Every triangle takes part, from the first.
            for (u32 t = 0; t < count; ++t) {
                const FcPlane& plane = triangles[t].plane;
                const float denominator = plane.n.Dot(record.ray_direction);
                // The ray points straight down, so this keeps faces turned upward; it also keeps
                // the division below away from zero.
                if (!(denominator < -0.000001f)) {
                    continue;
                }
                // A fraction of the ray: from 5 above a level plane through the origin this is -5
                // / (-1 * 100) = 0.05, and 0.05 * 100 gives back the height 5.
                const float along = (-plane.d - plane.n.Dot(record.ray_origin)) / (denominator * record.ray_length);
                if (!(along >= -0.000001f && along <= 1.000001f && along < best)) {
                    continue;
                }
                const FcVector point = record.ray_origin + record.ray_direction * (along * record.ray_length);
                if (PointInTriangle(triangles[t], point)) {
                    best = along;
                    hit = t;
                    // A hit within about 15 degrees of up is taken as the floor at once; a steeper
                    // one is kept while the search goes on for a nearer one.
                    if (plane.n.Dot(up) > kFlatEnough) {
                        break;
                    }
                }
            }
            if (hit == count) {
                continue;
            }
            record.segment = segment;
            record.hit_fraction = best;
            record.surface_type = segment->collision_tris[hit].surface_type;
            record.contact_normal = triangles[hit].plane.n;
            record.contact_point = record.ray_origin + record.ray_direction * (record.ray_length * best);
            record.height = record.ray_length * best;
            qsTrackContact contact;
            contact.segment = segment;
            contact.point = record.contact_point;
            contact.normal = record.contact_normal;
            contact.t = best;
            // The colour is written into the record, from where Update passes it to the blade and
            // Render to the blade's light.
            common->GetContactColour(contact, hit, record.ground_colour);
        }
        runStart = runEnd;
    }
}

void qcClientTrack::PublishTriggers()
{
    static const char* const kNames[5] = {"trigger0", "trigger1", "trigger2", "trigger3", "trigger4"};
    for (u32 k = 0; k < 5; ++k) {
        // trigger0 is bit 3 and trigger4 bit 7: flags of 0x28 set trigger0 and trigger2 to 1. The
        // rest are written as 0, so a trigger left behind drops back.
        driver_table.Set(CrcOfName(kNames[k]), (trigger_flags & (1u << (3 + k))) != 0 ? 1.0f : 0.0f);
    }
}

void qcClientTrack::UpdateCrowdSound(float dt)
{
    if (crowd_manager == nullptr) {
        return;
    }
    crowd_manager->Update(dt);
    // With no local proxy this stays so large that the range test below fails and a playing crowd
    // sound is stopped.
    float nearest = FLT_MAX;
    const sProxySessionView& session = ProxySessionView();
    for (qcBladeProxy* local : session.local_proxies) {
        if (local != nullptr) {
            nearest = std::min(nearest, crowd_manager->GetNearestDistanceSquared(*local->GetPosition()));
        }
    }
    const bool near = std::sqrt(nearest) < kCrowdSoundRange && crowd_manager->enabled &&
                      (crowd_manager->features & qcCrowdManager::kFeatureCrowdModels) != 0;
    if (crowd_sound == nullptr) {
        return;
    }
    if (near) {
        if (!crowd_sound->IsPlaying()) {
            crowd_sound->Play();
        }
    } else if (crowd_sound->IsPlaying()) {
        crowd_sound->Stop();
    }
}

bool qcClientTrack::AdvancePlaybackClock(qcBladeProxy* proxy)
{
    sProxySessionView& session = ProxySessionView();
    // A clock never used before (-1) is put at the recording's start
    // without that counting as a clamp.
    const bool firstUse = playback_time == -1.0f;
    bool clamped = false;
    float interval = 0.0f;
    float a = 0.0f;
    bool advanced = false;
    // A bound on the catch-up: a reader that keeps answering frames whose
    // times do not move cannot hold the frame forever.
    for (u32 pass = 0; pass < 10000; ++pass) {
        advanced = false;
        const float t2 = proxy->snapshots.count >= 2 ? proxy->snapshots.FromNewest(1).time : 0.0f;
        const float t3 = proxy->snapshots.count >= 3 ? proxy->snapshots.FromNewest(2).time : 0.0f;
        a = playback_accumulator;
        if (t3 > t2) {
            interval = t3 - t2;
            playback_time = t3 - playback_accumulator;
        } else {
            interval = t2 - t3;
            playback_time = t3 + playback_accumulator;
        }
        const bool playing = session.playing_recording || session.time_trial;
        // Outside playback both ends are 0, which holds the clock at 0.
        const float earliest = playing ? session.playback_earliest : 0.0f;
        const float latest = playing ? session.playback_latest : 0.0f;
        if (earliest > playback_time) {
            clamped = clamped || !firstUse;
            playback_time = earliest;
            // Parks the accumulator at a full interval, and a with it, so that no further frame is
            // read in this call.
            playback_accumulator = interval;
            a = interval;
        } else if (playback_time > latest) {
            clamped = true;
            playback_time = latest;
            playback_accumulator = interval;
            a = interval;
        } else if (a >= interval) {
            // Each frame read uses up one interval and the loop looks again: with frames 0.1 apart
            // and 0.25 accumulated, two are read and about 0.05 is left.
            if (session.read_recorded_frame != nullptr && session.read_recorded_frame(session.read_context)) {
                playback_accumulator -= interval;
                advanced = true;
            } else {
                // No frame to be had: this ends the loop and leaves the accumulator as it is, so
                // the next call tries again.
                a = interval;
            }
        }
        if (clamped && session.playing_recording) {
            session.end_of_playback = true;
        }
        if (!(a > interval || advanced)) {
            break;
        }
    }
    return clamped;
}

void qcClientTrack::ReversePlaybackClock()
{
    for (u32 i = 0; i < proxies.count; ++i) {
        if (qcBladeProxy* blade = CastObject<qcBladeProxy>(proxies.items[i])) {
            if (blade->snapshots.count < 3) {
                return;
            }
            const float interval =
                std::fabs(blade->snapshots.FromNewest(2).time - blade->snapshots.FromNewest(1).time);
            // Measures the same moment from the other end: 0.03 into an interval of 0.1 becomes
            // 0.07, so once the two snapshots stand in reversed order the clock does not jump.
            playback_accumulator = interval - playback_accumulator;
            // The accumulator is shared by the whole track, so the first blade found settles it;
            // flipping again for the next would undo it.
            return;
        }
    }
}

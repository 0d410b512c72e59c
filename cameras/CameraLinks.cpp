/*
 * Answers the camera code's questions about blades, tracks and settings through free functions.
 * The blade getters turn a null proxy into a neutral value, so callers can pass on whatever a cast
 * or lookup gave them. The roster joins three sources: the track's proxy list, the session view
 * and the race record stored in the track. Camera shake and the chosen cameras are file-level
 * state shared by every caller.
 */
#include "cameras/CameraLinks.h"

#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "blades/qiProxy.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/qsCameraRace.h"
#include "sim/state/qsBladeState.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/effects/qcSpeedTrailItem.h"
#include "track/effects/qcTrailItem.h"
#include "track/engine/qcEngineTrailItem.h"
#include "track/qcClientTrack.h"

#include <cmath>

FcVector GetProxyVelocity(qiProxy* proxy)
{
    // Null can come from two places, the proxy itself or its GetVelocity, and both end in the
    // default vector. Position and orientation work the same way.
    const FcVector* v = proxy != nullptr ? proxy->GetVelocity() : nullptr;
    return v != nullptr ? *v : FcVector{};
}

FcVector GetProxyPosition(qiProxy* proxy)
{
    const FcVector* p = proxy != nullptr ? proxy->GetPosition() : nullptr;
    return p != nullptr ? *p : FcVector{};
}

FcQuaternion GetProxyOrientation(qiProxy* proxy)
{
    const FcQuaternion* q = proxy != nullptr ? proxy->GetOrientation() : nullptr;
    return q != nullptr ? *q : FcQuaternion{};
}

const qsAISegmentCursor* GetProxyTrackPosition(qiProxy* proxy)
{
    return proxy != nullptr ? proxy->GetTrackPosition() : nullptr;
}

qiCameraProvider* GetProxyCameraProvider(qiProxy* proxy)
{
    return proxy;
}

qcBladeProxy* AsBladeProxy(qiProxy* proxy)
{
    return CastObject<qcBladeProxy>(proxy);
}

qiProxy* AsProxy(qcBladeProxy* blade)
{
    return blade;
}

float GetBladeGlance(const qcBladeProxy* blade)
{
    return blade != nullptr ? blade->glance : 0.0f;
}

float GetBladeDamage(const qcBladeProxy* blade)
{
    return blade != nullptr ? blade->display_state.damage : 0.0f;
}

float GetBladeRpm(const qcBladeProxy* blade)
{
    return blade != nullptr ? blade->display_state.rpm : 0.0f;
}

// Looks up the blade's own slot in the race record of its track. A blade without a track, or with
// an index past the slots, counts as not finished, and the index is tested before it is used on
// the array.
bool HasBladeFinished(const qcBladeProxy* blade)
{
    // The session pushes who has finished into the track it drives.
    if (blade == nullptr || blade->p_track == nullptr || blade->player_index >= qsCameraRace::kPlayerSlots) {
        return false;
    }
    return blade->p_track->camera_race.finished[blade->player_index];
}

FcVector GetBladeReferenceUp(const qcBladeProxy* blade)
{
    // The ground's normal under the blade, which the client track writes each
    // frame: the track's banking without the blade's own roll. The world's up
    // before the first probe has hit.
    const FcVector world_up{0.0f, 1.0f, 0.0f};
    if (blade == nullptr) {
        return world_up;
    }
    const FcVector& n = blade->contact_normal;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Written as a negated comparison so that a NaN length also falls back to the world's up. A
    // normal of (0, 2, 0) has length 2 and comes back as (0, 1, 0).
    if (!(length > 1e-6f)) {
        return world_up;
    }
    return {n.x / length, n.y / length, n.z / length};
}

// The caller provides room for capacity pointers. With five proxies and a capacity of 3, the first
// three are written and 3 is returned; entries past the count are left untouched.
u32 GetTrackProxies(qcClientTrack* track, qiProxy** out, u32 capacity)
{
    if (track == nullptr) {
        return 0;
    }
    u32 count = 0;
    for (u32 i = 0; i < track->proxies.count && count < capacity; ++i) {
        out[count++] = track->proxies[i];
    }
    return count;
}

qsCameraRoster qsCameraRoster::FromTrack(qcClientTrack* track)
{
    // The session's players by player index: the blade proxies the track
    // shows, with the control method the session gave their slots.
    qsCameraRoster roster;
    // Set before the early return, so a roster without a client still carries the lap length.
    roster.lap_length = GetLapLength();
    const qsCameraRace race = qsCameraRace::FromTrack(track);
    if (!race.has_client) {
        return roster;
    }
    roster.player_count = race.player_count < kMaxPlayers ? race.player_count : kMaxPlayers;
    const sProxySessionView& session = ProxySessionView();
    for (u32 i = 0; i < track->proxies.count; ++i) {
        qcBladeProxy* blade = AsBladeProxy(track->proxies[i]);
        if (blade == nullptr || blade->player_index >= kMaxPlayers) {
            continue;
        }
        // Entries sit at the player index, not in list order. Slots without a shown blade keep
        // their defaults, and a later blade with the same index overwrites an earlier one.
        Entry& entry = roster.players[blade->player_index];
        entry.exists = true;
        entry.blade = blade;
        // Control is 0 for a human and 2 otherwise. The index test comes first, so an index of 8
        // or more gives 2 without reading human_player.
        entry.control = blade->player_index < 8 && session.human_player[blade->player_index] ? 0u : 2u;
        entry.finished = HasBladeFinished(blade);
        entry.lap_distance = blade->cursor.lap_distance;
    }
    return roster;
}

namespace {
bool s_cameraShake = true;
u32 s_chosenCamera[4] = {};
}

u32 GetChosenCamera(u32 view)
{
    return s_chosenCamera[view < 4 ? view : 0];
}

// A view of 4 or more lands in record 0: after SetChosenCamera(7, 2), GetChosenCamera(0) returns
// 2.
void SetChosenCamera(u32 view, u32 shot)
{
    s_chosenCamera[view < 4 ? view : 0] = shot;
}

qsCameraRace qsCameraRace::FromTrack(const qcClientTrack* track)
{
    // Returned by value, so the caller holds a snapshot that later changes to the track do not
    // reach.
    return track != nullptr ? track->camera_race : qsCameraRace{};
}

bool IsCameraShakeOn()
{
    return s_cameraShake;
}

void SetCameraShakeOn(bool on)
{
    s_cameraShake = on;
}

bool IsBladeDestroyed(const qcBladeProxy* blade)
{
    return blade != nullptr && blade->exploded;
}

// In a replay the recorded explosion flags are dropped, so the director
// arms the proxy's pre-explosion timer ahead of a recorded destruction.
float GetDestroyedBladeTimer(const qcBladeProxy* blade)
{
    return blade != nullptr ? blade->pre_explosion_timer : -1.0f;
}

void SetDestroyedBladeTimer(qcBladeProxy* blade, float seconds)
{
    if (blade != nullptr) {
        blade->pre_explosion_timer = seconds;
    }
}

namespace {
// The smoke and speed trails of node's subtree, depth first.
void SetTrailItemsEnabled(FiSceneNode* node, bool enabled)
{
    // Items that are neither kind of trail are left alone. The node itself must not be null;
    // SetBladeTrailsEnabled checks that before the first call.
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (auto* smoke = CastObject<qcTrailItem>(item)) {
            smoke->SetHidden(!enabled);
        } else if (auto* streaks = CastObject<qcSpeedTrailItem>(item)) {
            streaks->SetHidden(!enabled);
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        SetTrailItemsEnabled(child, enabled);
    }
}
} // namespace

void SetBladeTrailsEnabled(qcBladeProxy* blade, bool enabled)
{
    if (blade != nullptr && blade->p_avatar != nullptr) {
        SetTrailItemsEnabled(blade->p_avatar, enabled);
        // Engine trails are not among the classes handled by the walk above, so they need this
        // second call on the same subtree.
        qcEngineTrailItem::SetEnabledUnder(blade->p_avatar, enabled);
    }
}

void ResetBladeEventTimers(qcBladeProxy* blade)
{
    if (blade != nullptr) {
        // The two timers are cleared to -1, the value GetDestroyedBladeTimer also gives for a null
        // blade, while the fade pulse goes to 0.
        blade->pre_explosion_timer = -1.0f;
        blade->explosion_timer = -1.0f;
        blade->fade_pulse = 0.0f;
    }
}

qsShotState* GetBladeShotState(qcBladeProxy* blade)
{
    return blade != nullptr ? blade->shot_state : nullptr;
}

u32 GetBladePlayerIndex(const qcBladeProxy* blade)
{
    // The largest u32 stands for no blade, so a range check on a player index rejects it.
    return blade != nullptr ? blade->player_index : 0xFFFFFFFFu;
}

#include "cameras/qcCameraDirector.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qiCameraItem.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "services/sound/FiListener.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"

namespace {

// The track camera classes are found by name: they register with the other
// camera items, and a shot that asks for one finds none while none exists.
FiClass* FindCameraClass(const char* name)
{
    return FcModuleRegistry::Instance()->FindClass(name);
}

bool IsOfClass(const qiCameraItem* camera, const FiClass* cls)
{
    return camera != nullptr && cls != nullptr && camera->IsA(cls);
}

void ResetShotState(qsShotState& state)
{
    state.Reset();
}

} // namespace

qcCameraDirector::qcCameraDirector()
{
    m_built = track_cameras.Init(kTrackCameraBuckets) && BuildCameraShotLists(lists);
    if (m_built) {
        m_built = track_shot_usage.SetCapacity(lists[5].shots.count) && blade_shot_usage.SetCapacity(lists[3].shots.count);
        for (u32 i = 0; m_built && i < lists[5].shots.count; ++i) {
            track_shot_usage.Add(0u);
        }
        for (u32 i = 0; m_built && i < lists[3].shots.count; ++i) {
            blade_shot_usage.Add(0u);
        }
    }
    if (s_director == nullptr) {
        s_director = this;
    }
}

qcCameraDirector::~qcCameraDirector()
{
    if (listener != nullptr) {
        listener->Destroy();
        listener = nullptr;
    }
    if (s_director == this) {
        s_director = nullptr;
    }
}

qsCameraShotList* qcCameraDirector::GetList(s32 index)
{
    return index >= 0 && static_cast<u32>(index) < kCameraShotListCount ? &lists[index] : nullptr;
}

qcClient* qcCameraDirector::GetClient() const
{
    return GetTrackClient(client_track);
}

qsCameraRoster qcCameraDirector::GetRoster() const
{
    return qsCameraRoster::FromTrack(client_track);
}

qiCameraItem* qcCameraDirector::FindCamera(const FcString& type_name, FiClass* required_class, qiProxy* target)
{
    const auto firstUsable = [&](FiClass* cls, bool test) -> qiCameraItem* {
        if (cls == nullptr) {
            return nullptr;
        }
        for (auto it = track_cameras.Begin(); it.node != nullptr; track_cameras.Next(it)) {
            qiCameraItem* camera = it.node->value;
            if (IsOfClass(camera, cls) && (!test || camera->IsUsableFor(target))) {
                return camera;
            }
        }
        return nullptr;
    };
    if (type_name == FcString("CAM_TrackDolly")) {
        return firstUsable(FindCameraClass("qcTrackDollyCam"), true);
    }
    if (type_name == FcString("CAM_TrackFixed")) {
        return firstUsable(FindCameraClass("qcTrackFixedCam"), true);
    }
    if (type_name.GetLength() == 0) {
        return firstUsable(required_class, false);
    }
    qiCameraItem** entry = track_cameras.Find(type_name);
    if (entry == nullptr || *entry == nullptr) {
        return nullptr;
    }
    if (required_class != nullptr && !(*entry)->IsA(required_class)) {
        return nullptr;
    }
    return *entry;
}

void qcCameraDirector::Attach(qcClientTrack* track)
{
    if (FiSoundDevice* sound = GetSoundDevice()) {
        if (listener != nullptr) {
            listener->Destroy();
        }
        listener = sound->CreateListener();
    }
    client_track = track;
    finished = 0;
    mode = kPreRace;
}

void qcCameraDirector::Reset()
{
    context.camera = nullptr;
    context.target = nullptr;
    context.second_target = nullptr;
    context.duration = 0.0f;
    context.target_blade = nullptr;
    context.second_target_blade = nullptr;
    context.elapsed = 0.0f;
    finished = 0;
    mode = kPreRace;
    ResetShotState(shot_state);
}

void qcCameraDirector::DetachTrack()
{
    track_cameras.Clear();
    if (listener != nullptr) {
        listener->Destroy();
        listener = nullptr;
    }
    client_track = nullptr;
}

void qcCameraDirector::SetMode(u32 new_mode)
{
    mode = new_mode;
    manual_replay = 0;
    trails_suppressed = 0;
    ResetShotState(shot_state);
    finished = 0;
}

void qcCameraDirector::ForgetTarget(qcBladeProxy* blade)
{
    qiProxy* proxy = AsProxy(blade);
    if (proxy != nullptr && context.target == proxy) {
        context.target = nullptr;
        context.duration = 0.0f;
        context.camera = nullptr;
        context.target_blade = nullptr;
        context.second_target = nullptr;
        context.second_target_blade = nullptr;
        context.shot_state = nullptr;
    } else if (proxy != nullptr && context.second_target == proxy) {
        context.second_target = nullptr;
        context.second_target_blade = nullptr;
        context.shot_state = nullptr;
    }
    ResetShotState(shot_state);
}

void qcCameraDirector::SetFinishLinePosition(float z)
{
    const struct {
        u32 list;
        u32 shot;
    } finishShots[] = {{11, 0}, {15, 0}, {16, 1}};
    for (const auto& at : finishShots) {
        if (at.shot < lists[at.list].shots.count) {
            qsCameraPointSpec& spec = lists[at.list].shots[at.shot].block.camera;
            spec.start_offset = z * 120.0f;
            spec.end_offset = z * 120.0f;
        }
    }
}

qiProxy* qcCameraDirector::SelectShotTarget(qiProxy* self, u32 selector, bool second, qiProxy* other)
{
    switch (selector) {
    case qsCameraShot::kSelfOrOther:
        return second ? other : self;
    case qsCameraShot::kSelf:
        return self;
    case qsCameraShot::kOther:
        return other;
    case qsCameraShot::kFocus:
        return AsProxy(context.focus);
    case qsCameraShot::kLeader:
        return AsProxy(context.leader);
    default:
        break;
    }
    if (selector > qsCameraShot::kNearestEither) {
        return nullptr;
    }
    const qsCameraRoster roster = GetRoster();
    if (selector >= qsCameraShot::kFirstPlayer && selector <= qsCameraShot::kLastPlayer) {
        const u32 index = selector - 1;
        if (index < roster.player_count && roster.players[index].exists) {
            return roster.players[index].blade;
        }
        return nullptr;
    }
    if (roster.player_count == 0) {
        // No client: nothing that needs one.
        return nullptr;
    }
    qiProxy* picked = nullptr;
    switch (selector) {
    case qsCameraShot::kRandomHuman:
        picked = PickRandomBlade(roster, self, true, 0);
        return picked != nullptr ? picked : self;
    case qsCameraShot::kRandomComputer:
        picked = PickRandomBlade(roster, self, true, 2);
        return picked != nullptr ? picked : self;
    case qsCameraShot::kRandomRacer:
        picked = PickRandomBlade(roster, self, false, 0);
        return picked != nullptr ? picked : self;
    default:
        break;
    }
    if (self == nullptr) {
        return nullptr;
    }
    bool ahead = selector == qsCameraShot::kNearestAhead;
    if (selector == qsCameraShot::kNearestEither) {
        ahead = FcRandom::Global()->Int(0, 1) == 0;
    }
    return ahead ? FindNearestAhead(roster, self) : FindNearestBehind(roster, self);
}

bool qcCameraDirector::TestShot(s32 list, s32 shot, qiProxy* self, qiProxy* other, qiCameraProvider* provider,
                                qsShotCandidate& out)
{
    const qsCameraShotList* shots = GetList(list);
    if (shots == nullptr || shot < 0 || static_cast<u32>(shot) >= shots->shots.count) {
        return false;
    }
    const qsCameraShot& s = shots->shots[static_cast<u32>(shot)];
    const auto uses = [&](u32 selector) { return s.first_target == selector || s.second_target == selector; };
    if ((self == nullptr && uses(qsCameraShot::kSelf)) || (other == nullptr && uses(qsCameraShot::kOther))) {
        return false;
    }
    qiProxy* target = SelectShotTarget(self, s.first_target, false, other);
    qiProxy* second = SelectShotTarget(self != nullptr ? self : target, s.second_target, true, other);
    if (s.own_provider != 0 && target != nullptr) {
        provider = GetProxyCameraProvider(target);
    }
    if (s.IsRandom()) {
        if (s.source_list == -1) {
            return false;
        }
        qsShotState scratch;
        if (!scratch.StartRandom(s.source_list, target, second, provider, nullptr)) {
            return false;
        }
        out.shot = shot;
        out.camera = scratch.camera;
        out.target = scratch.target;
        out.second_target = scratch.second_target;
        out.duration = scratch.duration;
        out.list_begun = scratch.list;
        out.shot_begun = scratch.shot;
        return true;
    }
    qiCameraItem* camera = provider != nullptr ? provider->FindCamera(s.type_name, s.camera_class, target) : nullptr;
    if (s.block.motion_type == 5 && s.first_target == s.second_target) {
        return false;
    }
    if ((s.second_target != qsCameraShot::kSelfOrOther && second == nullptr) ||
        (s.first_target != qsCameraShot::kSelfOrOther && target == nullptr) || camera == nullptr) {
        return false;
    }
    out.shot = shot;
    out.camera = camera;
    out.target = target;
    out.second_target = second;
    out.duration = s.duration;
    out.list_begun = list;
    out.shot_begun = shot;
    return true;
}

u32 qcCameraDirector::CollectShots(qsShotCandidate* out, u32 capacity, s32 list, qiProxy* self, qiProxy* other,
                                   qiCameraProvider* provider)
{
    const qsCameraShotList* shots = GetList(list);
    u32 count = 0;
    if (shots == nullptr) {
        return 0;
    }
    for (u32 i = 0; i < shots->shots.count && count < capacity; ++i) {
        qsShotCandidate candidate;
        if (TestShot(list, static_cast<s32>(i), self, other, provider, candidate)) {
            out[count++] = candidate;
        }
    }
    return count;
}

qiProxy* PickRandomBlade(const qsCameraRoster& roster, qiProxy* exclude, bool filter, u32 kind)
{
    if (!(roster.player_count > 1 || exclude == nullptr)) {
        return nullptr;
    }
    qiProxy* candidates[qsCameraRoster::kMaxPlayers];
    u32 count = 0;
    const u32 players = roster.player_count < qsCameraRoster::kMaxPlayers ? roster.player_count : qsCameraRoster::kMaxPlayers;
    for (u32 i = 0; i < players; ++i) {
        const qsCameraRoster::Entry& entry = roster.players[i];
        if (!entry.exists || entry.blade == nullptr || entry.blade == exclude || entry.finished) {
            continue;
        }
        if (filter && entry.control != kind) {
            continue;
        }
        candidates[count++] = entry.blade;
    }
    if (count != 0) {
        return candidates[FcRandomGenerator::Shared().NextU32() % count];
    }
    if (filter && kind == 0) {
        return PickRandomBlade(roster, exclude, true, 2);
    }
    return nullptr;
}

namespace {

qiProxy* FindNearest(const qsCameraRoster& roster, qiProxy* self, bool ahead)
{
    if (roster.player_count <= 1 || self == nullptr) {
        return nullptr;
    }
    const u32 players = roster.player_count < qsCameraRoster::kMaxPlayers ? roster.player_count : qsCameraRoster::kMaxPlayers;
    // Self's lap distance: its roster entry's, or its own track position's
    // when it is no player's blade.
    const qsAISegmentCursor* selfTrack = GetProxyTrackPosition(self);
    float selfDistance = selfTrack != nullptr ? selfTrack->lap_distance : 0.0f;
    for (u32 i = 0; i < players; ++i) {
        if (roster.players[i].exists && roster.players[i].blade == self) {
            selfDistance = roster.players[i].lap_distance;
        }
    }
    const float length = roster.lap_length;
    qiProxy* best = nullptr;
    float bestDistance = 0.0f;
    for (u32 i = 0; i < players; ++i) {
        const qsCameraRoster::Entry& entry = roster.players[i];
        if (!entry.exists || entry.blade == nullptr || entry.blade == self) {
            continue;
        }
        float d = ahead ? entry.lap_distance - selfDistance : selfDistance - entry.lap_distance;
        if (d < -length * 0.5f) {
            d += length;
        } else if (d > length * 0.5f) {
            d -= length;
        }
        if (d >= 0.0f && (best == nullptr || d < bestDistance)) {
            best = entry.blade;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

qiProxy* FindNearestAhead(const qsCameraRoster& roster, qiProxy* self)
{
    return FindNearest(roster, self, true);
}

qiProxy* FindNearestBehind(const qsCameraRoster& roster, qiProxy* self)
{
    return FindNearest(roster, self, false);
}

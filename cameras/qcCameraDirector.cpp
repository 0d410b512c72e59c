/*
 * Chooses the camera that shows the race and the targets it follows. UpdateView advances a shot
 * state, lets the handler of the current mode start or step shots in it, copies the result into
 * the context and asks the context's camera for the view, from which the sound listener is placed.
 * Shots come from the lists built in the constructor. TestShot turns a list entry into a camera
 * and targets, using SelectShotTarget and a provider's FindCamera, and the blade pickers at the
 * end work on a roster taken from the track.
 */
#include "cameras/qcCameraDirector.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/items/qcTrackDollyCam.h"
#include "cameras/items/qcTrackFixedCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/qsCameraRace.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FiSceneNode.h"
#include "sim/controls/qcYoke.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "services/sound/FiListener.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"
#include "track/effects/qcAirItem.h"
#include "track/qcClientTrack.h"

#include <cmath>

namespace {

// The track camera classes are found by name: they register with the other
// camera items, and a shot that asks for one finds none while none exists.
FiClass* FindCameraClass(const char* name)
{
    return FcModuleRegistry::Instance()->FindClass(name);
}

// Null on either side counts as no match, so a class that was not found by name can be passed in
// as it is.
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
    // m_built stays true only if each step succeeds. The usage arrays are sized from the lists, so
    // the lists must be built first.
    m_built = track_cameras.Init(kTrackCameraBuckets) && BuildCameraShotLists(lists);
    if (m_built) {
        m_built = track_shot_usage.SetCapacity(lists[5].shots.count) &&
                  blade_shot_usage.SetCapacity(lists[3].shots.count) && events.SetCapacity(kEventCapacity);
        // One counter per shot of the list, starting at 0, so a shot's index is also the index of
        // its counter.
        for (u32 i = 0; m_built && i < lists[5].shots.count; ++i) {
            track_shot_usage.Add(0u);
        }
        for (u32 i = 0; m_built && i < lists[3].shots.count; ++i) {
            blade_shot_usage.Add(0u);
        }
    }
    air_item = qcAirItem::Create();
    // The first director made becomes the global one. A later one leaves it in place, and the
    // destructor clears the pointer only if it is its own.
    if (s_director == nullptr) {
        s_director = this;
    }
}

qcCameraDirector::~qcCameraDirector()
{
    if (air_item != nullptr) {
        // The item leaves its scene node before it is destroyed, so the node is not left holding
        // it.
        if (air_item->p_node != nullptr) {
            FiSceneNode::RemoveItem(air_item->p_node, air_item);
        }
        air_item->Destroy();
        air_item = nullptr;
    }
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
    // The sign is tested before the cast, so -1, the mark for no list, gives null rather than a
    // huge index.
    return index >= 0 && static_cast<u32>(index) < kCameraShotListCount ? &lists[index] : nullptr;
}

qsCameraRoster qcCameraDirector::GetRoster() const
{
    return qsCameraRoster::FromTrack(client_track);
}

qsCameraRace qcCameraDirector::GetRace() const
{
    return qsCameraRace::FromTrack(client_track);
}

qiReplayFrameSource* qcCameraDirector::GetReplaySource() const
{
    return GetRace().replay_source;
}

float qcCameraDirector::GetPlaybackTime() const
{
    return client_track != nullptr ? client_track->playback_time : 0.0f;
}

float qcCameraDirector::GetTrackTime() const
{
    return client_track != nullptr ? client_track->track_time : 0.0f;
}

bool qcCameraDirector::UpdateView(const float* frame, u32 view, const qcYoke* controls, FsCameraFrame& out)
{
    // The first float of the frame is its time step; a null frame counts as no time passing.
    const float dt = frame != nullptr ? frame[0] : 0.0f;
    finished = 0;
    skipped = 0;
    qsShotState* state = &shot_state;
    qiCameraProvider* provider = this;
    if (context.focus != nullptr) {
        qcBladeProxy* focus = context.focus;
        // A focused blade normally has its own shot state, so split views do not disturb each
        // other. Without one the director's shared state is used, but the cameras still come from
        // the focus blade's provider.
        if (qsShotState* own = GetBladeShotState(focus)) {
            state = own;
        }
        provider = GetProxyCameraProvider(AsProxy(focus));
    }
    // Time moves on before the mode's handler runs, so the handler's IsOver test already counts
    // this frame.
    state->Advance(dt, provider);

    switch (mode) {
    case kInGame:
        UpdateInGame(*state, view, controls, provider);
        break;
    case kEventDriven:
        UpdateEventDriven(frame, *state, provider);
        break;
    case kPreRace:
        UpdatePreRace(*state, provider);
        break;
    case kPostRace:
        UpdatePostRace(*state, provider);
        break;
    default:
        break;
    }

    // The context is filled after the handler, which may just have begun another shot, so the new
    // camera is the one asked for a view below.
    context.TakeShot(*state);
    context.target_blade = AsBladeProxy(state->target);
    context.second_target_blade = AsBladeProxy(state->second_target);
    context.dt = dt;

    qiCameraItem* camera = context.camera;
    // Input goes in before the view is read, so a manual movement can show in the same frame.
    if (camera != nullptr && manual_control != 0) {
        camera->HandleInput(controls);
    }
    bool framed = false;
    if (camera != nullptr) {
        camera->GetViewTransform(out, &context);
        framed = true;
        KeepHiddenTime(*state, out.position, dt);

        // One velocity record for every view: with several views the camera
        // changes between calls and the velocity keeps its last value.
        ListenerMotion& motion = listener_motion;
        const FcVector change = out.position - motion.position;
        // Velocity is taken only between two positions of the same camera, and a move of more than
        // 100 units is treated as a jump that keeps the last value. Otherwise a cut would be heard
        // as enormous speed.
        if (motion.camera == camera) {
            if (change.ApproxLength() <= 100.0f) {
                const FcFrameClock& clock = FcFrameClock::Global();
                // A frame of 0 ms gives zero velocity instead of a division by zero. A move of 2
                // units in 0.016 seconds gives 125 units per second.
                motion.velocity = clock.game_frame_ms == 0 ? FcVector{} : change * (1.0f / clock.game_frame_seconds);
            }
        } else {
            motion.camera = camera;
        }
        motion.position = out.position;

        if (listener != nullptr) {
            if (context.focus == nullptr) {
                // Each coordinate is held within 50000 of the origin by itself, so an x of 60000
                // becomes 50000 while y and z keep their values.
                const auto hold = [](float x) { return x < -50000.0f ? -50000.0f : (x > 50000.0f ? 50000.0f : x); };
                const FcVector at{hold(out.position.x), hold(out.position.y), hold(out.position.z)};
                FcMatrix3x3 axes;
                // The rows of the matrix are right, up and forward, the same layout as a target
                // frame's axes.
                axes.m00 = out.right.x;
                axes.m01 = out.right.y;
                axes.m02 = out.right.z;
                axes.m10 = out.up.x;
                axes.m11 = out.up.y;
                axes.m12 = out.up.z;
                axes.m20 = out.forward.x;
                axes.m21 = out.forward.y;
                axes.m22 = out.forward.z;
                listener->Set(at, motion.velocity, axes);
            } else {
                // The players' own listeners are placed by the client.
                listener->Set(FcVector{0.0f, -10000.0f, 0.0f}, FcVector{}, FcMatrix3x3{});
            }
        }
        UpdateAirStreaks(view, dt);
    }
    // Tested after the handler, which during a race replaces an ended shot, so the flag speaks of
    // the shot held now.
    if (state->IsOver()) {
        finished = 1;
    }
    return framed;
}

void qcCameraDirector::UpdateInGame(qsShotState& state, u32 view, const qcYoke* controls, qiCameraProvider* provider)
{
    qiProxy* focus = AsProxy(context.focus);
    // An ended shot is replaced by the player's remembered choice from list 1, with the focus
    // blade as both targets. Nothing else is done in that update.
    if (state.IsOver()) {
        state.StartShot(1, static_cast<s32>(state.remembered), focus, focus, provider, true);
        return;
    }
    const qsCameraRace race = GetRace();
    // A press counts only with a client and while the race neither is nor was paused, which keeps
    // presses made around a pause from changing the camera.
    if (race.has_client && !race.paused && !race.was_paused && controls != nullptr &&
        qcYoke::IsPositivePressEdge(controls->cycle_camera)) {
        state.Step(qsShotState::kForward, true, provider);
        state.remembered = static_cast<u32>(state.shot);
        // The new choice is stored at once. Otherwise the loop below would read the old one and
        // step away from the camera just picked.
        SetChosenCamera(view, state.remembered);
    }
    const u32 count = lists[1].shots.count;
    u32 wanted = GetChosenCamera(view);
    // A stored choice beyond the list falls back to its last shot. The test for 0 keeps count - 1
    // from wrapping round to a huge number.
    if (count != 0 && wanted > count - 1) {
        wanted = count - 1;
    }
    // Brings the state to the chosen shot one step at a time. At most count steps are made, so the
    // loop ends even if the wanted shot cannot be reached, and a state marked as single shot is
    // left alone.
    for (u32 i = 0; i < count && (state.flags & qsShotState::kSingleShot) == 0 && state.shot != static_cast<s32>(wanted);
         ++i) {
        state.Step(qsShotState::kForward, true, provider);
        state.remembered = static_cast<u32>(state.shot);
    }
}

void qcCameraDirector::UpdatePreRace(qsShotState& state, qiCameraProvider* provider)
{
    const qsCameraRace race = GetRace();
    // List 10 is the intro for several players, list 9 the one for a single player.
    const s32 intro = race.player_count > 1 ? 10 : 9;
    bool skip = false;
    for (const qsCameraRace::Slot& slot : race.slots) {
        if (!slot.has_controller || slot.yoke == nullptr) {
            continue;
        }
        // The first four buttons: accept, start, back and the other back.
        const FsInputControlState* entries[] = {&slot.yoke->menu_a, &slot.yoke->menu_start, &slot.yoke->menu_b,
                                                &slot.yoke->menu_back};
        for (const FsInputControlState* entry : entries) {
            skip = skip || qcYoke::IsPositivePressEdge(*entry);
        }
    }
    if (state.list == -1) {
        // If no intro shot can begin, the phase ends immediately instead of waiting for a shot
        // that never runs out.
        if (!state.StartShot(intro, 0, state.target, state.second_target, provider, true)) {
            finished = 1;
        }
    } else if (state.list == intro) {
        if (state.IsOver() || skip) {
            // UpdateView cleared both flags earlier, so skipped separates an intro cut short by a
            // button from one that simply ran out.
            skipped = finished == 0 && skip ? 1 : skipped;
            finished = 1;
        }
    }
}

void qcCameraDirector::UpdatePostRace(qsShotState& state, qiCameraProvider* provider)
{
    qiProxy* current = AsBladeProxy(state.target) != nullptr ? state.target : nullptr;
    qiProxy* leader = AsProxy(context.leader);
    // Once the focused blade is home, its view follows the leader in list 11 from shot 2 on. If
    // such a shot is already running, only its target is replaced, so a change of leader does not
    // restart it.
    if (context.focus != nullptr && HasBladeFinished(context.focus)) {
        if (state.list == 11 && state.shot >= 2) {
            if (leader != nullptr && state.camera != nullptr) {
                state.SetTarget(leader);
            }
        } else {
            state.StartShot(11, 2, leader, leader, provider, true);
        }
    }
    // Reached with no list running when there is no finished focus blade or the start above
    // failed. The blade already targeted is then kept for shot 0.
    if (state.list == -1) {
        state.StartShot(11, 0, current, current, provider, true);
    }
}

bool qcCameraDirector::IsTrackOrGeneratedShot() const
{
    const qiCameraItem* camera = context.camera;
    if (camera == nullptr) {
        return false;
    }
    if (camera->IsA(qcTrackDollyCam::GetStaticClass()) || camera->IsA(qcTrackFixedCam::GetStaticClass()) ||
        camera->IsA(qcTrackingCam::GetStaticClass())) {
        return true;
    }
    // A generated shot counts unless its block asks for the blade shake, and without a shot state
    // its block cannot be read, so the answer is no.
    return camera->IsA(qcGeneratedCam::GetStaticClass()) && context.shot_state != nullptr &&
           context.shot_state->motion.block.shot_kind != qsGeneratedCameraBlock::kBladeShake;
}

void qcCameraDirector::SetTrailEffectsEnabled(bool enabled)
{
    qiProxy* proxies[qsCameraRoster::kMaxPlayers];
    const u32 count = GetTrackProxies(client_track, proxies, qsCameraRoster::kMaxPlayers);
    for (u32 i = 0; i < count; ++i) {
        SetBladeTrailsEnabled(AsBladeProxy(proxies[i]), enabled);
    }
}

void qcCameraDirector::UpdateAirStreaks(u32 view, float dt)
{
    qiCameraItem* camera = context.camera;
    const bool firstPerson = camera != nullptr && (camera->IsA(qcHeadCam::GetStaticClass()) ||
                                                   camera->IsA(qcCockpitCam::GetStaticClass()));
    // Streaks belong to first-person cameras. For others the current points are cleared and the
    // item loses its set; the view test also guards the index into view_streaks.
    if (!firstPerson || view >= kViewCount) {
        if (air_streaks != nullptr) {
            air_streaks->ClearPoints();
        }
        if (air_item != nullptr) {
            air_item->set = nullptr;
        }
        return;
    }
    qsAirStreakSet& record = view_streaks[view];
    const FcTransform& world = *camera->GetTransform();
    const FcVector p = world.translation;
    FcVector v;
    FiSceneNode::GetWorldVelocity(camera->p_node, v);
    // Streaks are renewed only above 300 on this scale, which is about 133 units per second. At
    // 200 units per second the speed is 450 and alpha0 is (450 - 300) / 600 = 0.25.
    const float speed = 2.25f * v.Length();
    if (speed > 300.0f) {
        float alpha0 = (speed - 300.0f) / 600.0f;
        alpha0 = alpha0 < 0.0f ? 0.0f : (alpha0 > 1.0f ? 1.0f : alpha0);
        FcRandom* random = FcRandom::Global();
        for (qsAirStreakSet::sPoint& point : record.points) {
            const FcVector d = point.position - p;
            // The cheap tests on single axes come first, then the sphere of radius 20. Points are
            // drawn from a cube, so one at (15, 15, 15) from the camera, 26 away, is drawn again
            // at the next update.
            const bool away = std::fabs(d.x) > 20.0f || std::fabs(d.y) > 20.0f || std::fabs(d.z) > 20.0f ||
                              d.LengthSquared() > 400.0f;
            if (v.x + v.z >= 400.0f || away) {
                const float x = random->Float(-20.0f, 20.0f);
                const float y = random->Float(-20.0f, 20.0f);
                const float z = random->Float(-20.0f, 20.0f);
                point.position = p + FcVector{x, y, z};
                // The height term dominates: a point more than 1.4 units above or below the camera
                // already reaches the cap of 0.07. At y 1 and alpha0 0.02 the result is 0.06.
                const float alpha = (0.1f * std::fabs(y) + alpha0) * 0.5f;
                point.alpha = alpha < 0.0f ? 0.0f : (alpha > 0.07f ? 0.07f : alpha);
            }
        }
    }
    record.camera_position = p;
    record.camera_velocity = v;
    record.camera_rotation = world.rotation;
    // Length follows the distance covered in this step: 200 units per second over 0.016 seconds
    // gives 450 * 0.016 * 0.75 = 5.4.
    record.streak_length = speed * dt * 0.75f;
    air_streaks = &record;
    if (air_item != nullptr) {
        air_item->set = &record;
    }
}

// A name is read in one of three ways. Two fixed names ask for the first camera of a track class
// that is usable for the target, ignoring required_class; an empty name takes the first camera of
// required_class without that test; any other name is looked up directly.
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
    // A camera found by name must still be of the required class, if one is given; a mismatch
    // finds nothing instead of another camera.
    if (required_class != nullptr && !(*entry)->IsA(required_class)) {
        return nullptr;
    }
    return *entry;
}

void qcCameraDirector::Attach(qcClientTrack* track)
{
    // The old listener is given up only when a sound device is there to create its replacement.
    if (FiSoundDevice* sound = GetSoundDevice()) {
        if (listener != nullptr) {
            listener->Destroy();
        }
        listener = sound->CreateListener();
    }
    client_track = track;
    finished = 0;
    skipped = 0;
    mode = kPreRace;
    ClearEvent();
    if (air_item != nullptr && track != nullptr && track->p_scene != nullptr) {
        // The item is taken out of its former scene before it joins the new one, so it is never in
        // two scenes at once.
        if (air_item->p_node != nullptr) {
            FiSceneNode::RemoveItem(air_item->p_node, air_item);
        }
        FiSceneNode::AddItem(track->p_scene, air_item);
    }
}

// Clears the running shot and the streaks and returns to the pre-race mode. The attached track,
// its cameras and the listener stay, as do the context's focus and leader.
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
    skipped = 0;
    mode = kPreRace;
    ResetShotState(shot_state);
    if (air_streaks != nullptr) {
        air_streaks->ClearPoints();
    }
    if (air_item != nullptr) {
        if (air_item->p_node != nullptr) {
            FiSceneNode::RemoveItem(air_item->p_node, air_item);
        }
        air_item->set = nullptr;
    }
}

// Drops what came with the track. Afterwards GetPlaybackTime and GetTrackTime return 0 until
// Attach is called again.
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
    // Playback starts with fresh trails: switching them off releases what
    // the race left in their emitters.
    if (new_mode == kEventDriven && mode != kEventDriven) {
        SetTrailEffectsEnabled(false);
        SetTrailEffectsEnabled(true);
    }
    mode = new_mode;
    manual_replay = 0;
    trails_suppressed = 0;
    // The shared state is reset even when the mode stays the same; the blades' own states are not
    // touched here.
    ResetShotState(shot_state);
    finished = 0;
    skipped = 0;
}

void qcCameraDirector::ForgetTarget(qcBladeProxy* blade)
{
    qiProxy* proxy = AsProxy(blade);
    // Losing the main target ends the whole shot in the context, camera included. Losing only the
    // second target keeps the camera and the first target.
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
    // Done whichever branch ran, because the shared state keeps target pointers of its own besides
    // the context's.
    ResetShotState(shot_state);
    if (air_streaks != nullptr) {
        air_streaks->ClearPoints();
    }
    if (air_item != nullptr) {
        air_item->set = nullptr;
    }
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
            // Spec offsets are in 1/120 of a lap-distance unit, so z 10 becomes 1200. Equal start
            // and end offsets keep the camera from travelling along the track.
            spec.start_offset = z * 120.0f;
            spec.end_offset = z * 120.0f;
        }
    }
}

// Turns a shot's selector into a proxy, or null when there is none. The plain selectors are
// answered before the roster is fetched, so they work without a client.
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
        // Player selectors count from 1 and roster entries from 0, so selector 3 means entry 2.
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
        // A random pick that finds nobody falls back to self, so the shot can still play in a race
        // with one blade.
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
        // The direction is drawn anew on each call, so testing the same shot twice can give
        // different targets.
        ahead = FcRandom::Global()->Int(0, 1) == 0;
    }
    return ahead ? FindNearestAhead(roster, self) : FindNearestBehind(roster, self);
}

// Decides whether a shot can play now and with what. The candidate is written only on success, so
// a failed test leaves the caller's value as it was.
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
    // Without a self, the second target is chosen relative to the first, so a nearest-blade
    // selector still has a blade to measure from.
    qiProxy* second = SelectShotTarget(self != nullptr ? self : target, s.second_target, true, other);
    if (s.own_provider != 0 && target != nullptr) {
        provider = GetProxyCameraProvider(target);
    }
    if (s.IsRandom()) {
        if (s.source_list == -1) {
            return false;
        }
        // The random pick runs on a scratch state, which leaves the live shot undisturbed. The
        // candidate keeps the requested index in shot, while list_begun and shot_begun name the
        // entry really chosen.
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
    // Motion type 5 needs two different selectors; with equal ones the shot is refused even if a
    // camera was found.
    if (s.block.motion_type == 5 && s.first_target == s.second_target) {
        return false;
    }
    // A missing target is accepted only for kSelfOrOther, where the caller decides who is there. A
    // target asked for in any other way must exist.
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
    // Playable shots are gathered in list order until the output is full, so with a small capacity
    // the later entries are not considered.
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
    // With a single player and someone to exclude there is no other blade to pick. With nobody
    // excluded, even one player can be chosen.
    if (!(roster.player_count > 1 || exclude == nullptr)) {
        return nullptr;
    }
    qiProxy* candidates[qsCameraRoster::kMaxPlayers];
    u32 count = 0;
    const u32 players = roster.player_count < qsCameraRoster::kMaxPlayers ? roster.player_count : qsCameraRoster::kMaxPlayers;
    for (u32 i = 0; i < players; ++i) {
        const qsCameraRoster::Entry& entry = roster.players[i];
        // Finished blades are passed over here, while PickAnyBlade accepts them.
        if (!entry.exists || entry.blade == nullptr || entry.blade == exclude || entry.finished) {
            continue;
        }
        if (filter && entry.control != kind) {
            continue;
        }
        candidates[count++] = entry.blade;
    }
    if (count != 0) {
        // The remainder maps the draw onto the candidates: a draw of 7 among 3 picks index 1.
        return candidates[FcRandomGenerator::Shared().NextU32() % count];
    }
    if (filter && kind == 0) {
        // When no human is left, a computer blade is taken instead. The second call asks for kind
        // 2 and so cannot recurse again.
        return PickRandomBlade(roster, exclude, true, 2);
    }
    return nullptr;
}

qiProxy* PickAnyBlade(const qsCameraRoster& roster)
{
    qiProxy* candidates[qsCameraRoster::kMaxPlayers];
    u32 count = 0;
    const u32 players = roster.player_count < qsCameraRoster::kMaxPlayers ? roster.player_count : qsCameraRoster::kMaxPlayers;
    for (u32 i = 0; i < players; ++i) {
        if (roster.players[i].exists && roster.players[i].blade != nullptr) {
            candidates[count++] = roster.players[i].blade;
        }
    }
    // The generator is touched only when there is a candidate, which also keeps the remainder from
    // dividing by zero.
    return count != 0 ? candidates[FcRandomGenerator::Shared().NextU32() % count] : nullptr;
}

namespace {

// Measures along the lap in the wanted direction and keeps the smallest distance that is not
// negative.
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
        // Takes the shorter way round the lap. With a length of 1000, self at 950 and another at
        // 30, looking ahead gives -920, which becomes 80.
        if (d < -length * 0.5f) {
            d += length;
        } else if (d > length * 0.5f) {
            d -= length;
        }
        // Negative distances lie in the other direction. A blade level with self counts both as
        // ahead and as behind, and in a tie the earlier roster entry wins.
        if (d >= 0.0f && (best == nullptr || d < bestDistance)) {
            best = entry.blade;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

// Ahead means within half a lap forward by lap distance; the number of laps each blade has
// completed plays no part.
qiProxy* FindNearestAhead(const qsCameraRoster& roster, qiProxy* self)
{
    return FindNearest(roster, self, true);
}

qiProxy* FindNearestBehind(const qsCameraRoster& roster, qiProxy* self)
{
    return FindNearest(roster, self, false);
}

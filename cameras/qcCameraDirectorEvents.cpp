// The director's event-driven mode (replays), apart from the rest of the
// director for its size.
#include "cameras/CameraLinks.h"
#include "cameras/TrackSightLine.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/events/qiReplayFrameSource.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/qsCameraRace.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/camera/FsCameraFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr u32 kDestroyedFlag = 1u << 4;

// The distance estimate the scan ranks blades by: the largest of the three
// differences plus parts of the other two.
float ApproxDistance(const FcVector& a, const FcVector& b)
{
    const float dx = std::fabs(a.x - b.x);
    const float dy = std::fabs(a.y - b.y);
    const float dz = std::fabs(a.z - b.z);
    // The estimate needs no square root: differences of 300, 40 and 0 give 300 + 0.25 * 40 + 0 =
    // 310, where the true length is about 303.
    if (dx > dy && dx > dz) {
        return dx + 0.25f * std::max(dy, dz) + 0.34375f * std::min(dy, dz);
    }
    // Ties with dx also land here. dx keeps the weight 0.25 even when it is the smallest, so the
    // result depends a little on the axes: 0, 4, 3 gives 5.03, while 3, 4, 0 gives 4.75.
    return std::max(dy, dz) + 0.25f * dx + 0.34375f * std::min(dy, dz);
}

} // namespace

// Compares two successive frames of one blade and appends what it finds to events. other is the
// nearest blade, or below 0 for none. Without record_all_kinds only wins and destructions are
// kept, which ScanReplayForEvents uses for computer blades far from a human.
void qcCameraDirector::DetectBladeEvents(u8 blade, s32 other, const qsServerKeyframe& previous,
                                         const qsServerKeyframe& current, const qsReplayRaceRecord& previous_record,
                                         const qsReplayRaceRecord& current_record, u32 lap_count,
                                         FcArray<qsReplayEvent>& events, bool record_all_kinds)
{
    if (blade >= qsServerKeyframe::kMaxBlades) {
        return;
    }
    const qsBladeState& was = previous.blades[blade];
    const qsBladeState& now = current.blades[blade];
    const bool destroyed = (now.flags.bits & kDestroyedFlag) != 0;

    // At most one kind takes the frame's exact event timestamp, and later checks overrule earlier
    // ones: a destroyed blade beats a power move, which beats a gesture. Other kinds are timed by
    // the frame itself.
    s32 accurate = -1;
    if (now.gesture != 0) {
        accurate = qsReplayEvent::kGesture;
    }
    if (now.power_move >= 1 && now.power_move <= 3) {
        accurate = static_cast<s32>(qsReplayEvent::kPowerBoost + now.power_move - 1);
    }
    if (destroyed) {
        accurate = qsReplayEvent::kDestroyed;
    }

    const u32 position = current_record.race_position;
    const bool lapChanged = current_record.lap != previous_record.lap;
    // Indexed by event kind, so the rows must keep the order of the kinds. Going from position 5
    // to 3 sets the first row, from 2 to 1 only the second. Gestures and power moves count on the
    // frame they begin; a collision or destruction counts on each frame that shows it. Reaching
    // lap_count sets the win row for the leader and no lap row for the others.
    const bool found[qsReplayEvent::kKindCount] = {
        position < previous_record.race_position && position != 1,
        position != previous_record.race_position && position == 1,
        was.gesture == 0 && now.gesture != 0,
        lapChanged && current_record.lap == lap_count && position == 1,
        lapChanged && current_record.lap != lap_count,
        was.power_move == 0 && now.power_move == 1,
        was.power_move == 0 && now.power_move == 2,
        was.power_move == 0 && now.power_move == 3,
        current_record.collision != 0,
        destroyed,
    };
    for (u32 kind = 0; kind < qsReplayEvent::kKindCount; ++kind) {
        if (!found[kind]) {
            continue;
        }
        qsReplayEvent event;
        // Events are moved ahead by the lead of their kind, so that the shot can begin before the
        // moment itself. With a lead of 1, a moment at 40 is stored as 39.
        event.time = (static_cast<s32>(kind) == accurate ? now.accurate_event_timestamp : current.server_time) -
                     qsReplayEvent::LeadTime(kind);
        event.kind = kind;
        event.blade = blade;
        event.other = other >= 0 ? static_cast<u8>(other) : blade;
        if (kind != qsReplayEvent::kDestroyed) {
            if (!record_all_kinds && kind != qsReplayEvent::kWin) {
                continue;
            }
            bool repeat = false;
            for (u32 i = 0; i < events.count && !repeat; ++i) {
                const qsReplayEvent& e = events[i];
                // The same two blades with swapped roles also count as a repeat: a collision of 2
                // with 5 is dropped when 5 with 2 is already stored close in time.
                const bool samePair =
                    e.blade == event.blade || (e.blade == event.other && e.other == event.blade);
                repeat = e.kind == kind && std::fabs(e.time - event.time) < qsReplayEvent::kMergeWindow && samePair;
            }
            if (repeat) {
                continue;
            }
        }
        events.Add(event);
    }
}

// Rebuilds the event list from the current read position for the given seconds ahead, then puts
// the position back. Earlier events are dropped, so no index into the list stays valid across a
// call.
void qcCameraDirector::ScanReplayForEvents(float seconds)
{
    // Set before the early return: UpdateEventSchedule scans on -1, so with 0 a recording that
    // cannot be scanned is not tried again until the next request.
    next_event = 0;
    events.count = 0;
    qiReplayFrameSource* source = GetReplaySource();
    // A recording without a positive sample rate has no frame spacing to
    // count ahead by.
    if (source == nullptr || !(source->GetSampleRate() > 0.0f)) {
        return;
    }
    const qsCameraRoster roster = GetRoster();
    const u32 players = std::min<u32>(roster.player_count, qsServerKeyframe::kMaxBlades);
    // The sample rate is used as seconds per frame. 9 seconds at 0.25 give 36 + 1 = 37 frames, as
    // the first one serves only as a base for comparison.
    const s32 frames = static_cast<s32>(seconds / source->GetSampleRate()) + 1;
    const u32 start = source->GetReadPosition();

    qsServerKeyframe buffers[2];
    qsReplayRaceRecord records[2][qsServerKeyframe::kMaxBlades];
    for (s32 step = 0; step < frames; ++step) {
        // The two buffers swap roles each step: step 1 fills buffer 1 and compares with 0, step 2
        // overwrites 0 and compares with 1.
        const u32 cur = static_cast<u32>(step) & 1u;
        const u32 prev = cur ^ 1u;
        if (!source->ReadFrame(buffers[cur], records[cur])) {
            break;
        }
        if (step == 0) {
            continue;
        }
        for (u32 b = 0; b < players; ++b) {
            const FcVector& at = buffers[cur].blades[b].position;
            // Control 0 marks a human. All kinds are kept for a human's blade, for a lone blade
            // and, further down, for one within 250 of a human.
            bool recordAll = players <= 1 || roster.players[b].control == 0;
            s32 nearest = -1;
            float nearestDistance = 0.0f;
            for (u32 c = 0; c < players; ++c) {
                if (c == b) {
                    continue;
                }
                const float d = ApproxDistance(at, buffers[cur].blades[c].position);
                if (nearest < 0 || d < nearestDistance) {
                    nearest = static_cast<s32>(c);
                    nearestDistance = d;
                }
                if (roster.players[c].control == 0 && d < 250.0f) {
                    recordAll = true;
                }
            }
            DetectBladeEvents(static_cast<u8>(b), nearest, buffers[prev], buffers[cur], records[prev][b],
                              records[cur][b], source->GetLapCount(), events, recordAll);
        }
    }
    source->SetReadPosition(start);
    // Lead times differ by kind, so events are not found in order of time. UpdateEventSchedule
    // steps over past events from the front and relies on ascending times.
    std::stable_sort(events.items, events.items + events.count,
                     [](const qsReplayEvent& a, const qsReplayEvent& b) { return a.time < b.time; });
}

bool qcCameraDirector::IsHumanPlayer(u32 player) const
{
    const qsCameraRoster roster = GetRoster();
    return player < roster.player_count && player < qsCameraRoster::kMaxPlayers && roster.players[player].exists &&
           roster.players[player].control == 0;
}

qiProxy* qcCameraDirector::PlayerBlade(u32 player) const
{
    const qsCameraRoster roster = GetRoster();
    if (player < roster.player_count && player < qsCameraRoster::kMaxPlayers && roster.players[player].exists) {
        return roster.players[player].blade;
    }
    return nullptr;
}

// Priority 0 means that nothing is pending, time 0 that no start is set. next_event -1 also orders
// a fresh scan, which the clearPending helper in UpdateEventDriven leaves out.
void qcCameraDirector::ClearEvent()
{
    pending_priority = 0;
    pending_time = 0.0f;
    pending_started = 0;
    next_event = -1;
}

void qcCameraDirector::ResetEventTimers()
{
    qiProxy* proxies[qsCameraRoster::kMaxPlayers];
    const u32 count = GetTrackProxies(client_track, proxies, qsCameraRoster::kMaxPlayers);
    for (u32 i = 0; i < count; ++i) {
        ResetBladeEventTimers(AsBladeProxy(proxies[i]));
    }
}

// Keeps the single pending event up to date and returns whether its time has come. The caller
// starts the shot and sets pending_started, which keeps the event from being due again.
bool qcCameraDirector::UpdateEventSchedule()
{
    qiReplayFrameSource* source = GetReplaySource();
    const float now = GetPlaybackTime();
    if (source == nullptr || !(now > 0.0f)) {
        return false;
    }
    const float speed = source->GetPlaybackSpeed();
    // Events are scheduled only at normal speed. A pause leaves the pending event alone; other
    // speeds drop it and ask for a new scan.
    if (speed != 1.0f) {
        if (speed != 0.0f) {
            ClearEvent();
        }
        return false;
    }
    // A scan reaches 9 seconds ahead and the next is asked for after 6, so about 3 seconds of
    // known events remain when the list is rebuilt.
    if (next_event == -1) {
        rescan_timer = 6.0f;
        ScanReplayForEvents(9.0f);
    }
    // Taken before the loop below: an event due this frame must not be swapped for another before
    // the caller starts it.
    const bool due = pending_time < now && pending_started == 0 && pending_priority != 0;

    u32 i = next_event < 0 ? 0u : static_cast<u32>(next_event);
    while (i < events.count && !(events[i].time > now)) {
        ++i;
    }
    next_event = static_cast<s32>(i);
    const qsCameraRoster roster = GetRoster();
    for (; i < events.count; ++i) {
        const qsReplayEvent& e = events[i];
        const bool isPlayer = e.blade < roster.player_count && e.blade < qsCameraRoster::kMaxPlayers &&
                              roster.players[e.blade].exists;
        if (e.kind == qsReplayEvent::kDestroyed && isPlayer) {
            qcBladeProxy* blade = AsBladeProxy(roster.players[e.blade].blade);
            // Only a timer below 0 is set, so repeated destruction events do not restart it. For
            // an event at 42 and now at 40 it gets 42 + 3 - 40 = 5 seconds.
            if (blade != nullptr && GetDestroyedBladeTimer(blade) < 0.0f) {
                SetDestroyedBladeTimer(blade, e.time + 3.0f - now);
            }
        }
        const bool human = isPlayer && roster.players[e.blade].control == 0;
        const u32 priority = qsReplayEvent::Priority(e.kind, human);
        float window = 0.0f;
        bool unlimited = false;
        // Worked out for each event, since the loop may just have replaced the pending one. A kind
        // without a list gives a window of 0; a total of -1 lifts the limit.
        if (pending_time != 0.0f) {
            const qsCameraShotList* list = GetList(qsReplayEvent::ShotList(static_cast<u32>(pending_kind)));
            window = list != nullptr ? list->total_duration : 0.0f;
            unlimited = window == -1.0f;
        }
        if (e.kind == qsReplayEvent::kPowerBoost && !(isPlayer && roster.players[e.blade].control == 2)) {
            continue;
        }
        // A higher priority wins only if it begins before the pending event's shots would be over:
        // with one pending at 50 and a list of 3 seconds, an event at 52 can replace it, one at 54
        // cannot. On equal priority the pending event stays. Manual replay ignores the window.
        if (priority > pending_priority && pending_started == 0 && !due &&
            (pending_time == 0.0f || manual_replay != 0 || unlimited || e.time < pending_time + window)) {
            pending_priority = priority;
            pending_time = e.time;
            pending_kind = static_cast<s32>(e.kind);
            pending_blade = e.blade;
            pending_other = e.other;
            pending_started = 0;
        }
    }
    return due;
}

// Chooses the blade to follow, then a shot on it: one along the track for two of four random
// values, otherwise one of the blade's own cameras.
void qcCameraDirector::StartRandomReplayShot(qsShotState& state)
{
    const qsCameraRoster roster = GetRoster();
    const float now = GetTrackTime();
    qiProxy* followed = state.target;
    // The same blade is kept until the interval has passed. UpdateEventDriven sets the interval to
    // 0 after an event's shots, so the next random shot picks afresh.
    if (now - random_blade_time > random_blade_interval || followed == nullptr) {
        random_blade_time = now;
        if (roster.player_count > 1 || followed == nullptr) {
            if (qiProxy* picked = PickRandomBlade(roster, followed, true, 0)) {
                if (trace && picked != followed) {
                    std::fprintf(stderr, "director follows player %u at %.2f (playback %.2f)\n",
                                 GetBladePlayerIndex(AsBladeProxy(picked)), now, GetPlaybackTime());
                }
                followed = picked;
                random_blade_interval = 30.0f;
            }
        }
    }
    if (followed == nullptr) {
        // At the recording's end every blade has finished, so none is picked:
        // follow a finished one. A shot on no blade stands at the track's
        // origin, under its floor, and is chosen again every frame.
        followed = PickAnyBlade(roster);
    }
    qiCameraProvider* provider = followed != nullptr ? GetProxyCameraProvider(followed) : this;
    s32 list = kRandomTrackShots;
    bool started = false;
    if ((FcRandomGenerator::Shared().NextU32() & 3u) < 2u) {
        // A shot placed along the track can stand behind a bend's wall or
        // crest from its blade: the least used others are tried, then the
        // blade's own cameras.
        for (u32 i = 0; i < kTrackShotTries && !started; ++i) {
            started = state.StartRandom(kRandomTrackShots, followed, followed, provider, &track_shot_usage) &&
                      SeesItsBlade(state);
        }
        // The last try may have left a started but hidden shot in the state, which has to go
        // before another list is started.
        if (!started) {
            state.Reset();
        }
    }
    if (!started) {
        qiReplayFrameSource* source = GetReplaySource();
        if (source != nullptr && GetPlaybackTime() < source->GetEarliestTime() + 3.0f) {
            // Early in a recording the blades have not lifted off yet.
            list = 4;
            state.StartRandom(4, followed, followed, provider, nullptr);
        } else {
            list = 3;
            state.StartRandom(3, followed, followed, provider, &blade_shot_usage);
        }
    }
    if (trace) {
        std::fprintf(stderr, "director random shot list %d on player %u (playback %.2f)\n", list,
                     GetBladePlayerIndex(AsBladeProxy(followed)), GetPlaybackTime());
    }
}

bool qcCameraDirector::IsTrackShotOnABlade(const qsShotState& state)
{
    return state.camera != nullptr && state.target != nullptr &&
           state.camera->GetName() == FcString(qcGeneratedCam::kTrackName);
}

// Asks the camera for its view through a copy of the context, so the director's own context is not
// given the shot. Shots that are not along the track pass without a test.
bool qcCameraDirector::SeesItsBlade(qsShotState& state)
{
    if (!IsTrackShotOnABlade(state)) {
        return true;
    }
    qsCameraContext look = context;
    look.TakeShot(state);
    FsCameraFrame eye;
    state.camera->GetViewTransform(eye, &look);
    return !TrackHidesPoint(eye.position, GetProxyPosition(state.target));
}

// Measures how long the view has been blocked without a break: three blocked frames of 0.02 give
// 0.06, and one free frame sets it back to 0, as do modes and lists that do not give way.
void qcCameraDirector::KeepHiddenTime(qsShotState& state, const FcVector& eye, float dt) const
{
    const bool givesWay = mode == kPostRace || (mode == kEventDriven && state.list == kRandomTrackShots);
    if (givesWay && IsTrackShotOnABlade(state) && TrackHidesPoint(eye, GetProxyPosition(state.target))) {
        state.hidden_time += dt;
    } else {
        state.hidden_time = 0.0f;
    }
}

// Runs one frame of the mode: playback speed and trails first, then the schedule, then the shot.
// Manual replay and fast or backward playback have a branch of their own that returns; otherwise
// the running shots are stepped through and cut to due events or random shots.
void qcCameraDirector::UpdateEventDriven(const float* frame, qsShotState& state, qiCameraProvider* provider)
{
    const float dt = frame != nullptr ? frame[0] : 0.0f;
    rescan_timer -= dt;
    if (rescan_timer < 0.0f) {
        next_event = -1;
    }

    bool notCutting = false;
    if (qiReplayFrameSource* source = GetReplaySource()) {
        const float speed = source->GetPlaybackSpeed();
        if (speed > 1.0f) {
            fast_playback = 1;
        } else if (speed == 1.0f) {
            fast_playback = 0;
        }
        // A pause counts as fast only if fast playback led into it: speed 2 then 0 stays uncut, 1
        // then 0 does not. Slow motion leaves fast_playback as it was.
        notCutting = source->IsPlayingBackwards() || std::fabs(speed) > 1.0f || (speed == 0.0f && fast_playback != 0);
        if (speed != 1.0f && speed != 0.0f && speed != source->GetPreviousSpeed()) {
            ResetEventTimers();
        }
    }
    if (notCutting) {
        if (trails_suppressed == 0) {
            trails_suppressed = 1;
            SetTrailEffectsEnabled(false);
        }
    } else if (trails_suppressed != 0) {
        SetTrailEffectsEnabled(true);
        trails_suppressed = 0;
    }

    const bool due = UpdateEventSchedule();
    qiProxy* focus = AsProxy(context.focus);

    if (manual_replay != 0 || notCutting) {
        if (state.list == 21) {
            if (state.IsOver()) {
                if ((state.flags & qsShotState::kSingleShot) != 0) {
                    state.Reset();
                } else {
                    state.Step(qsShotState::kForward, false, GetProxyCameraProvider(focus));
                }
                if (state.IsOver()) {
                    state.Reset();
                    ClearEvent();
                }
            }
        } else if (state.list != 2 && focus == nullptr) {
            focus = PlayerBlade(GetRace().followed_player);
            context.focus = AsBladeProxy(focus);
        }
        if (state.list != 2 && focus != nullptr) {
            state.StartShot(2, 0, focus, focus, GetProxyCameraProvider(focus), false);
        }
        // In this branch only a destruction stays pending, and it is shown only if the focused
        // blade is the destroyed one. Other kinds are dropped and a new scan is asked for.
        if (pending_kind == qsReplayEvent::kDestroyed) {
            if (due && pending_started == 0) {
                if (focus == nullptr) {
                    focus = PlayerBlade(GetRace().followed_player);
                    context.focus = AsBladeProxy(focus);
                }
                const qcBladeProxy* blade = AsBladeProxy(focus);
                if (blade != nullptr && GetBladePlayerIndex(blade) == pending_blade) {
                    state.StartShot(21, 0, focus, focus, GetProxyCameraProvider(focus), false);
                    pending_started = 1;
                }
            }
        } else {
            pending_kind = -1;
            pending_priority = 0;
            pending_time = 0.0f;
            pending_started = 0;
            next_event = -1;
        }
        return;
    }

    bool startNew = false;
    bool resetUsage = false;
    bool eventList = false;
    const auto clearPending = [&] {
        pending_started = 0;
        pending_priority = 0;
        pending_time = 0.0f;
    };
    // There is no shot yet, or the manual cameras were on: the usage counts start over as well.
    if (state.list == -1 || state.list == 2) {
        resetUsage = true;
        startNew = true;
    } else if (state.list == 3 || state.list == 5) {
        if (state.IsOver()) {
            clearPending();
            startNew = true;
        }
    } else {
        eventList = true;
        if (state.IsOver()) {
            if ((state.flags & qsShotState::kSingleShot) != 0) {
                state.Reset();
            } else {
                state.Step(qsShotState::kForward, false, provider);
            }
            // Still over after the step means that the list has no further shot to show.
            if (state.IsOver()) {
                random_blade_interval = 0.0f;
            }
        }
        if (state.IsOver()) {
            clearPending();
            startNew = true;
        }
    }
    if (qcBladeProxy* blade = AsBladeProxy(state.target)) {
        // A camera that moves or shakes with its blade cannot go on once the blade has finished or
        // been destroyed; one along the track may. List 21 is exempt from the destruction test
        // because it shows the destruction.
        const bool gone = HasBladeFinished(blade) || (IsBladeDestroyed(blade) && state.list != 21);
        const bool bound = state.motion.block.camera_space == qsGeneratedCameraBlock::kBladeSpace ||
                           state.motion.block.shot_kind == qsGeneratedCameraBlock::kBladeShake;
        if (gone && bound) {
            startNew = true;
            clearPending();
        }
    }

    if (due) {
        pending_started = 1;
        state.remembered = pending_priority;
        qiProxy* self = PlayerBlade(pending_blade);
        if (self == nullptr) {
            self = focus;
        }
        qiProxy* other = PlayerBlade(pending_other);
        const bool started = state.StartShot(qsReplayEvent::ShotList(static_cast<u32>(pending_kind)), 0, self, other,
                                             self != nullptr ? GetProxyCameraProvider(self) : nullptr, false);
        if (trace) {
            std::fprintf(stderr, "director event %s (kind %d) player %u with %u at %.2f (playback %.2f)%s\n",
                         qsReplayEvent::KindName(static_cast<u32>(pending_kind)), pending_kind, pending_blade,
                         pending_other, pending_time + qsReplayEvent::LeadTime(static_cast<u32>(pending_kind)),
                         GetPlaybackTime(), started ? "" : " (no shot)");
        }
        if (!eventList && state.elapsed > 5.0f) {
            StartRandomReplayShot(state);
        }
    } else if (startNew) {
        if (resetUsage) {
            for (u32 i = 0; i < track_shot_usage.count; ++i) {
                track_shot_usage[i] = 0;
            }
            for (u32 i = 0; i < blade_shot_usage.count; ++i) {
                blade_shot_usage[i] = 0;
            }
        }
        StartRandomReplayShot(state);
    } else if (!eventList && state.elapsed > 5.0f) {
        // Reached when a random shot has run for more than 5 seconds without ending by itself.
        StartRandomReplayShot(state);
    }
}

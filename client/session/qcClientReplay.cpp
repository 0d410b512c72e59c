// Playing a recording back in the session: the replay of the race just
// run, its controls, and the frames read for the blade proxies.
#include "client/session/qcClient.h"

#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/qcCameraDirector.h"
#include "client/input/qiInputController.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUIStorage.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"
#include "services/sound/FiSoundDevice.h"
#include "services/storage/FiStorageDevice.h"
#include "track/qcClientTrack.h"

#include <cfloat>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// The sign carries the direction only inside UpdateReplayPlayback; the recording itself stores the
// magnitude, so a rewind is kept as speed 4 on a reversed recording.
constexpr float kRewindSpeed = -4.0f;
constexpr float kFastForwardSpeed = 4.0f;
// The director's shot list of the manual replay cameras.
constexpr s32 kManualReplayList = 2;

// The view holds a plain function pointer, so the session travels as its context. FillPlaybackView
// must set the two together, or the cast here would meet something other than a qcClient.
bool ReadRecordedFrameHook(void* context)
{
    return static_cast<qcClient*>(context)->ReadRecordedFrame();
}

// Reads up to four frames ahead in the direction the ring is running and stops early when the ring
// has no more, so a very short recording is no error. No blade infos are passed, which leaves the
// session's played_infos as the caller cleared them.
void ReadFourFrames(qsReplayFrameRing& ring)
{
    qsServerKeyframe frame;
    for (u32 i = 0; i < 4; ++i) {
        const bool more = ring.IsForward() ? ring.ReadNext(frame, nullptr, true) : ring.ReadPrevious(nullptr, true);
        if (!more) {
            break;
        }
    }
}

void ReverseTrackClock(void* context)
{
    // Callers pass this function only when there is a track and give a null callback otherwise, so
    // the context is not null here.
    static_cast<qcClientTrack*>(context)->ReversePlaybackClock();
}

// One frame of the loading screen between two polls of the save device.
void PumpWhileLoading(void* context)
{
    static_cast<qcClient*>(context)->OnProgress(0.0f);
}

// A request's name in 8-bit characters, at most 1024 of them (a character
// beyond 8 bits becomes '?').
std::string NarrowName(const FcUnicodeString& name)
{
    std::string out;
    for (u32 i = 0; i < name.GetLength() && i < 1024; ++i) {
        const auto c = name.GetChars()[i];
        out += c < 0x100 ? static_cast<char>(c) : '?';
    }
    return out;
}

// A recording from an object file through the file volumes, checked whole
// before it is used.
qcRaceReplay* LoadReplayFile(const std::string& name, FcString& reason)
{
    // A returned recording belongs to the caller, who must Destroy it. A null return comes with
    // reason filled in, and what had been read is destroyed already.
    FsObjectLoadReport report;
    FiObject* object = LoadBinaryObjectFile(name.c_str(), qcRaceReplay::GetStaticClass(), report);
    if (object == nullptr) {
        // The reader's message names the file already.
        reason = report.message.IsEmpty()
                     ? FcString(("\"" + name + "\": it could not be read as a recording").c_str())
                     : report.message;
        return nullptr;
    }
    qcRaceReplay* replay = CastObject<qcRaceReplay>(object);
    if (replay == nullptr) {
        // The failed cast leaves only the object pointer to the loaded data, so it has to be
        // destroyed through that one.
        object->Destroy();
        reason = FcString(("\"" + name + "\": the file does not hold a recording").c_str());
        return nullptr;
    }
    FcString check;
    if (!replay->CheckLoaded(check)) {
        replay->Destroy();
        reason = FcString(("\"" + name + "\": " + check.GetChars()).c_str());
        return nullptr;
    }
    return replay;
}


}  // namespace

// Only forward playback can finish. Rewinding to the first frame leaves the replay open, so the
// viewer can play on from there.
bool qcClient::IsPlaybackFinished() const
{
    return recording != nullptr && recording->IsForward() && ProxySessionView().end_of_playback;
}

// Tells the blade proxies where recorded frames come from and which time span they cover. A
// visible ghost is tried first and wins over a recording; with neither, the hook and the span are
// cleared so that nothing of an earlier playback is left. An elimination time of -1 stands for a
// blade that is not eliminated.
void qcClient::FillPlaybackView()
{
    sProxySessionView& view = ProxySessionView();
    // The ghost runs on the track's playback clock through its playing ring.
    if (settings.time_trial != 0 && time_trial != nullptr && time_trial->IsGhostVisible()) {
        const qsReplayFrameRing& ring = time_trial->GetPlayingRing();
        view.read_recorded_frame = ReadRecordedFrameHook;
        view.read_context = this;
        view.playback_earliest = ring.GetEarliestTime();
        view.playback_latest = ring.GetLatestTime();
        for (float& t : view.elimination_times) {
            t = -1.0f;
        }
        return;
    }
    if (!IsPlayingRecording()) {
        view.read_recorded_frame = nullptr;
        view.read_context = nullptr;
        view.playback_earliest = 0.0f;
        view.playback_latest = 0.0f;
        for (float& t : view.elimination_times) {
            t = -1.0f;
        }
        return;
    }
    view.read_recorded_frame = ReadRecordedFrameHook;
    view.read_context = this;
    view.playback_earliest = recording->data.GetEarliestTime();
    view.playback_latest = recording->data.GetLatestTime();
    // A recording may hold fewer times than there are slots. With 5 stored times, slots 5 to 7
    // take kNotEliminated and so end up as -1 like any blade that stayed in.
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        // Not eliminated is stored as the largest float: never reached.
        const float at = i < recording->elimination_times.count ? recording->elimination_times.items[i]
                                                                : qcRaceReplay::kNotEliminated;
        view.elimination_times[i] = at >= qcRaceReplay::kNotEliminated ? -1.0f : at;
    }
}

// The replay flag alone does not suffice, because it can be set before the playback states are
// reached. An intro counts only when it leads into one of the two replay states, so the intro of a
// real race gives false.
bool qcClient::IsPlayingRecording() const
{
    return replay && recording != nullptr &&
           (state == kStateReplay || state == kStateSavedReplay ||
            (state == kStateIntro && (pending_state == kStateReplay || pending_state == kStateSavedReplay)));
}

// Moves the playing ring on by one frame in its present direction and returns false when there was
// none to read. In a time trial the ghost's ring is used and the session's recording is not
// touched, even if there is one.
bool qcClient::ReadRecordedFrame()
{
    if (settings.time_trial != 0) {
        // The ghost plays its own ring.
        if (time_trial == nullptr || time_trial->GetBestLapTime() == qcTimeTrial::kNoLapTime) {
            return false;
        }
        qsReplayFrameRing* ring = &time_trial->GetPlayingRing();
        qsServerKeyframe frame;
        return ring->IsForward() ? ring->ReadNext(frame, nullptr, true) : ring->ReadPrevious(nullptr, true);
    }
    if (recording == nullptr) {
        return false;
    }
    qsReplayFrameRing& ring = recording->data;
    qsServerKeyframe frame;
    const bool read =
        ring.IsForward() ? ring.ReadNext(frame, played_infos, true) : ring.ReadPrevious(played_infos, true);
    // The trace prints last_keyframe and not the local frame, because ReadPrevious is not given
    // that one and it would stay empty during a rewind.
    if (read && trace_states && last_keyframe.blade_count != 0) {
        const FcVector& p = last_keyframe.blades[0].position;
        std::fprintf(stderr, "replay frame %.4f %.4f %.4f %.4f\n", last_keyframe.server_time, p.x, p.y, p.z);
    }
    return read;
}

// followed_player is an index into the list from GetRacingPlayers, not a player slot, so the list
// is built afresh before it is used. The choice of the next index is left to
// qcRaceReplay::NextFollowedPlayer, which gets the blades that may be followed.
void qcClient::FollowNextPlayer()
{
    qcClientPlayer* racing[kPlayerSlots] = {};
    const u32 n = GetRacingPlayers(racing);
    bool followable[kPlayerSlots] = {};
    for (u32 i = 0; i < n; ++i) {
        // Eliminated blades and players without a blade cannot be followed; entries from n upwards
        // stay false.
        followable[i] = racing[i]->proxy != nullptr && !racing[i]->proxy->eliminated;
    }
    const u32 before = followed_player;
    followed_player = qcRaceReplay::NextFollowedPlayer(followed_player, n, followable);
    // The director's own shot carries on with the new blade.
    qcCameraDirector* director = qcCameraDirector::Get();
    // The shot is given a new target only when the index has changed and lies within the list,
    // since an index of n or more has no entry to take a proxy from.
    if (director != nullptr && followed_player != before && followed_player < n) {
        director->shot_state.SetTarget(racing[followed_player]->proxy);
    }
}

qsReplayOverlay::Context qcClient::ReplayPanelContext() const
{
    const qcCameraDirector* director = qcCameraDirector::Get();
    qsReplayOverlay::Context context;
    context.playback_time = p_track != nullptr ? p_track->playback_time : 0.0f;
    // With no director the panel is told that the cameras are manual.
    context.manual_cameras = director == nullptr || director->manual_replay != 0;
    context.frame_time = FcFrameClock::Global().application_frame_seconds;
    return context;
}

bool qcClient::IsOnReplayMenuPort(const qsLocalPlayer& slot) const
{
    // A slot without a controller or device counts as port 0, so it passes when the menu port is 0
    // or -1. The value -1 admits every port and is tested before the cast to unsigned.
    const u32 port =
        slot.controller != nullptr && slot.controller->device != nullptr ? slot.controller->device->GetPort() : 0;
    return replay_menu_port == -1 || static_cast<u32>(replay_menu_port) == port;
}

// Applies the replay panel to the recording once per update. The order matters: the panel reads
// its input first, its chosen control then sets the wished speed, and only the end of the method
// compares that speed with the current one and changes direction, speed and sound.
void qcClient::UpdateReplayPlayback()
{
    if (recording == nullptr) {
        return;
    }
    // The panel's camera controls pick shots among the session's players.
    FillCameraRace();
    qcRaceReplay& played = *recording;
    const float oldMagnitude = played.playback_speed;
    // The wished speed starts from the pause flag on every call. Rewind and fast forward therefore
    // hold only for updates in which the panel reports them as activated, after which playback
    // falls back to 1, or to 0 when paused.
    float newSpeed = replay_panel.paused != 0 ? 0.0f : 1.0f;
    qcCameraDirector* director = qcCameraDirector::Get();

    // The followed blade went out of the race: the camera moves on.
    qcClientPlayer* racing[kPlayerSlots] = {};
    const u32 n = GetRacingPlayers(racing);
    const bool directorManual = director != nullptr && director->manual_replay != 0;
    // Manual cameras are left on an eliminated blade until the viewer changes it; only the
    // automatic ones move on by themselves.
    if (followed_player < n && racing[followed_player]->proxy != nullptr &&
        racing[followed_player]->proxy->eliminated && !directorManual) {
        FollowNextPlayer();
    }

    // The panel's controls, from every local slot on the replay-menu port.
    const bool wasMinimised = replay_panel.minimised != 0;
    const qsReplayOverlay::Context context = ReplayPanelContext();
    for (u32 i = 0; i < kLocalSlots; ++i) {
        qsLocalPlayer& slot = local_players[i];
        if (slot.controller == nullptr || !IsOnReplayMenuPort(slot)) {
            continue;
        }
        replay_panel.HandleInput(slot.yoke, static_cast<s32>(i), context);
        const bool hide = qcYoke::IsPressEdge(slot.yoke.menu_b) || qcYoke::IsPressEdge(slot.yoke.menu_back);
        const bool show = qcYoke::IsPressEdge(slot.yoke.menu_a) || qcYoke::IsPressEdge(slot.yoke.menu_start);
        // While the panel is held minimised, the first press of one of these buttons only releases
        // the hold. minimised stays as it is, and it takes a later press to change it.
        if (replay_panel.keep_minimised != 0) {
            if (hide || show) {
                replay_panel.keep_minimised = 0;
            }
        } else if (replay_panel.minimised == 0 && hide) {
            replay_panel.minimised = 1;
        } else if (replay_panel.minimised != 0 && show) {
            replay_panel.minimised = 0;
        }
    }
    if (!wasMinimised && replay_panel.activated != 0) {
        switch (replay_panel.selected) {
        case qsReplayOverlay::kBeginning:
        case qsReplayOverlay::kEnd:
            if (replay_panel.selected == qsReplayOverlay::kBeginning) {
                played.JumpToStart();
            } else {
                played.JumpToEnd();
            }
            // Time gathered before the jump belongs to the old position and must not carry over to
            // the new one.
            if (p_track != nullptr) {
                p_track->playback_accumulator = 0.0f;
            }
            // The shot, its event and the timers were built on the moment before the jump, so the
            // director starts over.
            if (director != nullptr) {
                director->ClearEvent();
                director->shot_state.Reset();
                director->ResetEventTimers();
                director->SetTrailEffectsEnabled(false);
            }
            pending_reversal = true;
            break;
        case qsReplayOverlay::kRewind:
            newSpeed = kRewindSpeed;
            break;
        case qsReplayOverlay::kFastForward:
            newSpeed = kFastForwardSpeed;
            break;
        case qsReplayOverlay::kFrameAdvance:
            replay_panel.paused = 1;
            // newSpeed was chosen from the pause flag further up, so the pause set here reaches
            // the speed only on the next call.
            frame_step = true;
            break;
        case qsReplayOverlay::kChangeCamera:
            if (director != nullptr) {
                director->shot_state.Step(qsShotState::kForward, true, director);
            }
            break;
        case qsReplayOverlay::kChangeBlade:
            FollowNextPlayer();
            break;
        case qsReplayOverlay::kCameraMode:
            if (director != nullptr) {
                // Manual cameras start list 2 on the followed blade; back
                // on the automatic ones the shot steps on.
                if (director->manual_replay == 0) {
                    director->manual_replay = 1;
                    qiProxy* blade = followed_player < n && racing[followed_player]->proxy != nullptr
                                         ? racing[followed_player]->proxy
                                         : nullptr;
                    // blade may be null when nobody can be followed. If the shot cannot start, the
                    // shot state is reset so that the previous automatic shot does not run on in
                    // manual mode.
                    if (!director->shot_state.StartShot(kManualReplayList, 0, blade, nullptr, director, true)) {
                        director->shot_state.Reset();
                    }
                } else {
                    director->manual_replay = 0;
                    if (!director->shot_state.Step(qsShotState::kForward, true, director)) {
                        director->shot_state.Reset();
                    }
                }
                director->ResetEventTimers();
            }
            break;
        default:
            break;
        }
    }

    // Speed and direction: a sign against the direction turns the
    // recording round once; any speed but 1 silences the blades' sounds.
    const float oldSpeed = played.IsForward() ? oldMagnitude : -oldMagnitude;
    // Going from normal play to rewind compares 1 with -4: the recording is turned round and its
    // speed becomes 4. On the next call the old speed works out as -4, equal to the new one, so it
    // is not turned again. Letting go gives 1 against -4, which turns it forward. A pause gives 0,
    // which is against neither direction, so the recording keeps the one it had.
    if (newSpeed != oldSpeed) {
        const bool wasForward = played.IsForward();
        const bool against = (newSpeed < 0.0f && wasForward) || (newSpeed > 0.0f && !wasForward);
        if (against) {
            played.ReverseDirection(p_track != nullptr ? ReverseTrackClock : nullptr, p_track);
        }
        played.playback_speed = newSpeed < 0.0f ? -newSpeed : newSpeed;
        FiSoundDevice* device = GetSoundDevice();
        if (played.playback_speed != 1.0f) {
            // The volumes are saved only on the way into silence. Going from fast forward to pause
            // passes here again, and saving then would overwrite the real volumes with the zeros
            // set before.
            if (device != nullptr && !sound_muted) {
                for (u32 c = 0; c < kMutedCategories; ++c) {
                    muted_volumes[c] = device->GetVolume(c);
                    device->SetVolume(c, 0.0f);
                }
            }
            sound_muted = true;
        } else {
            if (device != nullptr && sound_muted) {
                for (u32 c = 0; c < kMutedCategories; ++c) {
                    device->SetVolume(c, muted_volumes[c]);
                }
            }
            sound_muted = false;
        }
    }
    // A frame step always goes forward.
    if (frame_step && !played.IsForward()) {
        played.ReverseDirection(p_track != nullptr ? ReverseTrackClock : nullptr, p_track);
    }
}

// Turns the finished race into its own replay, with the players and track already in the session.
// The recording is prepared first, and if that fails the session leaves the race without having
// changed any playback state.
void qcClient::PlayLastRace()
{
    qcClientPlayer* racing[kPlayerSlots] = {};
    const u32 n = GetRacingPlayers(racing);
    // The places follow the order of GetRacingPlayers, and entries from n upwards keep their
    // defaults. With no racing players a null pointer is passed instead.
    qsReplayPlayerPlace places[kPlayerSlots];
    for (u32 k = 0; k < n; ++k) {
        places[k].present = true;
        places[k].lap_count = racing[k]->lap_data.lap_count;
        places[k].overall_position = racing[k]->lap_data.overall_position;
    }
    if (recording == nullptr || !recording->PrepareLastRacePlayback(n != 0 ? places : nullptr)) {
        // Nothing was recorded: the race ends here.
        if (server != nullptr) {
            server->LeaveRace(own_connection);
        } else {
            ReturnToLobby();
        }
        return;
    }
    attract = false;
    replay_name = FcUnicodeString(u"lastgame");
    recording->SetClientConnection(this);
    recording->playback_speed = 1.0f;
    recording->previous_playback_speed = 1.0f;
    PushRecordedLapSamples();
    if (app != nullptr) {
        app->OnLastRaceReplay(*this);
    }
    followed_player = 0;
    replay = true;
    replay_played = 0.0f;
    ProxySessionView().end_of_playback = false;
    for (bool& held : replay_exit_held) {
        held = true;  // a button held from the race does not leave at once
    }

    // The proxies show the recording from now on: interpolated between its
    // frames, no effects left over from the race.
    for (u32 k = 0; k < n; ++k) {
        if (racing[k]->proxy != nullptr) {
            racing[k]->proxy->prediction = true;
        }
        racing[k]->state = qiPlayer::kStateRaceOver;
    }
    StopAllBladeEffects();
    qsServerKeyframe first;
    recording->data.GetEarliest(first);

    FcFrameClock& clock = FcFrameClock::Global();
    if (!clock.game_running) {
        clock.game_running = true;
        clock.game_skip = true;
    }
    sample_accumulator = 0.0f;
    last_server_time = 0.0f;
    paused = false;
    // FillPlaybackView asks IsPlayingRecording, which needs the replay flag and a replay state or
    // an intro leading to one. Both replay and this call therefore have to come before it, or the
    // view would be cleared instead of filled.
    BeginIntro(kStateReplay);
    replay_panel.Reset(recording);
    FillPlaybackView();
    qcClient::UpdateKeyframe(first);

    // The intro has been begun already, so a recording that skips it overrides that here: the
    // director goes straight to its event-driven mode with no shot left over, and the state is set
    // to the replay itself.
    if (qcRaceReplay::SkipsIntro(first.server_time)) {
        if (qcCameraDirector* director = qcCameraDirector::Get()) {
            director->SetMode(qcCameraDirector::kEventDriven);
            director->manual_replay = 0;
            director->shot_state.Reset();
            director->finished = 0;
        }
        PlayMusic(track_name, "racing");
        state = kStateReplay;
        NoteState();
    }
    if (p_track != nullptr) {
        p_track->playback_accumulator = 0.0f;
        // A time below 0 means that no playback position has been shown yet; the trace in
        // UpdateLastRacePlayback ignores such times. The clock and infos are reset before the
        // first frames are read.
        p_track->playback_time = -1.0f;
        std::fill(std::begin(played_infos), std::end(played_infos), qsReplayBladeInfo{});
    }
    ReadFourFrames(recording->data);
    hud_message_id = -1;
    hud_message_time = 0.0f;
}

// Advances one update of either kind of replay and decides whether it ends. After LeavePlayback
// has run, replay_left turns further calls into no-ops.
void qcClient::UpdateLastRacePlayback(float dt)
{
    if (replay_left) {
        return;
    }
    FillPlaybackView();
    if (trace_states && p_track != nullptr) {
        // Where the first blade was shown at which playback time (the
        // track's last update).
        qcClientPlayer* racing[kPlayerSlots] = {};
        if (GetRacingPlayers(racing) != 0 && racing[0]->proxy != nullptr && p_track->playback_time >= 0.0f) {
            const FcVector& p = racing[0]->proxy->display_state.position;
            std::fprintf(stderr, "replay blade %.4f %.4f %.4f %.4f\n", p_track->playback_time, p.x, p.y, p.z);
        }
    }
    // The attract playback takes no panel controls: any A or START ends it.
    // The others' panel works after their menus (HandleReplayMenus).
    const bool attractPlayback = state == kStateSavedReplay && attract;
    // The showing time adds up whichever way the recording runs, so rewinding does not win any
    // time back. A negative replay_length_limit switches the limit off.
    replay_played += dt;
    if (qcCameraDirector* director = qcCameraDirector::Get(); director != nullptr &&
                                                               director->mode != qcCameraDirector::kEventDriven) {
        director->SetMode(qcCameraDirector::kEventDriven);
    }
    // The replay ends at the recording's end or after its longest showing
    // (otherwise its menus leave it); an attract showing also on a new
    // press of A or START.
    // Without a recording there is nothing to play.
    bool leave = recording == nullptr || IsPlaybackFinished() || (replay_length_limit >= 0.0f && replay_played >= replay_length_limit);
    if (attractPlayback && recording != nullptr && p_track != nullptr) {
        // A showing lasts at most kAttractSeconds of the recording.
        leave = leave || AttractShowingEnds(p_track->playback_time, recording->data.GetEarliestTime(),
                                            recording->data.GetLatestTime());
    }
    // Only a fresh press leaves. The flags start as true, so with START held from the beginning
    // nothing happens; releasing it clears the flag and the next press ends the showing. The loop
    // goes on after leave is set, which keeps the flags of the other slots up to date.
    for (u32 i = 0; i < kLocalSlots && attractPlayback; ++i) {
        const qcYoke& yoke = local_players[i].yoke;
        const bool held = yoke.menu_start.pressed != 0 || yoke.menu_a.pressed != 0;
        leave = leave || (held && !replay_exit_held[i]);
        replay_exit_held[i] = held;
    }
    if (leave) {
        LeavePlayback();
    }
}

// Ends a playback once, however often it is called. The flag is set before the server or the lobby
// is called, so a call that comes back here from there does nothing.
void qcClient::LeavePlayback()
{
    if (replay_left) {
        return;
    }
    replay_left = true;
    // A replay left while paused, rewinding or in fast forward still has its sound categories at
    // 0, so their saved volumes are put back here.
    if (sound_muted) {
        if (FiSoundDevice* device = GetSoundDevice()) {
            for (u32 c = 0; c < kMutedCategories; ++c) {
                device->SetVolume(c, muted_volumes[c]);
            }
        }
        sound_muted = false;
    }
    // Remembered now, because leaving the race may change the state before it is needed below.
    const bool saved = state == kStateSavedReplay;
    if (server != nullptr) {
        server->LeaveRace(own_connection);
    } else {
        ReturnToLobby();
    }
    // A replay of the last race skips this part: its players belong to the session and stay
    // seated.
    if (saved) {
        // The recording's players were only lent to the playback.
        attract = false;
        replay = false;
        DropRecordedPlayers();
    }
}

// Gives the session's players the last lap times stored with the recording, matched by pid.
// PlayReplay must seat the recorded players first, since one without a counterpart in the session
// is passed over.
void qcClient::PushRecordedLapSamples()
{
    if (recording == nullptr) {
        return;
    }
    for (qiPlayer* recorded : recording->players) {
        const qcClientPlayer* source = CastObject<qcClientPlayer>(recorded);
        qcClientPlayer* player = recorded != nullptr ? GetPlayer(recorded->pid) : nullptr;
        if (source != nullptr && player != nullptr) {
            player->lap_times.Push(source->lap_data.last_lap_time);
        }
    }
}

void qcClient::DropRecordedPlayers()
{
    // Recorded players are recognised by this owner number alone, so it must be the same own + 1
    // that PlayReplay seats them with. Players of the own connection do not match and stay.
    const u8 owner = static_cast<u8>(own_connection + 1);
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        if (players[i] != nullptr && players[i]->cid == owner) {
            DropPlayer(static_cast<u8>(i));
        }
    }
}

// Loads a saved recording and sets up a whole session around it: players, track, race start and
// first frames. A true return means the playback is running; on false, replay_error holds the
// reason and the replay and attract flags are cleared.
bool qcClient::PlayReplay(const qsReplayRequest& request)
{
    // 1. What an earlier playback left goes first.
    if (recording != nullptr) {
        recording->Destroy();
        recording = nullptr;
        // The panel keeps its own pointer to the recording, which would dangle after the Destroy
        // above.
        replay_panel.recording = nullptr;
    }
    DropRecordedPlayers();
    replay = true;
    // Settings of an earlier race must not stay, since a set time_trial would send
    // ReadRecordedFrame to the ghost's ring and not to this recording.
    settings = qsRaceSettings{};
    replay_request = request;
    replay_name = request.name;
    attract = request.attract != 0;
    replay_menu_port = request.port;
    replay_error = FcString();

    // 2. The recording, checked whole before anything of it is used.
    FcString reason;
    qcRaceReplay* loaded = nullptr;
    if (request.from_file != 0) {
        loaded = LoadReplayFile(NarrowName(request.name), reason);
    } else {
        loaded = qcRaceReplay::LoadFromStorage(GetApplicationStorageDevice(), request.name,
                                               pump != nullptr ? PumpWhileLoading : nullptr, this, replay_load_polls,
                                               reason);
    }
    // The steps below start the race from the earliest frame, so at least one must be there.
    if (loaded != nullptr && loaded->data.GetStoredCount() == 0) {
        // Nothing to show: refused like a damaged one.
        reason = FcString((NarrowName(request.name) + ": the recording holds no frames").c_str());
        loaded->Destroy();
        loaded = nullptr;
    }
    // 3.
    auto fail = [this, &reason]() {
        hud_message_id = -1;
        hud_message_time = 0.0f;
        replay = false;
        attract = false;
        // reason is captured by reference, so a text assigned after this lambda is made, as for a
        // missing track, is the one reported. The lambda frees nothing: whoever calls it has to
        // release the recording first.
        replay_error = reason;
        return false;
    };
    if (loaded == nullptr) {
        return fail();
    }
    recording = loaded;

    // 4. From the earliest retained frame, forward, into this session.
    recording->PrepareLoadedPlayback();
    recording->SetClientConnection(this);
    recording->playback_speed = 1.0f;
    recording->previous_playback_speed = 1.0f;

    // 5. The recorded players, owned by no console (own + 1).
    const u8 owner = static_cast<u8>(own_connection + 1);
    for (qiPlayer* recorded : recording->players) {
        const qcClientPlayer* source = CastObject<qcClientPlayer>(recorded);
        // A recorded player with state 0 is seated as racing, and so is one that is not a
        // qcClientPlayer.
        const u32 playerState = source != nullptr && source->state != 0 ? source->state : qiPlayer::kStateRacing;
        // The recorded pid is kept, as PushRecordedLapSamples looks the seated players up by it.
        SeatPlayer(owner, recorded->pid, recorded->pid, 0, recorded->profile, static_cast<u8>(recorded->control_method),
                   playerState);
    }
    PushRecordedLapSamples();

    // 6. The race's track, shown by the playback.
    followed_player = 0;
    qcClient::LoadTrack(recording->track_name, recording->lap_count);
    // A missing track is a failure only when there is an application. Without one the playback
    // goes on, which is why later steps test p_track.
    if (app != nullptr && p_track == nullptr) {
        // The message is put together first because it takes the track name from the recording,
        // which is destroyed a few lines down.
        reason = FcString((NarrowName(request.name) + ": the recorded track \"" + recording->track_name.GetChars() +
                           "\" could not be loaded").c_str());
        UnloadRace();
        DropRecordedPlayers();
        recording->Destroy();
        recording = nullptr;
        state = kStateLobby;
        NoteState();
        return fail();
    }

    // 7. The earliest frame starts the race as the server's would; the
    // players keep their lap samples (the session is in playback already).
    qsServerKeyframe first;
    recording->data.GetEarliest(first);
    const FcArray<u8> positions = recording->initial_positions;
    // Set before the race is initialised, so that IsPlayingRecording already answers true during
    // the two calls below.
    state = kStateSavedReplay;
    qcClient::RaceInitialised(first, positions);
    qcClient::StartRace();
    for (qcClientPlayer* player : players) {
        if (player != nullptr && player->proxy != nullptr) {
            player->proxy->prediction = true;
        }
    }
    replay_played = 0.0f;
    ProxySessionView().end_of_playback = false;
    for (bool& held : replay_exit_held) {
        held = true;  // a button held into the playback does not leave at once
    }
    // As in PlayLastRace, the intro comes before FillPlaybackView so that the view sees a session
    // in playback.
    BeginIntro(kStateSavedReplay);
    replay_panel.Reset(recording);
    FillPlaybackView();

    // 8.
    if (p_track != nullptr) {
        p_track->playback_accumulator = 0.0f;
        p_track->playback_time = -1.0f;
        std::fill(std::begin(played_infos), std::end(played_infos), qsReplayBladeInfo{});
    }
    ReadFourFrames(recording->data);
    if (p_track != nullptr) {
        const float still = 0.0f;
        // A step of zero runs the track once on the frames just read without adding any time.
        p_track->Update(still);
    }

    // 9. A recording from the middle of a race has no intro.
    if (qcRaceReplay::SkipsIntro(first.server_time)) {
        if (qcCameraDirector* director = qcCameraDirector::Get()) {
            director->SetMode(qcCameraDirector::kEventDriven);
            director->manual_replay = 0;
            director->shot_state.Reset();
            director->finished = 0;
        }
        // BeginIntro ran after the state was first set, so it is set again here to leave the
        // intro.
        state = kStateSavedReplay;
        NoteState();
    }
    // 10.
    hud_message_id = -1;
    hud_message_time = 0.0f;
    return true;
}

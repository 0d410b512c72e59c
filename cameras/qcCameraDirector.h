#pragma once

#include "cameras/events/qsReplayEvent.h"
#include "cameras/items/qiCameraProvider.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/qsAirStreakSet.h"
#include "cameras/shots/qsCameraShotList.h"
#include "cameras/shots/qsShotState.h"
#include "core/containers/FcMap.h"
#include "core/string/FcString.h"

class FiListener;
class qcAirItem;
class qcClientTrack;
class qcYoke;
struct FsCameraFrame;
struct qsServerKeyframe;
class qiReplayFrameSource;
struct qsCameraRace;
struct qsCameraRoster;

// Decides what every view of a race shows. One director lives for the whole
// run (the client application makes it after its start-up stages and keeps
// it in the global below). It owns the 27 shot lists, the camera context it
// hands to cameras, a shot state of its own, and the track's cameras by
// type name, through which it is the camera provider of track cameras.
class qcCameraDirector : public qiCameraProvider {
public:
    enum Mode : u32 { kInGame = 0, kEventDriven = 1, kPreRace = 2, kPostRace = 3 };
    static constexpr u32 kTrackCameraBuckets = 11;
    static constexpr u32 kViewCount = 4;
    // The events a scan starts with room for (the array grows beyond).
    static constexpr u32 kEventCapacity = 50;

    // Builds the lists and the map, and becomes the global director when
    // there is none yet.
    qcCameraDirector();
    // Stops being the global director (when it was), releases the listener.
    virtual ~qcCameraDirector();
    qcCameraDirector(const qcCameraDirector&) = delete;
    qcCameraDirector& operator=(const qcCameraDirector&) = delete;

    // The one director, or null outside its lifetime.
    static qcCameraDirector* Get() { return s_director; }

    // False when the constructor ran out of memory building the lists.
    bool IsBuilt() const { return m_built; }

    // The track cameras, by name:
    //   "CAM_TrackDolly" / "CAM_TrackFixed": the first camera of that class
    //     (map order) usable for target;
    //   "": with a class, the first camera of that class; without, null;
    //   any other name: that entry when it fits the class.
    qiCameraItem* FindCamera(const FcString& type_name, FiClass* required_class, qiProxy* target) override;

    // A client track was built: a new listener (with a sound device), the
    // track kept, pre-race mode.
    void Attach(qcClientTrack* track);
    // The race was unloaded: the context's shot cleared, pre-race mode, the
    // own shot state reset.
    void Reset();
    // The client track is being torn down: its cameras leave the map, the
    // listener goes, and the director forgets the track.
    void DetachTrack();
    // A new phase of the race; every shot state resets at its next Advance.
    void SetMode(u32 new_mode);
    // blade is going away: every reference of the context to it is dropped,
    // and the own shot state is reset.
    void ForgetTarget(qcBladeProxy* blade);
    // The finish line's lap distance, into the offsets of the three shots
    // that stand on it (lists 11, 15, 16), in world units.
    void SetFinishLinePosition(float z);

    // Once per local view and frame (frame[0] is dt in seconds): advances
    // the view's shot state (the focus blade's, else the director's own),
    // lets the mode start shots, and fills out with the camera's frame.
    // False, out untouched, when the view has no camera.
    bool UpdateView(const float* frame, u32 view, const qcYoke* controls, FsCameraFrame& out);
    // The context's camera is a track camera, or a generated camera whose
    // shot is not bound to the blade.
    bool IsTrackOrGeneratedShot() const;
    // The trail effects of every blade are hidden (and their particles
    // released) or shown again.
    virtual void SetTrailEffectsEnabled(bool enabled);

    // The mode handlers UpdateView runs on the view's shot state.
    void UpdateInGame(qsShotState& state, u32 view, const qcYoke* controls, qiCameraProvider* provider);
    void UpdatePreRace(qsShotState& state, qiCameraProvider* provider);
    void UpdatePostRace(qsShotState& state, qiCameraProvider* provider);
    // Scatters the view's streak points around a head or cockpit camera.
    void UpdateAirStreaks(u32 view, float dt);

    // Event-driven mode (replays): cuts to the shot list of the coming
    // event a little before it happens, random blade and track shots
    // between events, the viewer's manual cameras on request.
    void UpdateEventDriven(const float* frame, qsShotState& state, qiCameraProvider* provider);
    // Picks the pending event among those ahead; true when it is due now.
    bool UpdateEventSchedule();
    // Reads the recording seconds ahead of the playback position for
    // events, sorted by time; nothing without a positive sample rate.
    void ScanReplayForEvents(float seconds);
    // The events of blade (a player index) between two successive frames,
    // appended to events; other is the nearest other blade (-1 none).
    static void DetectBladeEvents(u8 blade, s32 other, const qsServerKeyframe& previous,
                                  const qsServerKeyframe& current, const qsReplayRaceRecord& previous_record,
                                  const qsReplayRaceRecord& current_record, u32 lap_count,
                                  FcArray<qsReplayEvent>& events, bool record_all_kinds);
    void ClearEvent();
    void ResetEventTimers();
    // The recording being played (the one the session pushed into the
    // attached track, null when none plays) and the track's playback clock
    // and time (0 without a track).
    virtual qiReplayFrameSource* GetReplaySource() const;
    virtual float GetPlaybackTime() const;
    virtual float GetTrackTime() const;

    // Shot selection (used by every shot state).
    //
    // Whether shot of list can play on self and other, and with what: the
    // targets its selectors give, its camera from the provider (the first
    // target's own provider when the shot says so), or for a "Random" shot
    // the shot drawn from its source list.
    bool TestShot(s32 list, s32 shot, qiProxy* self, qiProxy* other, qiCameraProvider* provider,
                  qsShotCandidate& out);
    // The playable shots of list, in order, at most capacity of them.
    u32 CollectShots(qsShotCandidate* out, u32 capacity, s32 list, qiProxy* self, qiProxy* other,
                     qiCameraProvider* provider);
    // The blade a target selector names (see qsCameraShot::Selector).
    qiProxy* SelectShotTarget(qiProxy* self, u32 selector, bool second, qiProxy* other);

    // The list, or null for an index out of range.
    qsCameraShotList* GetList(s32 index);

    // The session's blades and the lap length, as the selectors read them.
    virtual qsCameraRoster GetRoster() const;
    // The session's players, pause and local controllers, as the handlers
    // read them: the record the session pushed into the attached track.
    virtual qsCameraRace GetRace() const;

    // Print the event-driven cuts and the changes of followed blade on
    // standard error.
    bool trace = false;
    u32 mode = kPreRace;
    u8 finished = 0;
    // The pre-race intro was ended by a player's button, not by its shots.
    u8 skipped = 0;
    qcClientTrack* client_track = nullptr;
    qsShotState shot_state;
    qsCameraContext context;
    FcMap<FcString, qiCameraItem*> track_cameras;
    u8 manual_control = 1;
    u8 fast_playback = 0;
    u8 manual_replay = 0;
    u8 trails_suppressed = 0;
    // Usage counts of lists 5 and 3 for the random replay shots.
    FcArray<u32> track_shot_usage;
    FcArray<u32> blade_shot_usage;
    qsCameraShotList lists[kCameraShotListCount];
    FiListener* listener = nullptr;
    // The events of the last scan and the one pending.
    FcArray<qsReplayEvent> events;
    s32 next_event = -1;
    u32 pending_priority = 0;
    float pending_time = 0.0f;
    s32 pending_kind = -1;
    u8 pending_blade = 0;
    u8 pending_other = 0;
    u8 pending_started = 0;
    float rescan_timer = 0.0f;
    float random_blade_time = 0.0f;
    float random_blade_interval = 0.0f;
    qsAirStreakSet view_streaks[kViewCount];
    // The streaks the air item draws: the last updated view's, or none.
    qsAirStreakSet* air_streaks = nullptr;
    // The item that draws them, owned: linked into the attached track's
    // root node, unlinked by Reset.
    qcAirItem* air_item = nullptr;

    // The listener's velocity, kept across views and calls.
    struct ListenerMotion {
        const qiCameraItem* camera = nullptr;
        FcVector position;
        FcVector velocity;
    };
    ListenerMotion listener_motion;

private:
    // The random replay shots placed along the track: the list they come
    // from, and how many of them are tried for one that sees its blade.
    static constexpr s32 kRandomTrackShots = 5;
    static constexpr u32 kTrackShotTries = 4;
    void StartRandomReplayShot(qsShotState& state);
    // Whether the state plays a shot of the track's generated camera on a
    // blade (whose eye the track may hide it from).
    static bool IsTrackShotOnABlade(const qsShotState& state);
    // Whether the eye of the state's freshly begun track shot on a blade
    // sees it; true for any other shot.
    bool SeesItsBlade(qsShotState& state);
    // Adds dt to the state's hidden time while the track stands between the
    // eye and the blade of a track shot that gives way when its blade is
    // hidden (a random replay shot, or a shot after the finish); clears it
    // otherwise. An event's shot waits for its blade to come into view.
    void KeepHiddenTime(qsShotState& state, const FcVector& eye, float dt) const;
    bool IsHumanPlayer(u32 player) const;
    qiProxy* PlayerBlade(u32 player) const;

    static inline qcCameraDirector* s_director = nullptr;
    bool m_built = false;
};

// The blades of the race as the camera code sees them: for each of the
// session's player slots in index order, whether it exists, its blade, its
// control method (0 human, 2 computer), whether it has finished the race and
// its lap distance. Gathered in one place (CameraLinks.cpp) from the client
// track and the record the session pushed into it, so that the selection
// rules work on it alone.
struct qsCameraRoster {
    static constexpr u32 kMaxPlayers = 12;
    struct Entry {
        bool exists = false;
        qiProxy* blade = nullptr;
        u32 control = 0;
        bool finished = false;
        float lap_distance = 0.0f;
    };
    // The session's player count (slots below it may still be empty).
    u32 player_count = 0;
    Entry players[kMaxPlayers];
    // The lap length of the loaded track (0 without one).
    float lap_length = 0.0f;

    // The players whose blades a client track shows, with the session's
    // player count; an empty roster without a track or a session.
    static qsCameraRoster FromTrack(qcClientTrack* track);
};

// A random blade of the roster other than exclude that has not finished,
// with filter of the control method kind: only when there is more than one
// player or no exclude; when filtering for humans (kind 0) finds none, a
// computer blade instead. Null when none fits.
qiProxy* PickRandomBlade(const qsCameraRoster& roster, qiProxy* exclude, bool filter, u32 kind);
// A random blade of the roster, finished or not; null when it has none.
qiProxy* PickAnyBlade(const qsCameraRoster& roster);
// The blade nearest ahead of (behind) self along the lap of length
// the lap, across the start line too; null when none, or with a single
// player.
qiProxy* FindNearestAhead(const qsCameraRoster& roster, qiProxy* self);
qiProxy* FindNearestBehind(const qsCameraRoster& roster, qiProxy* self);

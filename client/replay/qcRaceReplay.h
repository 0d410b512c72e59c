#pragma once

#include "client/replay/qiReplayFrameListener.h"
#include "client/replay/qsReplayFrameRing.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "gui/qcGUIStorage.h"

class FcUnicodeString;
class FiStorageDevice;
class qiClientConnection;
class qiPlayer;

// Stored form of the ring as a reflected field: its own Write and Read.
FiOutputArchive& Write(FiOutputArchive& archive, const qsReplayFrameRing& ring);
FiInputArchive& Read(FiInputArchive& archive, qsReplayFrameRing& ring);

// One recorded race: who raced, where they started, the track, the laps, the
// frames and when each player was eliminated. While it plays, every frame its
// ring delivers goes to the client session as if the race server sent it.
class qcClientPlayer;
class qcRaceReplay : public FiObject, public qiReplayFrameListener {
    FC_DECLARE_CLASS(qcRaceReplay);

public:
    static constexpr float kNotEliminated = 3.40282347e38f;
    static constexpr u32 kPlayerSlots = 8;
    static constexpr u32 kLocalSlots = 4;

    qcRaceReplay();
    // A copy shares the player objects; only the original destroys them.
    qcRaceReplay(const qcRaceReplay& other);
    qcRaceReplay& operator=(const qcRaceReplay&) = delete;
    ~qcRaceReplay() override;

    void PostLoad() override {}

    // Checks what a loaded file gave before anything uses it: every player
    // index below eight, one elimination time per player slot. False with
    // the reason when the recording cannot be played.
    bool CheckLoaded(FcString& reason);

    // The file form (a binary object file with the recording at its top):
    // false when it could not be written whole.
    bool Save(FcArray<u8>& bytes);
    // A recording from a file's bytes, checked whole (CheckLoaded); null
    // with the reason, naming the file, when anything in it is damaged.
    static qcRaceReplay* Load(const u8* bytes, u32 size, const char* fileName, FcString& reason);
    // A copy of its own through the stored form (its players and frames
    // owned by the copy), for a save that outlives this recording; null
    // with the reason when it cannot be made.
    qcRaceReplay* MakeSaveCopy(FcString& reason);
    // The figures a replay save's header holds: track, time span, laps and
    // players.
    qcGUIStorage::qsReplayHeader GetSaveHeader() const;

    // Where playback time t stands: 0 at or before the earliest time, 1 at
    // or after the latest, 2 between.
    u32 GetPlaybackPosition(float playbackTime) const;
    // Whether replay control 0 to 9 may be operated at playback time t;
    // manualCameras is true without a camera director or while it is in
    // manual mode. position, when given, receives GetPlaybackPosition.
    bool GetControlAvailability(u32 control, float playbackTime, bool manualCameras, u32* position = nullptr) const;

    // What a change of playback speed asks of the sound: nothing, silence
    // for categories 0 and 1 (any speed but exactly 1), or their volumes back.
    enum SoundChange : u8 { kSoundUnchanged, kSoundMute, kSoundRestore };
    // The session's speed request (0 paused, 1 play, -4 rewind, 4 fast
    // forward): a sign against the direction reverses the recording once;
    // the playback speed becomes the magnitude.
    SoundChange RequestPlaybackSpeed(float newSpeed);
    // Jumps for the beginning and end controls: the recording is turned to
    // run away from the end jumped to, the cursor set, and four frames read
    // so the proxies have their snapshots.
    void JumpToStart();
    void JumpToEnd();
    // Readies the recording just raced for playback: the last frame again a
    // second later, the cursor at the earliest frame, forward. False (and
    // nothing changed) when nothing was recorded. places are the session's
    // player slots for the added frame (null: the blades in order).
    bool PrepareLastRacePlayback(const qsReplayPlayerPlace* places = nullptr);
    // Readies a loaded recording: cursor at the earliest frame, forward.
    void PrepareLoadedPlayback();
    // A playback whose first frame is more than 5 s into the race skips the
    // intro.
    static bool SkipsIntro(float firstFrameTime) { return firstFrameTime > 5.0f; }
    // The player to follow after current: the next of the racing players
    // (wrapping) whose blade can be followed; current when there is none.
    static u32 NextFollowedPlayer(u32 current, u32 racingPlayers, const bool* followable);

    // Whether playback time t has reached the latest stored frame.
    bool IsPlaybackAtEnd(float playbackTime) const { return playbackTime >= data.GetLatestTime(); }
    // Writes the recording as a binary object file through the writable
    // volumes (attract recordings go to the content overlay, never into the
    // installed content).
    static bool SaveToFile(qcRaceReplay* recording, const char* fileName);

    // A saved recording from the save storage: the device is polled while
    // it is busy, pump running between polls (the frame pump keeps the
    // screen alive), for at most maxPolls polls. Null with the reason,
    // naming the save, without a device, on a failure or a time-out, or when
    // the save is not a sound recording.
    static qcRaceReplay* LoadFromStorage(FiStorageDevice* device, const FcUnicodeString& name, void (*pump)(void*),
                                         void* context, u32 maxPolls, FcString& reason);

    // A player of the race being recorded: a copy of its index, record and
    // control method.
    void AddPlayer(const qiPlayer& source);
    // The lap record of the listed players with the source's index.
    void StoreLapData(const qcClientPlayer& source);

    // Delivers a played frame to the session.
    void OnReplayFrame(const qsServerKeyframe& frame) override;
    // Turns playback round: both forward flags toggle, up to five frames in
    // the new direction reach the session, and the track's playback clock is
    // mirrored (reverseClock, when given, does that).
    void ReverseDirection(void (*reverseClock)(void*) = nullptr, void* context = nullptr);

    void SetClientConnection(qiClientConnection* connection) { m_connection = connection; }
    qiClientConnection* GetClientConnection() const { return m_connection; }
    bool IsForward() const { return m_forward != 0; }

    // Reflected, in the stored order.
    FcPOD32Array<qiPlayer*> players;  // owned unless this is a copy
    FcArray<u8> initial_positions;
    FcString track_name;
    u8 lap_count = 0;
    qsReplayFrameRing data;
    FcPOD32Array<float> elimination_times;

    float playback_speed = 1.0f;
    float previous_playback_speed = 1.0f;

private:
    qiClientConnection* m_connection = nullptr;
    u8 m_forward = 1;
    bool m_ownsPlayers = true;
};

/*
 * Stages a world for the camera director out of plain public members: the overridden queries hand
 * back whatever the test last assigned, so a change takes effect at the next query. A camera
 * request made to a blade goes on to the current director, which therefore has to exist for a
 * camera to be found. A recording plugged in as the director's source supplies replay frames one
 * by one. Blades and source are held as bare pointers and never freed here, so the test must keep
 * them alive while the director can use them.
 */
#pragma once

// A director whose race, replay and roster are what the test sets, with the
// trail switches counted; and a blade that finds its cameras through the
// director, as a blade proxy without cameras of its own does.

#include "blades/qiProxy.h"
#include "cameras/events/qiReplayFrameSource.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/qsCameraRace.h"
#include "sim/ai/qsAISegmentCursor.h"

#include <vector>

class DirectedBlade : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    const FcVector* GetVelocity() const override { return &velocity; }
    const FcVector* GetPosition() const override { return &position; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString& name, FiClass* cls, qiProxy* target) override
    {
        // Looked up on every call, so the blade follows whichever director is current; with none,
        // the answer is null.
        qcCameraDirector* director = qcCameraDirector::Get();
        return director != nullptr ? director->FindCamera(name, cls, target) : nullptr;
    }

    FcVector velocity;
    FcVector position;
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
};

class StagedDirector : public qcCameraDirector {
public:
    qsCameraRoster GetRoster() const override { return roster; }
    qsCameraRace GetRace() const override { return race; }
    qiReplayFrameSource* GetReplaySource() const override { return source; }
    float GetPlaybackTime() const override { return playback_time; }
    float GetTrackTime() const override { return track_time; }
    // Every call is kept in order, repeats included, so a test can check the sequence as well as
    // the final state.
    void SetTrailEffectsEnabled(bool enabled) override { trail_switches.push_back(enabled); }

    // Players in index order with their control methods (0 human, 2
    // computer).
    void SetPlayers(std::vector<qiProxy*> blades, std::vector<u32> controls)
    {
        // Cleared first, so that a shorter list leaves no players from an earlier call. Lap
        // distances stay at their defaults and are not taken from the blades' cursors.
        roster = qsCameraRoster{};
        roster.player_count = static_cast<u32>(blades.size());
        roster.lap_length = 1000.0f;
        for (u32 i = 0; i < blades.size(); ++i) {
            roster.players[i].exists = true;
            roster.players[i].blade = blades[i];
            // controls needs an entry for each blade.
            roster.players[i].control = controls[i];
        }
        // Only these two fields change; the rest of race keeps what the test set before.
        race.has_client = true;
        race.player_count = roster.player_count;
    }

    qsCameraRoster roster;
    qsCameraRace race;
    qiReplayFrameSource* source = nullptr;
    float playback_time = 0.0f;
    float track_time = 0.0f;
    std::vector<bool> trail_switches;
};

// A recording held as a list of decoded frames, read forward from a
// position, as the client's playback ring gives them.
class RecordedFrames : public qiReplayFrameSource {
public:
    struct Frame {
        qsServerKeyframe keyframe;
        qsReplayRaceRecord records[qsServerKeyframe::kMaxBlades];
    };

    float GetPlaybackSpeed() const override { return speed; }
    float GetPreviousSpeed() const override { return previous_speed; }
    // Stays false even when a test sets a negative speed.
    bool IsPlayingBackwards() const override { return false; }
    float GetEarliestTime() const override { return earliest; }
    u32 GetLapCount() const override { return laps; }
    float GetSampleRate() const override { return sample_rate; }
    u32 GetReadPosition() const override { return read; }
    void SetReadPosition(u32 position) override { read = position; }
    bool ReadFrame(qsServerKeyframe& frame, qsReplayRaceRecord (&records)[qsServerKeyframe::kMaxBlades]) override
    {
        // Counted before the end check, so failed reads count too. With two frames, three calls
        // give true, true, false and leave read at 2 and reads at 3. A failed read leaves the
        // caller's frame and records untouched.
        ++reads;
        if (read >= frames.size()) {
            return false;
        }
        frame = frames[read].keyframe;
        for (u32 i = 0; i < qsServerKeyframe::kMaxBlades; ++i) {
            records[i] = frames[read].records[i];
        }
        ++read;
        return true;
    }

    std::vector<Frame> frames;
    float speed = 1.0f;
    float previous_speed = 1.0f;
    float earliest = 0.0f;
    u32 laps = 3;
    float sample_rate = 0.4f;
    // An index into frames, not a time.
    u32 read = 0;
    u32 reads = 0;
};

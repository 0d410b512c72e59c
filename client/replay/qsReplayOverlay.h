#pragma once

#include "core/CoreTypes.h"

class qcRaceReplay;
class qcYoke;

// The state of the replay control panel: which of the ten controls is
// selected and being operated, pause, and the reveal of the panel with the
// eject control blinking when playback reaches its end.
struct qsReplayOverlay {
    static constexpr u32 kControls = 10;
    static constexpr u32 kBeginning = 0;
    static constexpr u32 kRewind = 1;
    static constexpr u32 kPlayPause = 2;
    static constexpr u32 kFastForward = 3;
    static constexpr u32 kFrameAdvance = 4;
    static constexpr u32 kEnd = 5;
    static constexpr u32 kChangeCamera = 6;
    static constexpr u32 kChangeBlade = 7;
    static constexpr u32 kCameraMode = 8;
    static constexpr u32 kEject = 9;
    static constexpr float kEndBlinkSeconds = 2.0f;
    static constexpr float kEndFinished = -1.0f;

    // What the panel needs to know of the session each frame.
    struct Context {
        float playback_time = 0.0f;  // the track's playback clock (0 without a track)
        bool manual_cameras = true;  // no director, or the director in manual mode
        float frame_time = 0.0f;     // seconds of this application frame
    };

    // One local player's controls for this frame.
    void HandleInput(const qcYoke& controls, s32 player, const Context& context);
    // Whether button i is drawn selected (the eject button blinks at the end).
    bool IsDrawnSelected(u32 control) const;
    // The progress bar's fraction of the recording played, 0 to 1; a
    // recording of one frame (no span) counts as played at its end.
    float GetProgress(float playbackTime) const;
    // The alpha a button is drawn at.
    float GetButtonAlpha(u32 control, const Context& context) const;
    // Selects the control when it may be operated now; whether the control
    // is the selected one afterwards.
    bool RequestMode(u32 control, const Context& context);
    // Back to the state of a replay starting.
    void Reset(qcRaceReplay* played);

    u8 minimised = 0;
    u8 keep_minimised = 0;
    s32 selected = 0;
    u8 activated = 0;
    s32 activating_player = 0;
    u8 paused = 0;
    float end_timer = 0.0f;
    qcRaceReplay* recording = nullptr;  // not owned
};

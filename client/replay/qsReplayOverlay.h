#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "services/resource/FcResourcePtr.h"

class FiObject;
class qcRaceReplay;
class qcYoke;

// The replay control panel: which of the ten controls is selected and being
// operated, pause, the reveal of the panel with the eject control blinking
// when playback reaches its end, and the panel drawn with its fourteen
// textures at the bottom right of the screen.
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
    // The art, in load order: the twelve icons, the button plate and the
    // panel corner.
    static constexpr u32 kTextures = 14;
    static constexpr u32 kTexButtonPlate = 12;
    static constexpr u32 kTexCorner = 13;
    static const char* const kTextureNames[kTextures];
    // The panel's size and its distance from the screen's right and bottom
    // edges.
    static constexpr float kPanelWidth = 334.0f;
    static constexpr float kRightMargin = 30.0f;
    static constexpr float kBottomMargin = 10.0f;
    static constexpr float kButtonSize = 32.0f;
    static constexpr float kButtonStep = 33.0f;
    static constexpr float kBarWidth = 328.0f;
    static constexpr float kBarHeight = 3.0f;

    // What the panel needs to know of the session each frame.
    struct Context {
        float playback_time = 0.0f;    // the track's playback clock (0 without a track)
        bool manual_cameras = true;    // no director, or the director in manual mode
        float frame_time = 0.0f;       // seconds of this application frame
        bool director_manual = false;  // a director exists and is in manual mode
    };

    // What the caption names besides the replay time: the director's
    // current camera while it is in manual mode, and the followed blade.
    struct Subjects {
        const FiObject* manual_camera = nullptr;
        const FiObject* followed = nullptr;
    };

    // The panel rectangle for a screen and the font's line height.
    struct Layout {
        float x0 = 0.0f;
        float y0 = 0.0f;
        float height = 0.0f;
        float line_height = 0.0f;
    };
    static Layout GetLayout(float screenWidth, float screenHeight, float lineHeight);
    // Which of the fourteen textures a control's button shows, and the key
    // of its label, by the pause and the director's mode.
    static u32 GetIconSlot(u32 control, bool paused, bool directorManual);
    static const char* GetLabelKey(u32 control, bool paused, bool directorManual);
    // The key of a camera's name in the caption; null for a camera the
    // panel does not name.
    static const char* GetCameraNameKey(const FiObject* camera);

    // Takes a reference on each of the fourteen textures (the new one before
    // the old goes); a texture that is missing stays null.
    void LoadTextures();
    // Lets go of the fourteen references, last first.
    void ReleaseTextures();
    FiResource* GetTexture(u32 slot) const { return slot < kTextures ? textures[slot].Get() : nullptr; }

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
    bool RequestReplayOverlayMode(u32 control, const Context& context);
    // Back to the state of a replay starting (the textures stay).
    void Reset(qcRaceReplay* played);
    // The text of the caption above the buttons: the camera or blade named
    // when control 6 or 7 is selected, else the replay time.
    FcString GetCaption(const Context& context, const Subjects& subjects) const;
    // Draws the panel (or its one-line caption when minimised) over the
    // whole screen with game font 3 and the shared 2D batch.
    void Draw(const Context& context, const Subjects& subjects, float screenWidth, float screenHeight) const;

    u8 minimised = 0;
    u8 keep_minimised = 0;
    s32 selected = 0;
    u8 activated = 0;
    s32 activating_player = 0;
    u8 paused = 0;
    float end_timer = 0.0f;
    qcRaceReplay* recording = nullptr;  // not owned
    FcResourcePtr textures[kTextures];
};

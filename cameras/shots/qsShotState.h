#pragma once

#include "cameras/motion/qsGeneratedCameraOutput.h"
#include "cameras/motion/qsGeneratedCameraState.h"
#include "core/containers/FcArray.h"

class qiCameraItem;
class qiCameraProvider;
class qiProxy;
class qcCameraDirector;

// One shot found fit to play (the director's TestShot and CollectShots):
// the shot tested, its camera and targets and duration, and the list and
// shot actually begun (for a "Random" shot, the one drawn from its source).
struct qsShotCandidate {
    s32 shot = -1;
    qiCameraItem* camera = nullptr;
    qiProxy* target = nullptr;
    qiProxy* second_target = nullptr;
    float duration = 0.0f;
    s32 list_begun = -1;
    s32 shot_begun = -1;
};

// Plays the director's shot lists for one viewer: the list and shot played,
// the camera found for it, its two targets, how long it has run, and the
// generated-camera motion of the shot. The director owns one and every blade
// proxy owns one. Every operation that reads the lists goes through the
// director's global and fails (false, nothing changed) without it.
class qsShotState {
public:
    enum Flags : u32 { kSingleShot = 1 };
    enum Direction : u32 { kForward = 0, kBack = 1 };

    qsShotState();

    // Starts shot of list on self and other when the director's TestShot
    // finds it playable. Else, with fallback, steps forward (wrapping) from
    // that shot; when even that fails, list and shot are left as they were.
    bool StartShot(s32 list, s32 shot, qiProxy* self, qiProxy* other, qiCameraProvider* provider, bool fallback);
    // Starts a playable shot of list at random, as a single shot: never the
    // list's current shot while another is playable. With usage counts
    // (indexed by shot) the least used shots are preferred and the chosen
    // one's count goes up. False, nothing changed, when none is playable.
    // A shot index beyond the counts' array counts as used 0 times and its
    // count is not kept.
    bool StartRandom(s32 list, qiProxy* self, qiProxy* other, qiCameraProvider* provider, FcArray<u32>* usage_counts);
    // Tries the following (or previous) shots of the list in turn, at most
    // the list's count of them, wrapping at its end when asked; the first
    // that starts answers true. False for a single shot.
    bool Step(u32 direction, bool wrap, qiCameraProvider* provider);
    // Restarts the motion for the shot (list, shot): elapsed 0, the preset
    // and block loaded, the camera told, and the generated camera settled.
    // With (-1, -1) it only clears the elapsed time and the phase.
    void Begin(s32 list, s32 shot);
    // Over: no camera, a camera the target has left, the duration run out,
    // or the target hidden for longer than kLongestHidden.
    bool IsOver() const;
    // One frame: true when the state changed shot or was reset.
    bool Advance(float dt, qiCameraProvider* provider);
    // Makes target the shot's target when the state has a camera.
    bool SetTarget(qiProxy* new_target);
    // Idle: no list, shot, camera or targets, duration 0.
    void Reset();

    s32 list = -1;
    s32 shot = -1;
    u32 flags = 0;
    // camera, target, second_target and duration lie together in this
    // order, like the first four members of qsCameraContext.
    qiCameraItem* camera = nullptr;
    qiProxy* target = nullptr;
    qiProxy* second_target = nullptr;
    float duration = 1e-4f;
    qsGeneratedCameraState motion;
    qsGeneratedCameraOutput output;
    float elapsed = 0.0f;
    // The player's chosen in-game camera, or the priority of the event shot.
    u32 remembered = 0;
    // The director's mode when the state was last reset.
    u32 mode = 0;
    // How long the track has stood between the eye and the target of a
    // random track shot (the director keeps it); past kLongestHidden the
    // shot is over.
    static constexpr float kLongestHidden = 0.5f;
    float hidden_time = 0.0f;

private:
    void UpdateMotion(float dt, bool first);
};

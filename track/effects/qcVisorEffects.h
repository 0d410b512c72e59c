#pragma once

#include "core/maths/FcCurve.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FsScreenParticles.h"

class FcEmitter;
class FsEmitterSettings;
class qcBladeProxy;
class qcClientTrack;

// Water drops on one local view's screen, as on the pilot's visor, when the
// view's blade enters water fast or flies through the spray of blades over
// water ahead. The drops are the particles of one emitter living in screen
// space (x and y from -1 to 1, y up); each frame the effect decides the drop
// rate, steps the emitter and slides the drops away from where the blade is
// heading and slowly down. The device draws them from the drop batch.
//
// The session makes one for each local view with a player, sets track and
// blade, switches active with the view's shot, calls Update once a frame
// and SetCamera before drawing, and draws `drops` while active.
class qcVisorEffects : public FiObject {
    FC_DECLARE_CLASS(qcVisorEffects);

public:
    static constexpr float kSpeedScale = 2.25f;
    static constexpr float kSplashRate = 0.2f;
    static constexpr float kSplashSpeed = 200.0f;
    static constexpr float kSprayRange = 600.0f;
    static constexpr float kDropsPerSecond = 20.0f;
    static constexpr const char* kSettingsFile = "particles/visor_water_settings";

    // The drop emitter with its settings file's settings, running in screen
    // space; a live tuning object while it exists.
    qcVisorEffects();
    // A copy would share the emitter (and its settings) that both destroy:
    // refused (Clone answers null).
    qcVisorEffects(const qcVisorEffects&) = delete;
    qcVisorEffects& operator=(const qcVisorEffects&) = delete;
    ~qcVisorEffects() override;

    // Rate, emission, stepping and sliding while active with dt > 0; the
    // batch's live count always.
    void Update(float dt);
    // The view's camera, with the inverse of its axes.
    void SetCamera(const FsCameraFrame& frame);
    // No drops and no emission.
    void Reset();
    // Slides the live drops away from the point the blade heads for.
    void SlideDrops(float dt);
    FcEmitter* GetEmitter() const { return m_emitter; }

    // Reflected.
    FcCurve water_alpha;
    FsEmitterSettings* p_water_settings = nullptr;
    bool save = false;

    FcVector blade_position;
    FcMatrix3x3 inverse_view_axes;
    FsCameraFrame camera;
    qcClientTrack* track = nullptr;
    qcBladeProxy* blade = nullptr;
    // What the device draws: the emitter's ring, "water_alpha" and the live
    // count.
    FsScreenParticles drops;
    float rate = 0.0f;
    bool active = false;

private:
    FcEmitter* m_emitter = nullptr;
};

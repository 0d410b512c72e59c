#pragma once

#include "core/maths/FcCurve.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

// Timeline of a mini explosion: the windows (seconds of the effect's timer,
// both ends included) in which each emitter of its scene runs, the smoke
// rate, and the spark bursts. One shared instance runs on these defaults.
class qcMiniExplosionConstants : public FiObject {
    FC_DECLARE_CLASS(qcMiniExplosionConstants);

public:
    qcMiniExplosionConstants();
    // A copy takes every field but is not a live tuning object.
    qcMiniExplosionConstants(const qcMiniExplosionConstants& other) = default;
    ~qcMiniExplosionConstants() override;

    // The shared instance, made before main and kept for the whole run.
    static qcMiniExplosionConstants* Shared();

    float fire_start = 0.15f;
    float fire_end = 2.15f;
    float smoke1_start = 0.0f;
    float smoke1_end = 4.5f;
    float paint_cornflakes_start = 0.0f;
    float paint_cornflakes_end = 0.3f;
    float black_cornflakes_start = 0.01f;
    float black_cornflakes_end = 0.75f;
    float emission_speed_drop_velocity = 200.0f;
    float min_emission = 0.1f;
    FcCurve smoke_emission_rate;
    float sparks_start = 0.12f;
    float sparks_end = 2.0f;
    float sparks_burst_max = 0.1f;
    float sparks_burst_min = 0.3f;
    float sparks_burst_max_interval = 0.6f;
    float clods_start = 0.0f;
    float clods_end = 1.0f;
};

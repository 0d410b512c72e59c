#pragma once

#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"

// How an emitter gives birth to its particles and moves them. An age limit
// above 0 makes a continuous emitter (emission_rate particles a second, each
// retired at the age limit); 0 or below a burst emitter (fixed_count
// particles at once, which never age).
class FsEmitterSettings : public FiObject {
    FC_DECLARE_CLASS(FsEmitterSettings);

public:
    FsEmitterSettings() = default;
    FsEmitterSettings(const FsEmitterSettings&) = default;

    bool IsBurst() const { return !(age_limit > 0.0f); }

    float age_limit = 1.0f;
    // A random head start of up to this many seconds at birth.
    float age_variance = 0.0f;
    float emission_rate = 50.0f;
    u32 fixed_count = 0;
    // Half-angle in degrees of the cone about the emitter's third axis.
    float direction_cone_angle = 0.0f;
    float speed_initial = 1.0f;
    float speed_variance = 0.0f;
    // New particles add the emitter's own velocity.
    bool use_velocity = false;
    // World-space force, applied through each particle's inverse mass.
    FcVector force;
    // Velocity damping per second (not clamped).
    float drag = 0.0f;
    float size_variance = 0.0f;
    float mass_initial = 1.0f;
    float mass_variance = 0.0f;
};

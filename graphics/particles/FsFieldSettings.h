#pragma once

#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"

// What a particle field does to the particles in its box. The four kinds are
// independent and may be combined. The defaults (a field whose settings file
// is missing) push with the gravity (0, -9.81, 0) and do nothing else.
class FsFieldSettings : public FiObject {
    FC_DECLARE_CLASS(FsFieldSettings);

public:
    FsFieldSettings() = default;
    FsFieldSettings(const FsFieldSettings&) = default;

    // Pushes the particles inside with force.
    bool type_force = true;
    // Turns the particles inside about the field's third axis.
    bool type_vortex = false;
    // A particle that would leave the box is put back.
    bool type_containment = false;
    // A particle that would enter the box is put back.
    bool type_exclusion = false;
    // In the field's frame, turned by its rotation.
    FcVector force{0.0f, -9.81f, 0.0f};
    // Degrees per second; positive turns the first axis toward the negative
    // second axis.
    float angular_velocity = 0.0f;
};

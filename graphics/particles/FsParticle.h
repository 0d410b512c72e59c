#pragma once

#include "core/maths/FcVector.h"

// One particle of the shared pool.
struct FsParticle {
    // The previous position is kept as the last step's movement backwards,
    // d = previous - current per axis, in 16 bits: (d + 100) x 327.675,
    // so movements of up to 100 units per axis and step, in steps of
    // 200/65535 of a unit.
    static constexpr float kDisplacementOffset = 100.0f;
    static constexpr float kDisplacementEncode = 327.675f;
    static constexpr float kDisplacementDecode = 200.0f / 65535.0f;

    // Seconds since birth, counted from a random head start.
    float age = 0.0f;
    // World position.
    FcVector position;
    // Added by trails to the width their scale curve gives.
    float size_offset = 0.0f;
    // 1 / mass; 0 for a mass of 0 or less, which no force moves.
    float inverse_mass = 0.0f;
    FcVector velocity;
    // x, y, z: see above.
    u16 displacement[3] = {32767, 32767, 32767};

    // Writes the displacement words from previous - position. A movement
    // beyond the encoding's range is clamped to its end (it would otherwise
    // wrap round to the other side).
    void StorePreviousPosition(const FcVector& previous);
    // The previous position that the displacement words give.
    FcVector GetPreviousPosition() const;
};

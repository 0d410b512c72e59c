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
    void StorePreviousPosition(const FcVector& previous)
    {
        displacement[0] = EncodeDisplacement(previous.x - position.x);
        displacement[1] = EncodeDisplacement(previous.y - position.y);
        displacement[2] = EncodeDisplacement(previous.z - position.z);
    }
    // The previous position that the displacement words give.
    FcVector GetPreviousPosition() const
    {
        return {DecodeDisplacement(position.x, displacement[0]), DecodeDisplacement(position.y, displacement[1]),
                DecodeDisplacement(position.z, displacement[2])};
    }

    // One word from one axis's movement backwards, and back.
    static u16 EncodeDisplacement(float d)
    {
        const float word = (d + kDisplacementOffset) * kDisplacementEncode;
        if (!(word > 0.0f)) {
            return 0;
        }
        return word >= 65535.0f ? u16(65535) : static_cast<u16>(word);
    }
    static float DecodeDisplacement(float current, u16 word)
    {
        return current + static_cast<float>(word) * kDisplacementDecode - kDisplacementOffset;
    }
};

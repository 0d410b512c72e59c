#pragma once

#include "core/CoreTypes.h"

class FcRandomGenerator;

// A light handle on the shared generator. Making one re-seeds the shared
// generator with 0 (which, seeding only part of the state, keeps the draws
// that follow from repeating).
class FcRandom {
public:
    FcRandom();

    // The global handle, made on first use.
    static FcRandom* Global();

    // lo + (hi - lo) x draw / Max: never below lo when lo <= hi, and may be
    // exactly hi.
    float Float(float lo, float hi);

    // Between the smaller and the larger of a and b, both included; the full
    // 32-bit range gives any value.
    u32 Int(u32 a, u32 b);

private:
    FcRandomGenerator* m_generator;
};

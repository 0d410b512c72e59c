#pragma once

#include "core/maths/FcVector.h"

// One point of the trail a blade leaves: where it was, its frame there (side,
// up and forward, not normalised) and how strong the wake still is (0..1).
struct qsWakePoint {
    FcVector position;
    FcVector side;
    FcVector up;
    FcVector forward;
    float strength = 0.0f;

    // The frame laid at position for a blade with nose f on a surface of
    // normal n: side = n x f, up = n, forward = side x n; full strength.
    static qsWakePoint At(const FcVector& position, const FcVector& f, const FcVector& n)
    {
        const FcVector side = n.Cross(f);
        return {position, side, n, side.Cross(n), 1.0f};
    }
};

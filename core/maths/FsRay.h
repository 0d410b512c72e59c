#pragma once

#include "core/maths/FcVector.h"

// A line query: the point at fraction t is origin + direction·(t·length).
// Never stored in files.
struct FsRay {
    FcVector origin;
    FcVector direction;  // unit length
    float length = 0.0f;

    // The ray from one point to another; the points must differ. In the
    // header: every body's sweep sets one for each of its hull points.
    void SetFromPoints(const FcVector& from, const FcVector& to)
    {
        origin = from;
        const FcVector delta = to - from;
        length = delta.Length();
        direction = {delta.x / length, delta.y / length, delta.z / length};
    }
    FcVector PointAt(float t) const { return origin + direction * (t * length); }
};

// Where the line from a through p meets the line through b and c: with s the
// distance from a to the crossing in units of |p - a|, the result is 1 - 1/s.
// Parallel lines take s = |p - a| / |c - b|.
float LineCrossingFactor(const FcVector& a, const FcVector& p, const FcVector& b, const FcVector& c);

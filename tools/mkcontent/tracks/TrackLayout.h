#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcVector.h"

// The centre line of a generated track: straights and arcs on the ground
// plane, with banking in the arcs and hills along the way, closed into a loop.
// Distances here are world units along the ground.
class TrackLayout {
public:
    // The track's frame at a point of its centre line.
    struct Frame {
        FcVector position;  // the centre of the floor
        FcVector forward;   // unit tangent, along the hill's slope
        FcVector up;        // unit floor normal, tilted by the banking
        FcVector side;      // unit, across the floor to the left
    };

    void AddStraight(float length);
    // Turns by angle (radians, positive to the right: +z towards +x) on the
    // given radius, banked by bank radians into the turn; the banking eases
    // in and out over the first and last bankRamp units.
    void AddArc(float radius, float angle, float bank, float bankRamp);
    // A smooth bump of the given height over [start, start + length).
    void AddHill(float start, float length, float height);

    float GetLength() const { return m_length; }
    // Where the pieces end on the ground, and the heading there: a closed
    // loop ends at the origin heading along +z, where it began.
    FcVector GetEnd() const { return m_end; }
    float GetEndHeading() const { return m_heading; }
    // The frame at a distance along the loop (wrapped into it).
    Frame Evaluate(float distance) const;

private:
    struct Piece {
        float start;   // distance at which the piece begins
        float length;
        FcVector origin;
        float heading;  // radians from +z towards +x
        float radius;   // 0 for a straight
        float turn;     // signed total angle
        float bank;
        float bankRamp;
    };
    struct Hill {
        float start;
        float length;
        float height;
    };

    Piece& Append(float length);
    float HeightAt(float distance, float& slope) const;

    FcArray<Piece> m_pieces;
    FcArray<Hill> m_hills;
    float m_length = 0.0f;
    FcVector m_end;
    float m_heading = 0.0f;
};

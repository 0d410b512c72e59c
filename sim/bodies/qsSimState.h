#pragma once

#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "sim/ai/qsAISegmentCursor.h"

class qcTrackSegment;

// The motion state that a sim and its integrator exchange (GetState,
// SetState, Integrate): the placement on the track, the pose, the momenta,
// then the words that belong to the derived class (the blade's drive train,
// smoothed controls, handling and ground record). A plain value copied member
// by member.
struct qsSimState {
    // Placement.
    qcTrackSegment* segment = nullptr;
    qsAISegmentCursor cursor;
    FcVector position;
    FcQuaternion orientation;
    // Rigid body.
    FcVector linear_momentum;
    FcVector angular_momentum;
    // The blade's engine speed (0..1); the moving obstacle keeps its motion
    // time here.
    float rpm = 0.0f;
    // The blade's extras.
    bool high_gear = false;
    float throttle = 0.0f;
    float brake = 0.0f;
    float skid = 0.0f;
    float wake_strength = 0.0f;
    FcVector wake_force;
    float steer = 0.0f;
    float steer_wander = 0.0f;
    FcVector up_direction{0.0f, 1.0f, 0.0f};
    FcVector surface_normal{0.0f, 1.0f, 0.0f};
    float ground_distance = 0.0f;
    float ground_extra = 0.0f;

    // Segment, cursor, position and orientation only.
    void CopyPlacement(const qsSimState& from);
    // Position, orientation and the two momenta only.
    void CopyMotion(const qsSimState& from);
};

// The words a rigid-body integration changes: position, orientation and the
// two momenta. out's = base's + rate's x h; out's other members are left.
void AddScaledMotion(qsSimState& out, const qsSimState& base, const qsSimState& rate, float h);

// Fills derivative with the time derivative of state's motion words.
using qtSimDerivative = void (*)(void* object, const void* context, const qsSimState& state, qsSimState& derivative);

// One midpoint step over [t0, t1] of the motion words: k1 at src, mid = src +
// k1 x h/2, k2 at mid, dst = src + k2 x h. The derivative sees src's other
// members unchanged; dst's other members are not written.
void MidpointStep(const qsSimState& src, void* object, const void* context, qtSimDerivative derivative, float t0,
                  float t1, qsSimState& dst);

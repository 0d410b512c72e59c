#pragma once

#include "core/envelopes/FcTransformEnvelope.h"
#include "sim/bodies/qiRigidBodySim.h"

// A moving obstacle: a rigid body that follows a keyframed path instead of
// forces, which the blades collide with. It never collides with the track.
class qcFixedCollisionSim : public qiRigidBodySim {
    FC_DECLARE_CLASS(qcFixedCollisionSim);

public:
    qcFixedCollisionSim();
    // Copies the path, radius and motion time; the qiSim part starts as a
    // new sim's (default hull, no name, detached).
    qcFixedCollisionSim(const qcFixedCollisionSim& other);

    // Reads the state, integrates one frame along the path, writes it back.
    void Update(const qsSimFrame& frame, bool flag) override;
    // The pose is the path at from's motion time; the motion time advances by
    // dt; the momentum is the displacement over the step times the mass.
    void Integrate(const qcYoke* controls, const qsSimState& from, qsSimState& to, const qsSimFrame& frame,
                   bool flag) override;
    // The motion time travels in the state's derived-class word (rpm).
    void SetState(const qsSimState& in) override;
    void GetState(qsSimState& out) const override;
    void ComputeForces(const qcYoke*, const qsSimState&, const FcVector&, const FcVector&, FcVector&,
                       FcVector&) override
    {
    }
    void CollideWithSegment(const qsTrackContact&, bool& out) override { out = false; }

    // Channels 0-2 the position, 6-8 the rotation angles (heading, pitch,
    // roll) in radians.
    FcTransformEnvelope motion;
    float radius = 0.0f; // stored and copied; nothing reads it
    float motion_time = 0.0f;
};

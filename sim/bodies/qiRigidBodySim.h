#pragma once

#include "core/maths/FcMatrix3x3.h"
#include "sim/ai/qcAIAvoidanceKnowledge.h"
#include "sim/bodies/qiSim.h"

struct qsTrackContact;

// A sim with rigid-body dynamics: mass and inertia, linear and angular
// momentum, and the velocities derived from them. The derived classes set
// mass and inertia (nothing here keeps each pair consistent) and supply the
// forces.
class qiRigidBodySim : public qiSim {
    FC_DECLARE_ABSTRACT_CLASS(qiRigidBodySim);

public:
    // Velocities above these (any component, in magnitude) are taken as a
    // blow-up: SetState zeroes them together with their momentum.
    static constexpr float kMaxSpeed = 2500.0f;
    static constexpr float kMaxAngularSpeed = 1000.0f;

    qiRigidBodySim() = default;
    // The qiSim part starts as a new sim's; the dynamics are copied.
    qiRigidBodySim(const qiRigidBodySim& other);

    // Placement, then the two momenta; the record's other members are left.
    void GetState(qsSimState& out) const override;
    // Placement, momenta, then the velocities with their limits. Momenta that
    // are not finite count as beyond the limits.
    void SetState(const qsSimState& in) override;

    // Adds the force and torque acting on the body in state s, moving with
    // velocity v and angular velocity w.
    virtual void ComputeForces(const qcYoke* controls, const qsSimState& s, const FcVector& v, const FcVector& w,
                               FcVector& force, FcVector& torque) = 0;
    // The body's response to a contact with a track segment's triangles.
    virtual void CollideWithSegment(const qsTrackContact& contact, bool& out) = 0;

    // The time derivative of the motion words of s, for the integrator;
    // d's other members are left as they were.
    void ComputeDerivative(const qcYoke* controls, const qsSimState& s, qsSimState& d);
    // Moves the body from its previous pose along its current velocities.
    void AdvanceFromPreviousPose(float time);
    // The same, with the position moving at the given velocity instead.
    void AdvanceFromPreviousPoseWith(const FcVector& v, float time);

    FcVector linear_momentum;
    FcVector angular_momentum;
    FcVector velocity;
    FcVector angular_velocity;
    float mass = 1.0f;
    float inverse_mass = 1.0f;
    FcMatrix3x3 inertia;
    FcMatrix3x3 inverse_inertia; // body coordinates
    // The body as an obstacle to the AI drivers: its box in track units (the
    // placement's track_extent, taken when a driver collects the body), its
    // wall flags, speed and speed factor. Scratch that the drivers share.
    qcAIAvoidanceKnowledge avoidance;

private:
    // ComputeWorldInverseInertia of q's rotation matrix and inverse_inertia,
    // kept with the two it was worked out for: the orientation SetState
    // takes is the one the next step's first derivative asks for.
    const FcMatrix3x3& WorldInverseInertia(const FcQuaternion& q);

    struct sWorldInverse {
        FcQuaternion orientation;
        FcMatrix3x3 inverse_inertia;
        FcMatrix3x3 world;
        bool known = false;
    };
    sWorldInverse m_worldInverse;
};

// The inverse inertia in world coordinates for a body whose orientation has
// the rotation matrix R (body to world, as FcQuaternion::ToMatrix gives it):
// an angular momentum L (world) turns at L·out.
void ComputeWorldInverseInertia(const FcMatrix3x3& R, const FcMatrix3x3& inverseInertia, FcMatrix3x3& out);

// The integrator's derivative callback: object is the qiRigidBodySim, context
// its controls (a qcYoke, or null).
void RigidBodyDerivativeCallback(void* object, const void* context, const qsSimState& state,
                                 qsSimState& derivative);

// The quaternion of a rotation by angle about axis (w = cos(angle/2), vector
// part sin(angle/2) x axis; the axis is not normalised here).
FcQuaternion QuaternionFromAxisAngle(float angle, const FcVector& axis);

// q divided by its length; the identity for a quaternion of length 0 or one
// that is not finite.
FcQuaternion NormalisedOrIdentity(const FcQuaternion& q);

// The rate of change of orientation q under angular velocity w:
// 0.5 x ((0, w) ⊗ q).
FcQuaternion OrientationRate(const FcVector& w, const FcQuaternion& q);

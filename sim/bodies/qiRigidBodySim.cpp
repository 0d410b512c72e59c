/*
 * Turns a rigid body's momenta into motion. The momenta are the state, and SetState derives both
 * velocities from them through inverse_mass and the world inverse inertia. ComputeDerivative does
 * the same for a trial state, asks ComputeForces for the loads and hands back the rates;
 * RigidBodyDerivativeCallback gives it a plain function signature. AdvanceFromPreviousPose instead
 * steps the previous pose by a given time with the velocities already held.
 */
#include "sim/bodies/qiRigidBodySim.h"

#include "core/maths/FcFloat4.h"

#include <cmath>
#include <cstring>

FC_DEFINE_ABSTRACT_CLASS(qiRigidBodySim, qiSim, GetGameModule) {}

namespace {

// Whether any component is beyond limit in magnitude, or not a number.
bool ExceedsLimit(const FcVector& v, float limit)
{
    // Written as a negated "within" because every comparison with a NaN is false. The test is per
    // component, so a diagonal vector may be up to about 1.73 times limit long.
    return !(std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit);
}

}  // namespace

// The kept world inverse inertia is not copied; it can be worked out again from the orientation
// and inverse_inertia.
qiRigidBodySim::qiRigidBodySim(const qiRigidBodySim& other)
    : qiSim(other),
      linear_momentum(other.linear_momentum),
      angular_momentum(other.angular_momentum),
      velocity(other.velocity),
      angular_velocity(other.angular_velocity),
      mass(other.mass),
      inverse_mass(other.inverse_mass),
      inertia(other.inertia),
      inverse_inertia(other.inverse_inertia)
{
}

void ComputeWorldInverseInertia(const FcMatrix3x3& R, const FcMatrix3x3& inverseInertia, FcMatrix3x3& out)
{
    // Row vectors: a world vector goes to body axes through R-transposed, is
    // scaled by the body inverse inertia, and comes back through R. Row i of
    // the first product is (R.m0i, R.m1i, R.m2i) * inverseInertia, each
    // element summed in row order as FcVector * FcMatrix3x3 sums it; row i of
    // out is that row * R. Worked column by column, four lanes at a time
    // (lane i for row i), with every element read before out is written.
    const FcMatrix3x3& I = inverseInertia;
    const FcFloat4 r0(R.m00, R.m01, R.m02, 0.0f);
    const FcFloat4 r1(R.m10, R.m11, R.m12, 0.0f);
    const FcFloat4 r2(R.m20, R.m21, R.m22, 0.0f);
    // Column j of the first product.
    const FcFloat4 t0 = r0 * FcFloat4(I.m00) + r1 * FcFloat4(I.m10) + r2 * FcFloat4(I.m20);
    const FcFloat4 t1 = r0 * FcFloat4(I.m01) + r1 * FcFloat4(I.m11) + r2 * FcFloat4(I.m21);
    const FcFloat4 t2 = r0 * FcFloat4(I.m02) + r1 * FcFloat4(I.m12) + r2 * FcFloat4(I.m22);
    // Column j of out.
    float c0[4];
    float c1[4];
    float c2[4];
    (t0 * FcFloat4(R.m00) + t1 * FcFloat4(R.m10) + t2 * FcFloat4(R.m20)).Store(c0);
    (t0 * FcFloat4(R.m01) + t1 * FcFloat4(R.m11) + t2 * FcFloat4(R.m21)).Store(c1);
    (t0 * FcFloat4(R.m02) + t1 * FcFloat4(R.m12) + t2 * FcFloat4(R.m22)).Store(c2);
    // The lanes are rows, so this transposes: c1[0] is row 0 of column 1.
    out = {c0[0], c1[0], c2[0], c0[1], c1[1], c2[1], c0[2], c1[2], c2[2]};
}

FcQuaternion QuaternionFromAxisAngle(float angle, const FcVector& axis)
{
    // The axis must have unit length for the result to have it. A quarter turn about z gives w and
    // z both about 0.707.
    const float s = std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}

FcQuaternion NormalisedOrIdentity(const FcQuaternion& q)
{
    const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    // The negated test catches a NaN as well as zero; isfinite catches squares that overflow, as
    // with components near 1e20.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {};
    }
    const float inverse = 1.0f / length;
    return {q.w * inverse, q.x * inverse, q.y * inverse, q.z * inverse};
}

FcQuaternion OrientationRate(const FcVector& w, const FcQuaternion& q)
{
    FcQuaternion rate;
    // The rate is half the product of (0, w) and q. It is linear in q, so an unnormalised q gives
    // a rate of matching scale.
    FcQuaternion::Multiply(FcQuaternion{0.0f, w.x, w.y, w.z}, q, rate);
    rate.w *= 0.5f;
    rate.x *= 0.5f;
    rate.y *= 0.5f;
    rate.z *= 0.5f;
    return rate;
}

const FcMatrix3x3& qiRigidBodySim::WorldInverseInertia(const FcQuaternion& q)
{
    sWorldInverse& kept = m_worldInverse;
    // Compared bit for bit, so a difference such as -0 against 0 merely costs a fresh computation.
    // inverse_inertia is part of the key, so changing it needs no separate reset. The reference
    // returned is to the kept matrix, which the next call with another key overwrites.
    if (!kept.known || std::memcmp(&kept.orientation, &q, sizeof q) != 0 ||
        std::memcmp(&kept.inverse_inertia, &inverse_inertia, sizeof inverse_inertia) != 0) {
        FcMatrix3x3 R;
        q.ToMatrix(R);
        ComputeWorldInverseInertia(R, inverse_inertia, kept.world);
        kept.orientation = q;
        kept.inverse_inertia = inverse_inertia;
        kept.known = true;
    }
    return kept.world;
}

void qiRigidBodySim::GetState(qsSimState& out) const
{
    GetPlacement(out);
    out.linear_momentum = linear_momentum;
    out.angular_momentum = angular_momentum;
}

void qiRigidBodySim::SetState(const qsSimState& in)
{
    SetPlacement(in);
    linear_momentum = in.linear_momentum;
    angular_momentum = in.angular_momentum;

    velocity = linear_momentum * inverse_mass;
    // An excessive or NaN velocity is zeroed, not clamped, and its momentum with it, so that the
    // two still agree and the next GetState does not bring the bad value back.
    if (ExceedsLimit(velocity, kMaxSpeed)) {
        velocity = {};
        linear_momentum = {};
    }
    // Reads the member orientation, so the placement has to be set first.
    angular_velocity = angular_momentum * WorldInverseInertia(orientation);
    if (ExceedsLimit(angular_velocity, kMaxAngularSpeed)) {
        angular_velocity = {};
        angular_momentum = {};
    }
}

void qiRigidBodySim::ComputeDerivative(const qcYoke* controls, const qsSimState& s, qsSimState& d)
{
    // Only the inertia needs a unit quaternion; the rate below uses the orientation as it came, to
    // fit the state being integrated.
    const FcQuaternion q = NormalisedOrIdentity(s.orientation);
    const FcVector v = s.linear_momentum * inverse_mass;
    const FcVector w = s.angular_momentum * WorldInverseInertia(q);

    FcVector force;
    FcVector torque;
    ComputeForces(controls, s, v, w, force, torque);

    d.position = v;
    d.linear_momentum = force;
    d.angular_momentum = torque;
    d.orientation = OrientationRate(w, s.orientation);
}

void qiRigidBodySim::AdvanceFromPreviousPose(float time)
{
    AdvanceFromPreviousPoseWith(velocity, time);
}

void qiRigidBodySim::AdvanceFromPreviousPoseWith(const FcVector& v, float time)
{
    // Starts from the previous pose, not the current one, so calls with different times do not add
    // up: 0.01 and then 0.02 ends at 0.02.
    SetPosition(previous_position + v * time);
    const FcQuaternion rate = OrientationRate(angular_velocity, previous_orientation);
    FcQuaternion q = previous_orientation;
    q.w += rate.w * time;
    q.x += rate.x * time;
    q.y += rate.y * time;
    q.z += rate.z * time;
    // The straight step lengthens the quaternion. From identity, turning at 2 about z for 0.1, z
    // becomes 0.1 and the length about 1.005; normalised, that is a turn of about 0.199.
    orientation = NormalisedOrIdentity(q);
}

void RigidBodyDerivativeCallback(void* object, const void* context, const qsSimState& state,
                                 qsSimState& derivative)
{
    // The object must have been passed as a qiRigidBodySim pointer, since a cast from void*
    // adjusts no address.
    static_cast<qiRigidBodySim*>(object)->ComputeDerivative(static_cast<const qcYoke*>(context), state, derivative);
}

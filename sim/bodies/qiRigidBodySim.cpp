#include "sim/bodies/qiRigidBodySim.h"

#include <cmath>
#include <cstring>

FC_DEFINE_ABSTRACT_CLASS(qiRigidBodySim, qiSim, GetGameModule) {}

namespace {

// Whether any component is beyond limit in magnitude, or not a number.
bool ExceedsLimit(const FcVector& v, float limit)
{
    return !(std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit);
}

}  // namespace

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
    // scaled by the body inverse inertia, and comes back through R. The two
    // products row by row as FcMatrix3x3::Multiply forms them (row i of
    // R-transposed is column i of R), every element read before out is
    // written.
    const FcVector t0 = FcVector{R.m00, R.m10, R.m20} * inverseInertia;
    const FcVector t1 = FcVector{R.m01, R.m11, R.m21} * inverseInertia;
    const FcVector t2 = FcVector{R.m02, R.m12, R.m22} * inverseInertia;
    const FcVector r0 = t0 * R;
    const FcVector r1 = t1 * R;
    const FcVector r2 = t2 * R;
    out = {r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
}

FcQuaternion QuaternionFromAxisAngle(float angle, const FcVector& axis)
{
    const float s = std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}

FcQuaternion NormalisedOrIdentity(const FcQuaternion& q)
{
    const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {};
    }
    const float inverse = 1.0f / length;
    return {q.w * inverse, q.x * inverse, q.y * inverse, q.z * inverse};
}

FcQuaternion OrientationRate(const FcVector& w, const FcQuaternion& q)
{
    FcQuaternion rate;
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
    if (ExceedsLimit(velocity, kMaxSpeed)) {
        velocity = {};
        linear_momentum = {};
    }
    angular_velocity = angular_momentum * WorldInverseInertia(orientation);
    if (ExceedsLimit(angular_velocity, kMaxAngularSpeed)) {
        angular_velocity = {};
        angular_momentum = {};
    }
}

void qiRigidBodySim::ComputeDerivative(const qcYoke* controls, const qsSimState& s, qsSimState& d)
{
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
    SetPosition(previous_position + v * time);
    const FcQuaternion rate = OrientationRate(angular_velocity, previous_orientation);
    FcQuaternion q = previous_orientation;
    q.w += rate.w * time;
    q.x += rate.x * time;
    q.y += rate.y * time;
    q.z += rate.z * time;
    orientation = NormalisedOrIdentity(q);
}

void RigidBodyDerivativeCallback(void* object, const void* context, const qsSimState& state,
                                 qsSimState& derivative)
{
    static_cast<qiRigidBodySim*>(object)->ComputeDerivative(static_cast<const qcYoke*>(context), state, derivative);
}

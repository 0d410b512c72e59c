/*
 * Guards divisions and normalisation against degenerate input and turns vectors between world and
 * body axes. The momentum function rebuilds the inertia from the body's inverse inertia and reuses
 * the world-inertia product.
 */
#include "sim/collision/CollisionMaths.h"

#include "core/maths/FcMatrix3x3.h"
#include "sim/bodies/qiRigidBodySim.h"
#include "sim/physics/qcPhysicsModel.h"

#include <cmath>

FcVector NormalisedUnlessSmall(const FcVector& v)
{
    if (v.IsSmall()) {
        return v;
    }
    FcVector unit = v;
    unit.Normalise();
    return unit;
}

FcVector WithoutComponent(const FcVector& v, const FcVector& axis)
{
    // The axis must have unit length: (3, 4, 0) along (0, 1, 0) has a dot product of 4 and leaves
    // (3, 0, 0).
    return v - axis * v.Dot(axis);
}

float SafeQuotient(float a, float b)
{
    return b > 0.0f && std::isfinite(b) ? a / b : 0.0f;
}

float SpeedOverLimit(float speed, float limitMph)
{
    return SafeQuotient(speed, limitMph * kMphToWorldSpeed);
}

FcVector ToBodyAxes(const FcQuaternion& q, const FcVector& v)
{
    FcVector out;
    // The conjugate undoes the rotation only while q has unit length.
    FcQuaternion::RotateVector(out, v, FcQuaternion{q.w, -q.x, -q.y, -q.z});
    return out;
}

FcVector AngularMomentumFor(const qiRigidBodySim& body, const FcVector& w)
{
    auto reciprocal = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    FcMatrix3x3 D{};
    D.m00 = reciprocal(body.inverse_inertia.m00);
    D.m11 = reciprocal(body.inverse_inertia.m11);
    D.m22 = reciprocal(body.inverse_inertia.m22);
    FcMatrix3x3 R;
    body.orientation.ToMatrix(R);
    // The same turn into body axes and back that gives the angular velocity
    // from the momentum, with the inertia in place of its inverse.
    FcMatrix3x3 world;
    // D's off-diagonal entries stay 0 from its braces.
    ComputeWorldInverseInertia(R, D, world);
    return w * world;
}

/*
 * Copies parts of a motion state and advances its motion words by the midpoint rule, using
 * AddScaledMotion for both the half step and the full one.
 */
#include "sim/bodies/qsSimState.h"

void qsSimState::CopyPlacement(const qsSimState& from)
{
    segment = from.segment;
    cursor = from.cursor;
    position = from.position;
    orientation = from.orientation;
}

void qsSimState::CopyMotion(const qsSimState& from)
{
    position = from.position;
    orientation = from.orientation;
    linear_momentum = from.linear_momentum;
    angular_momentum = from.angular_momentum;
}

void AddScaledMotion(qsSimState& out, const qsSimState& base, const qsSimState& rate, float h)
{
    // The quaternion is summed like any other four numbers, so its length drifts from 1 and the
    // result needs normalising before use as a rotation.
    out.position = base.position + rate.position * h;
    out.orientation.w = base.orientation.w + rate.orientation.w * h;
    out.orientation.x = base.orientation.x + rate.orientation.x * h;
    out.orientation.y = base.orientation.y + rate.orientation.y * h;
    out.orientation.z = base.orientation.z + rate.orientation.z * h;
    out.linear_momentum = base.linear_momentum + rate.linear_momentum * h;
    out.angular_momentum = base.angular_momentum + rate.angular_momentum * h;
}

void MidpointStep(const qsSimState& src, void* object, const void* context, qtSimDerivative derivative, float t0,
                  float t1, qsSimState& dst)
{
    const float h = t1 - t0;
    // Starting from a copy gives defined values to members the derivative does not fill.
    qsSimState k1 = src;
    derivative(object, context, src, k1);
    qsSimState mid = src;
    AddScaledMotion(mid, src, k1, h * 0.5f);
    qsSimState k2 = mid;
    derivative(object, context, mid, k2);
    // With h = 0.5, position 10 and rates of 4 at src and 6 at mid, mid is 11 and dst is 13. src
    // is last read here, member by member, so dst may be src.
    AddScaledMotion(dst, src, k2, h);
}

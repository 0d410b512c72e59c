/*
 * Limits how far the result may lie from previous, which the caller supplies; the node keeps no
 * state between frames.
 */
#include "scene/channels/expressions/FcSmoothExpression.h"

#include "core/time/FcFrameClock.h"
#include "scene/SceneModules.h"

#include <cmath>

FC_DEFINE_CLASS(FcSmoothExpression, FiUnaryExpression, GetExpressionModule)
{
    FC_FIELD(smooth_value);
}

float FcSmoothExpression::Apply(const tDriverTable* table, float input, float previous) const
{
    if (!(smooth_value > 0.0f)) {
        return input;
    }
    // A 20 ms frame with smooth_value 5 allows a step of 0.1, so from 1.0 towards 2.0 the result
    // is 1.1.
    const float step = static_cast<float>(FcFrameClock::Global().application_frame_ms) * 0.001f * smooth_value;
    if (std::fabs(input - previous) > step) {
        return input > previous ? previous + step : previous - step;
    }
    return input;
}

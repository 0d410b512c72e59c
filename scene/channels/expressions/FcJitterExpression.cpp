/*
 * Offsets the operand's value by a fresh random amount at each evaluation; a positive jitter_value
 * never lowers it.
 */
#include "scene/channels/expressions/FcJitterExpression.h"

#include "core/random/FcRandom.h"
#include "scene/SceneModules.h"

#include <cmath>

FC_DEFINE_CLASS(FcJitterExpression, FiUnaryExpression, GetExpressionModule)
{
    FC_FIELD(jitter_value);
}

float FcJitterExpression::Apply(const tDriverTable* table, float input, float previous) const
{
    // The negated test is also true for a NaN, which is returned here without a draw.
    if (!(std::fabs(input) >= 1e-6f)) {
        return input;
    }
    return input + FcRandom::Global()->Float(0.0f, 1.0f) * jitter_value;
}

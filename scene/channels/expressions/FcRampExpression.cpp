/*
 * Takes two early exits before the division, which ordinary numbers reach only with min <= input <
 * max; min 2, max 6 and input 3 give 0.25.
 */
#include "scene/channels/expressions/FcRampExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcRampExpression, FiUnaryExpression, GetExpressionModule)
{
    FC_FIELD(min);
    FC_FIELD(max);
}

float FcRampExpression::Apply(const tDriverTable* table, float input, float previous) const
{
    if (input < min) {
        return 0.0f;
    }
    if (input >= max) {
        return 1.0f;
    }
    return (input - min) / (max - min);
}

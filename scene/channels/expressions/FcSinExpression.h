#pragma once

#include "scene/channels/expressions/FiUnaryExpression.h"

// The sine of the input, in radians.
class FcSinExpression final : public FiUnaryExpression {
    FC_DECLARE_CLASS(FcSinExpression);

public:
    float Apply(const tDriverTable* table, float input, float previous) const override;
};

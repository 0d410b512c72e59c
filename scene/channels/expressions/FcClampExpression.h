#pragma once

#include "scene/channels/expressions/FiUnaryExpression.h"

// The input held to [min, max]: below min gives min, else above max gives
// max, else the input. With min above max, inputs below min give min and all
// others max.
class FcClampExpression final : public FiUnaryExpression {
    FC_DECLARE_CLASS(FcClampExpression);

public:
    float Apply(const tDriverTable* table, float input, float previous) const override;

    float min = 0.0f;
    float max = 1.0f;
};

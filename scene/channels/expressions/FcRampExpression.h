#pragma once

#include "scene/channels/expressions/FiUnaryExpression.h"

// The input's place between min and max: 0 below min, 1 at or above max,
// else (input - min) / (max - min). With min at or above max every input
// gives 0 or 1, so the division never meets a zero range.
class FcRampExpression final : public FiUnaryExpression {
    FC_DECLARE_CLASS(FcRampExpression);

public:
    float Apply(const tDriverTable* table, float input, float previous) const override;

    float min = 0.0f;
    float max = 1.0f;
};

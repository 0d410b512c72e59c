#pragma once

#include "scene/channels/expressions/FiUnaryExpression.h"

// The input plus a random number between 0 and 1 times jitter_value. An
// input within 1e-6 of 0 stays exactly as it is and draws nothing from the
// shared generator.
class FcJitterExpression final : public FiUnaryExpression {
    FC_DECLARE_CLASS(FcJitterExpression);

public:
    float Apply(const tDriverTable* table, float input, float previous) const override;

    float jitter_value = 0.0f;
};

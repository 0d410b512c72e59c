#pragma once

#include "scene/channels/expressions/FiExpression.h"

// A leaf: a new random number between min and max, both included, at every
// evaluation, from the program's shared generator.
class FcNoiseExpression final : public FiExpression {
    FC_DECLARE_CLASS(FcNoiseExpression);

public:
    float Evaluate(const tDriverTable* table, float previous) const override;

    float min = 0.0f;
    float max = 1.0f;
};

/*
 * Declares the expression node that ends a branch with a fixed number, 0 until the field is set.
 */
#pragma once

#include "scene/channels/expressions/FiExpression.h"

// A leaf: constant_value.
class FcConstantExpression final : public FiExpression {
    FC_DECLARE_CLASS(FcConstantExpression);

public:
    float Evaluate(const tDriverTable* table, float previous) const override;

    float constant_value = 0.0f;
};

/*
 * Declares the two-operand node that adds; evaluation order and operand ownership come from the
 * base class.
 */
#pragma once

#include "scene/channels/expressions/FiBinaryExpression.h"

// left + right.
class FcSumExpression final : public FiBinaryExpression {
    FC_DECLARE_CLASS(FcSumExpression);

public:
    float Combine(const tDriverTable* table, float left, float right) const override;
};

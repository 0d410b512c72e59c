/*
 * Declares the two-operand node that multiplies; evaluation order and operand ownership come from
 * the base class.
 */
#pragma once

#include "scene/channels/expressions/FiBinaryExpression.h"

// left x right.
class FcProductExpression final : public FiBinaryExpression {
    FC_DECLARE_CLASS(FcProductExpression);

public:
    float Combine(const tDriverTable* table, float left, float right) const override;
};

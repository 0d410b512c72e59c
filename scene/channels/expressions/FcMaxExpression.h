#pragma once

#include "scene/channels/expressions/FiBinaryExpression.h"

// The larger operand: right when it is greater than left, else left.
class FcMaxExpression final : public FiBinaryExpression {
    FC_DECLARE_CLASS(FcMaxExpression);

public:
    float Combine(const tDriverTable* table, float left, float right) const override;
};

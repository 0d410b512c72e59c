#pragma once

#include "scene/channels/expressions/FiBinaryExpression.h"

// The smaller operand: right when left is greater than it, else left.
class FcMinExpression final : public FiBinaryExpression {
    FC_DECLARE_CLASS(FcMinExpression);

public:
    float Combine(const tDriverTable* table, float left, float right) const override;
};

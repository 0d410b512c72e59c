#pragma once

#include "scene/channels/expressions/FiUnaryExpression.h"

// The magnitude of the input: 0 minus an input below 0, else the input.
class FcAbsoluteExpression final : public FiUnaryExpression {
    FC_DECLARE_CLASS(FcAbsoluteExpression);

public:
    float Apply(const tDriverTable* table, float input, float previous) const override;
};

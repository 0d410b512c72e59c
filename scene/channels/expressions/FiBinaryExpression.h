#pragma once

#include "scene/channels/expressions/FiExpression.h"

// A node with two operands (p_left and p_right, both owned): its value is
// Combine of theirs. The right operand is evaluated first, which matters when
// both draw random numbers. A missing operand counts as 0.
class FiBinaryExpression : public FiExpression {
    FC_DECLARE_ABSTRACT_CLASS(FiBinaryExpression);

public:
    FiBinaryExpression() = default;
    // A copy starts without operands.
    FiBinaryExpression(const FiBinaryExpression& other) : FiExpression(other) {}
    // Destroys the operands (one that stands on both sides once).
    ~FiBinaryExpression() override;

    float Evaluate(const tDriverTable* table, float previous) const override;
    void SetInput(FiExpression* input) override { p_left = input; }
    virtual float Combine(const tDriverTable* table, float left, float right) const = 0;

    FiExpression* p_left = nullptr;
    FiExpression* p_right = nullptr;
};

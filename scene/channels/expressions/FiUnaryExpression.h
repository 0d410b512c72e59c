#pragma once

#include "scene/channels/expressions/FiExpression.h"

// A node with one operand (p_next, owned): its value is Apply of the
// operand's value. A missing operand counts as 0.
class FiUnaryExpression : public FiExpression {
    FC_DECLARE_ABSTRACT_CLASS(FiUnaryExpression);

public:
    FiUnaryExpression() = default;
    // A copy starts without an operand.
    FiUnaryExpression(const FiUnaryExpression& other) : FiExpression(other) {}
    // Destroys the operand.
    ~FiUnaryExpression() override;

    float Evaluate(const tDriverTable* table, float previous) const override;
    void SetInput(FiExpression* input) override { p_next = input; }
    virtual float Apply(const tDriverTable* table, float input, float previous) const = 0;

    FiExpression* p_next = nullptr;
};

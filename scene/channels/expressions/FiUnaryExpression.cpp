/*
 * Evaluates the operand first, then passes its value to the derived class's Apply with the same
 * table and previous; destroying a node destroys the chain below it.
 */
#include "scene/channels/expressions/FiUnaryExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_ABSTRACT_CLASS(FiUnaryExpression, FiExpression, GetExpressionModule)
{
    FC_FIELD(p_next);
}

FiUnaryExpression::~FiUnaryExpression()
{
    if (p_next != nullptr) {
        p_next->Destroy();
    }
}

float FiUnaryExpression::Evaluate(const tDriverTable* table, float previous) const
{
    const float input = p_next != nullptr ? p_next->Evaluate(table, previous) : 0.0f;
    return Apply(table, input, previous);
}

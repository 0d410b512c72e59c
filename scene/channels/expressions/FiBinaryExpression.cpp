/*
 * Evaluates both subtrees and hands their values to the derived class's Combine; destroying a node
 * destroys its subtrees with it.
 */
#include "scene/channels/expressions/FiBinaryExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_ABSTRACT_CLASS(FiBinaryExpression, FiExpression, GetExpressionModule)
{
    FC_FIELD(p_left);
    FC_FIELD(p_right);
}

FiBinaryExpression::~FiBinaryExpression()
{
    if (p_left != nullptr) {
        p_left->Destroy();
    }
    if (p_right != nullptr && p_right != p_left) {
        p_right->Destroy();
    }
}

float FiBinaryExpression::Evaluate(const tDriverTable* table, float previous) const
{
    // Two separate statements fix the order; as arguments of one call the evaluations would have
    // no specified order.
    const float right = p_right != nullptr ? p_right->Evaluate(table, previous) : 0.0f;
    const float left = p_left != nullptr ? p_left->Evaluate(table, previous) : 0.0f;
    return Combine(table, left, right);
}

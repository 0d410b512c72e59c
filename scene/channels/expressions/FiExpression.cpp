/*
 * Lists a node's operands and duplicates whole trees. CopyExpressionTree clones one node, asks
 * GetExpressionOperands what hangs below the source, and recurses into each operand, so the copy
 * shares no node with the original.
 */
#include "scene/channels/expressions/FiExpression.h"

#include "scene/SceneModules.h"
#include "scene/channels/expressions/FiBinaryExpression.h"
#include "scene/channels/expressions/FiUnaryExpression.h"

FC_DEFINE_ABSTRACT_CLASS(FiExpression, FiObject, GetExpressionModule) {}

u32 GetExpressionOperands(const FiExpression* node, const FiExpression* (&operands)[2])
{
    if (const FiUnaryExpression* unary = CastObject<FiUnaryExpression>(node)) {
        operands[0] = unary->p_next;
        return 1;
    }
    if (const FiBinaryExpression* binary = CastObject<FiBinaryExpression>(node)) {
        operands[0] = binary->p_left;
        operands[1] = binary->p_right;
        return 2;
    }
    return 0;
}

FiExpression* CopyExpressionTree(const FiExpression* root)
{
    if (root == nullptr) {
        return nullptr;
    }
    // Clone copies the node with empty operands; the operands follow.
    FiExpression* copy = CastObject<FiExpression>(root->Clone());
    if (copy == nullptr) {
        return nullptr;
    }
    const FiExpression* operands[2] = {};
    FiExpression** targets[2] = {};
    // Asked of root, since the clone's own operands are still null. The count also tells which
    // cast of the copy is valid, because a clone has its source's class.
    const u32 count = GetExpressionOperands(root, operands);
    if (count == 1) {
        targets[0] = &static_cast<FiUnaryExpression*>(copy)->p_next;
    } else if (count == 2) {
        targets[0] = &static_cast<FiBinaryExpression*>(copy)->p_left;
        targets[1] = &static_cast<FiBinaryExpression*>(copy)->p_right;
    }
    // A node standing on both sides of a binary node is copied twice, giving the copy two separate
    // operands.
    for (u32 i = 0; i < count; ++i) {
        // A null operand stays null in the copy, so a null result from the recursion can only mean
        // that copying failed.
        if (operands[i] != nullptr) {
            *targets[i] = CopyExpressionTree(operands[i]);
            if (*targets[i] == nullptr) {
                // This also destroys operands already attached: when the right side fails, the
                // finished left copy goes too.
                copy->Destroy();
                return nullptr;
            }
        }
    }
    return copy;
}

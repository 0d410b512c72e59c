#pragma once

#include "core/containers/FcMap.h"
#include "core/object/ClassRegistration.h"

// A driver table: the named values (name CRC to value) that the object
// animating a scene publishes, and that channel drivers read. It belongs to
// that object; expressions and channels items only read it.
using tDriverTable = FcMap<u32, float>;

// A node of an expression tree, which computes one channel's value per frame.
// Leaves produce a value, unary nodes transform their operand's and binary
// nodes combine their two operands'. Every node of a tree receives the
// channel's driver table and its previous value. A node owns its operands.
class FiExpression : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiExpression);

public:
    // The node's value for this frame.
    virtual float Evaluate(const tDriverTable* table, float previous) const = 0;
    // A unary node takes the input as its operand, a binary node as its left
    // operand; the operand replaced is not destroyed. Leaves ignore it.
    virtual void SetInput(FiExpression* input) {}
};

// A copy of the whole tree below root, operands included (Clone copies one
// node without its operands); null for a null root, and null, with nothing
// left behind, when memory runs out.
FiExpression* CopyExpressionTree(const FiExpression* root);

// The operands of a node, in field order (a unary node's one, a binary
// node's left and right), null ones included; 0 for a leaf.
u32 GetExpressionOperands(const FiExpression* node, const FiExpression* (&operands)[2]);

#pragma once

#include "scene/channels/expressions/FiExpression.h"

// A leaf: the game clock's running total in whole milliseconds times
// 0.001, game time in seconds. It stands still while the game clock does.
class FcGameTimeExpression final : public FiExpression {
    FC_DECLARE_CLASS(FcGameTimeExpression);

public:
    float Evaluate(const tDriverTable* table, float previous) const override;
};

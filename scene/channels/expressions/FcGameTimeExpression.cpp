/*
 * Reads the shared frame clock at each evaluation and keeps no time of its own; a total of 2500
 * gives about 2.5.
 */
#include "scene/channels/expressions/FcGameTimeExpression.h"

#include "core/time/FcFrameClock.h"
#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcGameTimeExpression, FiExpression, GetExpressionModule)
{
}

float FcGameTimeExpression::Evaluate(const tDriverTable* table, float previous) const
{
    return static_cast<float>(FcFrameClock::Global().game_total) * 0.001f;
}

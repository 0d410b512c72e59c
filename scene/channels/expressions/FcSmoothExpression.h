#pragma once

#include "scene/channels/expressions/FiUnaryExpression.h"

// The previous value moved towards the input by at most smooth_value units
// per second of the application clock's last frame. A rate of 0 or less
// passes the input through; a clock standing still holds the value until the
// input equals it. previous is the channel's value, so the limit is on the
// channel's rate of change when this node is the tree's root.
class FcSmoothExpression final : public FiUnaryExpression {
    FC_DECLARE_CLASS(FcSmoothExpression);

public:
    float Apply(const tDriverTable* table, float input, float previous) const override;

    float smooth_value = 0.0f;
};

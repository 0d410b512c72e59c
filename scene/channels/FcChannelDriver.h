#pragma once

#include "scene/channels/expressions/FiExpression.h"

// The expression leaf that reads a driver table: the value published under
// hashed_name (the CRC of the value's name), 0 when the table has none.
class FcChannelDriver final : public FiExpression {
    FC_DECLARE_CLASS(FcChannelDriver);

public:
    FcChannelDriver() = default;
    FcChannelDriver(const FcChannelDriver& other) = default;

    // previous is not used. Without a table (only a channels item with one
    // evaluates chains) the answer is 0.
    float Evaluate(const tDriverTable* table, float previous) const override;

    // Set by whoever makes the driver; a new one names no value.
    u32 hashed_name = 0xFFFFFFFFu;
};

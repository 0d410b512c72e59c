#pragma once

#include "core/CoreTypes.h"

// Up to 120 on/off switches that turn steps of the simulation and the AI on
// or off. A switch constant names its word in bits 30-31 and its bit mask in
// bits 0-29 (0x40000020 is word 1, bit 5); bits 30-31 of the words stay 0.
struct FcSwitchSet {
    static constexpr u32 kMaskBits = 0x3FFFFFFFu;

    // Keeps only the constant's bits of its word; the other words become 0.
    // The flag is untouched.
    void Intersect(u32 constant);

    // Whether any of the constant's switches is on: its bits of its word
    // (asked many times a frame, so worked out here, without a copy).
    bool Contains(u32 constant) const { return (words[constant >> 30] & constant & kMaskBits) != 0; }

    // Turns the constant's switches on or off.
    void TurnOn(u32 constant);
    void TurnOff(u32 constant);

    u32 words[4] = {0, 0, 0, 0};
    bool flag = false; // the step flag, handed to the server track's update
};

// The race server's one set, built on first use: switch 0x100000 on, every
// other switch off, the flag false.
FcSwitchSet& GetDefaultSwitchSet();

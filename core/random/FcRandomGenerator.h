#pragma once

#include "core/CoreTypes.h"

// The shared random generator: a Mersenne Twister (MT19937). Seeding writes
// only the first 397 of the 624 state words, so the draws after a re-seed
// depend on everything drawn before; Reset gives a fully repeatable sequence
// for harnesses and tests.
class FcRandomGenerator {
public:
    static constexpr u32 kStateWords = 624;

    FcRandomGenerator();
    virtual ~FcRandomGenerator();

    // The one shared instance, made on first use.
    static FcRandomGenerator& Shared();

    // state[0] = seed | 1, then 396 steps of x * 69069; the words from 397 on
    // keep what they held.
    virtual void Seed(u32 seed);
    virtual u32 NextU32();
    virtual u32 Max() const { return 0xFFFFFFFFu; }
    virtual u32 HalfMax() const { return Max() / 2; }
    virtual u32 ThirdMax() const { return Max() / 3; }
    virtual u32 TwoThirdsMax() const { return Max() - ThirdMax(); }

    // Clears the whole state, then seeds: the same sequence as a new
    // generator seeded with the value, whatever was drawn before.
    void Reset(u32 seed);

    const u32* GetState() const { return m_state; }

    // Takes the whole state of other: this then draws what other would draw
    // next (an observer that must not change a run puts the shared
    // generator back this way).
    void CopyStateFrom(const FcRandomGenerator& other);

private:
    void Regenerate();

    u32 m_state[kStateWords];
    u32* m_next;
    s32 m_wordsLeft; // -1 until the first seeding
};

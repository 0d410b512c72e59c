/*
 * Produces 32-bit draws from a state renewed one whole block at a time. NextU32 hands out words
 * until m_wordsLeft runs out, then has Regenerate renew them; Seed only sets that count to 0, so
 * the next draw starts a new block.
 */
#include "core/random/FcRandomGenerator.h"

#include <cstring>

namespace {

constexpr u32 kShift = 397;

} // namespace

FcRandomGenerator::FcRandomGenerator()
    : m_next(m_state)
    , m_wordsLeft(-1)
{
    std::memset(m_state, 0, sizeof m_state);
}

FcRandomGenerator::~FcRandomGenerator() = default;

FcRandomGenerator& FcRandomGenerator::Shared()
{
    static FcRandomGenerator generator;
    return generator;
}

void FcRandomGenerator::Seed(u32 seed)
{
    // Forcing the seed odd keeps every product odd, hence never 0; seeds 0 and 1 give the same
    // words.
    u32 x = seed | 1u;
    m_state[0] = x;
    for (u32 i = 1; i < kShift; ++i) {
        x *= 69069u;
        m_state[i] = x;
    }
    m_wordsLeft = 0;
}

void FcRandomGenerator::Reset(u32 seed)
{
    std::memset(m_state, 0, sizeof m_state);
    m_next = m_state;
    Seed(seed);
}

void FcRandomGenerator::CopyStateFrom(const FcRandomGenerator& other)
{
    if (this == &other) {
        return;
    }
    std::memcpy(m_state, other.m_state, sizeof m_state);
    // The position is carried over as an offset, since the other's pointer would go on reading the
    // other's array.
    m_next = other.m_next != nullptr ? m_state + (other.m_next - other.m_state) : nullptr;
    m_wordsLeft = other.m_wordsLeft;
}

void FcRandomGenerator::Regenerate()
{
    // In place, k from 0 up; the last word pairs with the new state[0].
    for (u32 k = 0; k < kStateWords; ++k) {
        const u32 following = m_state[(k + 1) % kStateWords];
        const u32 y = (m_state[k] & 0x80000000u) | (following & 0x7FFFFFFFu);
        // From k = 227 on, (227 + 397) % 624 wraps to 0 and mixes in words already renewed, so the
        // ascending order matters.
        m_state[k] = m_state[(k + kShift) % kStateWords] ^ (y >> 1) ^ ((following & 1u) ? 0x9908B0DFu : 0u);
    }
}

u32 FcRandomGenerator::NextU32()
{
    u32 y;
    if (--m_wordsLeft >= 0) {
        y = *m_next++;
    } else {
        // A seeded generator arrives here with -1, an unseeded one with -2.
        if (m_wordsLeft < -1)
            Seed(4357);
        Regenerate();
        m_next = m_state + 1;
        m_wordsLeft = static_cast<s32>(kStateWords) - 1;
        y = m_state[0];
    }
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

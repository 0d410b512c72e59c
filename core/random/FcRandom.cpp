#include "core/random/FcRandom.h"

#include "core/random/FcRandomGenerator.h"

FcRandom::FcRandom()
    : m_generator(&FcRandomGenerator::Shared())
{
    m_generator->Seed(0);
}

FcRandom* FcRandom::Global()
{
    static FcRandom global;
    return &global;
}

float FcRandom::Float(float lo, float hi)
{
    const float r = static_cast<float>(m_generator->NextU32());
    const float m = static_cast<float>(m_generator->Max());
    const float value = lo + (hi - lo) * (r / m);
    // Rounding of hi - lo can carry the sum an ulp past hi.
    return (lo <= hi && value > hi) ? hi : value;
}

u32 FcRandom::Int(u32 a, u32 b)
{
    const u32 low = a < b ? a : b;
    const u32 high = a < b ? b : a;
    const u32 span = high - low + 1u;
    // 0 and 0xFFFFFFFF span all 2^32 values: the count wraps to 0.
    if (span == 0)
        return m_generator->NextU32();
    return low + m_generator->NextU32() % span;
}

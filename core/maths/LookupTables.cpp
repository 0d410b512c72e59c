#include "core/maths/LookupTables.h"

#include <bit>
#include <cmath>

namespace {

float g_fastSine[2048];
u32 g_sqrtTable[1024];
bool g_sqrtTableBuilt = false;

void BuildFastSineTable()
{
    // The angle is accumulated in single precision, so the last entry falls
    // just short of a full turn (6.2830830).
    float theta = 0.0f;
    for (float& entry : g_fastSine) {
        entry = float(std::sin(double(theta)));
        theta += 0.0030694604f;
    }
}

// Fills the tables before main, so per-frame readers need no test.
struct TableInitialiser {
    TableInitialiser()
    {
        BuildFastSineTable();
        BuildSqrtTable();
    }
} g_tableInitialiser;

} // namespace

const float (&FastSineTable)[2048] = g_fastSine;
const float FastSineIndexScale = 325.94931f;

const float* GetSineTable()
{
    static const struct SineTable {
        float entries[256];
        SineTable()
        {
            for (int i = 0; i < 256; ++i) {
                entries[i] = float(std::sin(i * (1.0 / 256.0) * double(6.2831855f)));
            }
        }
    } table;
    return table.entries;
}

void BuildSqrtTable()
{
    if (g_sqrtTableBuilt) {
        return;
    }
    for (u32 i = 0; i < 1024; ++i) {
        // 0.5 to just below 2: the top bit of i is the lowest exponent bit,
        // the other nine the top mantissa bits.
        const float f = std::bit_cast<float>(0x3F000000u | (i << 14));
        const float r = std::sqrt(f);
        g_sqrtTable[i] = std::bit_cast<u32>(r) & 0x007FE000u;
    }
    g_sqrtTableBuilt = true;
}

float FastSqrt(float x)
{
    if (x == 0.0f) {
        return 0.0f;
    }
    const u32 bits = std::bit_cast<u32>(x);
    const u32 index = (bits >> 14) & 0x3FF;
    // The exponent halved with its bias kept.
    const u32 exponent = (((bits & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
    const float y = std::bit_cast<float>(exponent | g_sqrtTable[index]);
    return ((3.0f - (y / x) * y) * y) * 0.5f;
}

float NoiseValue(float time, float frequency, float amplitude)
{
    // The table index, truncated to 64 bits and kept to its low 32. A product
    // out of the 64-bit range (or NaN) takes index 0 rather than overflowing.
    const double product = double(FastSineIndexScale) * double(time) * double(frequency) * double(6.2831855f);
    u32 k = 0;
    if (std::fabs(product) < 9.2e18) {
        k = u32(u64(s64(product)));
    }
    const float wave = (k & 0xEFFFFFFFu) != 0 ? -g_fastSine[~k & 0x7FF] : g_fastSine[k & 0x7FF];

    u32 n = std::bit_cast<u32>(time);
    n ^= n << 13;
    const u32 h = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return (1.0f - float(h) * (1.0f / 1073741824.0f)) * amplitude + (1.0f + wave) * 0.5f;
}

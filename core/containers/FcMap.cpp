/*
 * Chooses how many buckets a hash map gets by searching a table of primes computed during
 * compilation, so no start-up code fills it.
 */
#include "core/containers/FcMap.h"

#include <algorithm>
#include <array>

namespace {

constexpr u32 kLargestTablePrime = 8093;
constexpr u32 kTablePrimeCount = 1018;

// Every prime from 2 to 8093, by a sieve at compile time.
constexpr std::array<u16, kTablePrimeCount> MakePrimeTable()
{
    std::array<bool, kLargestTablePrime + 1> composite{};
    std::array<u16, kTablePrimeCount> primes{};
    u32 found = 0;
    for (u32 n = 2; n <= kLargestTablePrime; ++n) {
        if (composite[n]) {
            continue;
        }
        if (found < kTablePrimeCount) {
            primes[found] = static_cast<u16>(n);
        }
        ++found;
        // Smaller multiples of n already have a smaller prime factor and are struck out. Even 8093
        // * 8093 fits in u32.
        for (u32 multiple = n * n; multiple <= kLargestTablePrime; multiple += n) {
            composite[multiple] = true;
        }
    }
    return found == kTablePrimeCount ? primes : std::array<u16, kTablePrimeCount>{};
}

constexpr std::array<u16, kTablePrimeCount> kPrimes = MakePrimeTable();
static_assert(kPrimes.front() == 2 && kPrimes.back() == kLargestTablePrime, "1018 primes up to 8093");

} // namespace

u32 MapBucketCount(u32 size)
{
    if (size > kLargestTablePrime) {
        // Widened first, because from size 0x80000000 on the sum no longer fits 32 bits.
        const u64 buckets = static_cast<u64>(size) * 2 + 1;
        return buckets > 0xFFFFFFFFu ? 0 : static_cast<u32>(buckets);
    }
    // Size is at most the last prime here, so the search always finds one: 90 gives 97.
    return *std::lower_bound(kPrimes.begin(), kPrimes.end(), size);
}

#include "core/random/FcRandomGenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

// The standard library's MT19937 loaded with a given state: the next 624
// draws regenerate it with the standard recurrence and tempering.
std::vector<u32> ReferenceDraws(const u32* state, u32 count)
{
    std::stringstream text;
    for (u32 i = 0; i < FcRandomGenerator::kStateWords; ++i)
        text << state[i] << ' ';
    text << FcRandomGenerator::kStateWords; // position: regenerate first
    std::mt19937 reference;
    text >> reference;
    std::vector<u32> draws;
    for (u32 i = 0; i < count; ++i)
        draws.push_back(static_cast<u32>(reference()));
    return draws;
}

std::vector<u32> Draws(FcRandomGenerator& generator, u32 count)
{
    std::vector<u32> draws;
    for (u32 i = 0; i < count; ++i)
        draws.push_back(generator.NextU32());
    return draws;
}

// The state a fresh generator holds after Seed: 397 words of the
// congruential sequence, the rest zero.
std::vector<u32> SeededState(u32 seed)
{
    std::vector<u32> state(FcRandomGenerator::kStateWords, 0);
    u32 x = seed | 1u;
    for (u32 i = 0; i < 397; ++i) {
        state[i] = x;
        x *= 69069u;
    }
    return state;
}

} // namespace

TEST(FcRandomGenerator, FreshSeedGivesStandardMersenneTwisterOutputs)
{
    auto generator = std::make_unique<FcRandomGenerator>();
    generator->Seed(0);
    const std::vector<u32> state = SeededState(0);
    EXPECT_EQ(std::vector<u32>(generator->GetState(), generator->GetState() + 624), state);
    // Past one regeneration, so the recurrence wraps through state[0] too.
    EXPECT_EQ(Draws(*generator, 1000), ReferenceDraws(state.data(), 1000));
}

TEST(FcRandomGenerator, SeedZeroAndOneAreAlike)
{
    auto zero = std::make_unique<FcRandomGenerator>();
    auto one = std::make_unique<FcRandomGenerator>();
    zero->Seed(0);
    one->Seed(1);
    EXPECT_EQ(Draws(*zero, 700), Draws(*one, 700));
}

TEST(FcRandomGenerator, ReseedingRestoresOnlyPartOfTheState)
{
    auto generator = std::make_unique<FcRandomGenerator>();
    generator->Seed(0);
    const u32 first = generator->NextU32();
    Draws(*generator, 699);
    const std::vector<u32> before(generator->GetState(), generator->GetState() + 624);

    generator->Seed(0);
    // Words 397 on keep the last regeneration; the next draws mix them in.
    std::vector<u32> expectedState = SeededState(0);
    std::copy(before.begin() + 397, before.end(), expectedState.begin() + 397);
    EXPECT_EQ(std::vector<u32>(generator->GetState(), generator->GetState() + 624), expectedState);
    const std::vector<u32> after = Draws(*generator, 624);
    EXPECT_NE(after[0], first);
    EXPECT_EQ(after, ReferenceDraws(expectedState.data(), 624));

    // Reset forgets the history: the sequence of a new generator again.
    generator->Reset(0);
    EXPECT_EQ(generator->NextU32(), first);
}

TEST(FcRandomGenerator, SeedsItselfWith4357WhenNeverSeeded)
{
    auto unseeded = std::make_unique<FcRandomGenerator>();
    auto seeded = std::make_unique<FcRandomGenerator>();
    seeded->Seed(4357);
    EXPECT_EQ(Draws(*unseeded, 10), Draws(*seeded, 10));
}

TEST(FcRandomGenerator, RangeConstants)
{
    auto generator = std::make_unique<FcRandomGenerator>();
    EXPECT_EQ(generator->Max(), 0xFFFFFFFFu);
    EXPECT_EQ(generator->HalfMax(), 0x7FFFFFFFu);
    EXPECT_EQ(generator->ThirdMax(), 0x55555555u);
    EXPECT_EQ(generator->TwoThirdsMax(), 0xAAAAAAAAu);

    // The derived constants follow a generator with another range.
    struct Small : FcRandomGenerator {
        u32 Max() const override { return 300; }
    };
    auto small = std::make_unique<Small>();
    EXPECT_EQ(small->HalfMax(), 150u);
    EXPECT_EQ(small->ThirdMax(), 100u);
    EXPECT_EQ(small->TwoThirdsMax(), 200u);
}

TEST(FcRandomGenerator, ACopiedStateDrawsWhatTheOriginalWouldDraw)
{
    // Mid-way through its words and just before a regeneration, and from a
    // generator never seeded.
    for (u32 drawn : {0u, 5u, 623u, 700u}) {
        auto original = std::make_unique<FcRandomGenerator>();
        original->Seed(99);
        Draws(*original, drawn);
        auto copy = std::make_unique<FcRandomGenerator>();
        copy->Seed(1);
        copy->CopyStateFrom(*original);
        EXPECT_EQ(Draws(*copy, 1000), Draws(*original, 1000)) << "after " << drawn;
    }
    auto unseeded = std::make_unique<FcRandomGenerator>();
    auto copy = std::make_unique<FcRandomGenerator>();
    copy->Seed(7);
    copy->CopyStateFrom(*unseeded);
    EXPECT_EQ(Draws(*copy, 10), Draws(*unseeded, 10));
}

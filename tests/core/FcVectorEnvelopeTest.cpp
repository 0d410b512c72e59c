/*
 * Checks FcVectorEnvelope, which animates a vector with three separate FcEnvelope curves, one per
 * component. AddKeyframe spreads a vector over the three axes at one time, and Evaluate gathers
 * them into a vector again, yet each axis keeps its own keys, wrap mode and changed flag and can
 * be edited alone. The tests also cover how key memory is kept, released or refused, that copies
 * share no keys, and how the axes nest in an archive.
 */
#include "core/envelopes/FcVectorEnvelope.h"

#include "ArchiveTestSupport.h"
#include "core/memory/FcHeap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FcVectorEnvelope, AddKeyframeKeysEachAxisWithItsComponent)
{
    FcVectorEnvelope envelope;
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(envelope.Axis(i).keyframes.count, 0u);
        EXPECT_EQ(envelope.Axis(i).wrap_mode, FcEnvelope::kClamp);
        EXPECT_FALSE(envelope.Axis(i).changed);
    }
    // The last argument chooses curved or linear for the new key on the three axes alike. Axis i
    // receives component i, so axis 1 holds 2 at time 2 and 6 at time 4.
    ASSERT_TRUE(envelope.AddKeyframe(2, {1, 2, 3}, true));
    ASSERT_TRUE(envelope.AddKeyframe(4, {5, 6, 7}, false));
    for (u32 i = 0; i < 3; ++i) {
        const FcEnvelope& axis = envelope.Axis(i);
        ASSERT_EQ(axis.keyframes.count, 2u);
        EXPECT_EQ(axis.keyframes[0], (FcEnvelope::sKeyframe{2, float(i + 1), FcEnvelope::kCurved}));
        EXPECT_EQ(axis.keyframes[1], (FcEnvelope::sKeyframe{4, float(i + 5), FcEnvelope::kLinear}));
        EXPECT_TRUE(axis.changed);
    }
    // Axis hands out the named members themselves, not copies, so changes made through either
    // route are the same change.
    EXPECT_EQ(&envelope.Axis(0), &envelope.x_or_pitch);
    EXPECT_EQ(&envelope.Axis(2), &envelope.z_or_roll);
}

TEST(FcVectorEnvelope, EvaluatesEachAxis)
{
    FcVectorEnvelope envelope;
    envelope.AddKeyframe(0, {0, 10, -2}, false);
    envelope.AddKeyframe(2, {4, 10, 2}, false);
    // Only y repeats, and its second key is raised to 20 directly, so the axes now differ in
    // wrapping as well as in values.
    envelope.y_or_yaw.wrap_mode = FcEnvelope::kRepeat;
    envelope.y_or_yaw.keyframes[1].value = 20;
    struct Case {
        float time;
        FcVector expected;
    };
    // The keys span 0 to 2. Time 5 wraps to 1 on y, halfway from 10 to 20, which gives 15, while x
    // and z hold their last values. Time -1 wraps to 1 as well. Time 2 wraps to 0, so y gives 10
    // there and not 20.
    const Case cases[] = {
        {-1, {0, 15, -2}}, {0, {0, 10, -2}}, {0.5f, {1, 12.5f, -1}}, {2, {4, 10, 2}}, {5, {4, 15, 2}},
    };
    for (const Case& c : cases) {
        ExpectNear(envelope.Evaluate(c.time), c.expected);
    }
    // Curved keys go through their values.
    FcVectorEnvelope curved;
    curved.AddKeyframe(0, {1, 2, 3}, true);
    curved.AddKeyframe(1, {4, 5, 6}, true);
    curved.AddKeyframe(3, {0, 0, 0}, true);
    // Time 1 is the middle key, where the curve has a neighbour on both sides and must still meet
    // the stored value.
    ExpectNear(curved.Evaluate(1), {4, 5, 6});
}

TEST(FcVectorEnvelope, ClearKeepsOrReleasesTheBlocksAndReserveMakesRoom)
{
    FcVectorEnvelope envelope;
    ASSERT_TRUE(envelope.Reserve(6));
    const FcEnvelope::sKeyframe* blocks[3];
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(envelope.Axis(i).keyframes.capacity, 6u);
        // The block addresses are remembered to show later that the same memory is still in use.
        blocks[i] = envelope.Axis(i).keyframes.items;
    }
    // Five keys fit in the six reserved places, so no axis has to grow and move its block.
    for (int k = 0; k < 5; ++k) {
        envelope.AddKeyframe(float(k), {1, 1, 1}, false);
    }
    // True empties the axes but keeps their blocks for refilling. False, further down, gives the
    // blocks back as well.
    envelope.Clear(true);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(envelope.Axis(i).keyframes.count, 0u);
        EXPECT_EQ(envelope.Axis(i).keyframes.capacity, 6u);
        EXPECT_EQ(envelope.Axis(i).keyframes.items, blocks[i]);
    }
    envelope.AddKeyframe(0, {1, 1, 1}, false);
    envelope.AddKeyframe(1, {1, 1, 1}, false);
    // Reserve never drops below the keys held.
    ASSERT_TRUE(envelope.Reserve(1));
    // Reserve can also shrink: asking for 1 with two keys held brings the capacity from 6 down to
    // 2.
    EXPECT_EQ(envelope.x_or_pitch.keyframes.capacity, 2u);
    envelope.Clear(false);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(envelope.Axis(i).keyframes.count, 0u);
        EXPECT_EQ(envelope.Axis(i).keyframes.capacity, 0u);
        EXPECT_EQ(envelope.Axis(i).keyframes.items, nullptr);
    }
    // With no keys on any axis the result is the zero vector.
    EXPECT_EQ(envelope.Evaluate(3), FcVector{});
}

TEST(FcVectorEnvelope, AGrowthThatFailsIsReported)
{
    FcVectorEnvelope envelope;
    // The second allocation fails, so x has already taken its key when y cannot grow. The call
    // returns false but does not take the key back from x, so a caller must expect the axes to
    // hold different numbers of keys after a failure.
    FcHeap::Instance().FailAllocations(2);
    EXPECT_FALSE(envelope.AddKeyframe(1, {1, 2, 3}, false));
    FcHeap::Instance().FailAllocations(0);
    EXPECT_EQ(envelope.x_or_pitch.keyframes.count, 1u);
    EXPECT_EQ(envelope.y_or_yaw.keyframes.count, 0u);
    // Here the very first allocation fails, and Reserve reports it through its result.
    FcHeap::Instance().FailAllocations(1);
    EXPECT_FALSE(envelope.Reserve(10));
    FcHeap::Instance().FailAllocations(0);
}

TEST(FcVectorEnvelope, CopiesAreDeepPerAxis)
{
    FcVectorEnvelope original;
    original.AddKeyframe(0, {1, 2, 3}, true);
    original.z_or_roll.wrap_mode = FcEnvelope::kRepeat;
    // AddKeyframe had set this flag. Clearing it on one axis shows that copies carry the flags
    // over as they are.
    original.y_or_yaw.changed = false;
    const FcVectorEnvelope copy(original);
    FcVectorEnvelope assigned;
    // The target starts with a key of its own, which the assignment has to replace and not add to:
    // the count afterwards is 1.
    assigned.AddKeyframe(5, {9, 9, 9}, false);
    assigned = original;
    // Changed after both copies were made. If they shared the key block, they would read 50 here
    // too.
    original.x_or_pitch.keyframes[0].value = 50;
    // The cast gives both pointers the same type, which the braced list needs to deduce its
    // element type.
    for (const FcVectorEnvelope* e : {&copy, const_cast<const FcVectorEnvelope*>(&assigned)}) {
        EXPECT_EQ(e->x_or_pitch.keyframes[0].value, 1.0f);
        EXPECT_EQ(e->x_or_pitch.keyframes.count, 1u);
        EXPECT_EQ(e->z_or_roll.wrap_mode, FcEnvelope::kRepeat);
        EXPECT_TRUE(e->x_or_pitch.changed);
        EXPECT_FALSE(e->y_or_yaw.changed);
    }
}

TEST(FcVectorEnvelope, ArchiveFormNamesTheAxes)
{
    FcVectorEnvelope envelope;
    envelope.AddKeyframe(0, {1, 2, 3}, false);
    envelope.AddKeyframe(1, {4, 5, 6}, true);
    // One axis with a single key keeps only its value.
    envelope.z_or_roll.keyframes.count = 1;
    const auto trip = RoundTripThroughMemory(envelope);
    // Each key is its time, its value and a byte for its kind, 0 for linear and 1 for curved. The
    // Nat32 before the keys is their number.
    const std::string x = "BeginBlock FcEnvelope; Bool false; Int32 0; BeginBlock FcArray; Nat32 2; "
                          "BeginBlock FcEnvelope::sKeyframe; Float32 0; Float32 1; Nat8 0; EndBlock; "
                          "BeginBlock FcEnvelope::sKeyframe; Float32 1; Float32 4; Nat8 1; EndBlock; EndBlock; EndBlock";
    const std::string y = "BeginBlock FcEnvelope; Bool false; Int32 0; BeginBlock FcArray; Nat32 2; "
                          "BeginBlock FcEnvelope::sKeyframe; Float32 0; Float32 2; Nat8 0; EndBlock; "
                          "BeginBlock FcEnvelope::sKeyframe; Float32 1; Float32 5; Nat8 1; EndBlock; EndBlock; EndBlock";
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcVectorEnvelope; " + x + "; " + y + "; BeginBlock FcEnvelope; Bool true; Float32 3; "
              "EndBlock; EndBlock");
    const std::string& read = trip.readCalls;
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(read.rfind("BeginBlock FcVectorEnvelope; FieldName x_or_pitch; BeginBlock FcEnvelope; "
                         "FieldName one_keyframe_only; Bool false; ",
                         0),
              0u)
        << read;
    EXPECT_NE(read.find("EndBlock; FieldName y_or_yaw; BeginBlock FcEnvelope; "), std::string::npos) << read;
    EXPECT_NE(read.find("EndBlock; FieldName z_or_roll; BeginBlock FcEnvelope; FieldName one_keyframe_only; "
                        "Bool true; FieldName value; Float32 3; EndBlock; EndBlock"),
              std::string::npos)
        << read;
    for (u32 i = 0; i < 2; ++i) {
        ASSERT_EQ(trip.result.Axis(i).keyframes.count, 2u);
        EXPECT_EQ(trip.result.Axis(i).keyframes[1], envelope.Axis(i).keyframes[1]);
    }
    ASSERT_EQ(trip.result.z_or_roll.keyframes.count, 1u);
    EXPECT_EQ(trip.result.z_or_roll.keyframes[0].value, 3.0f);

    FcVectorEnvelope untouched = envelope;
    EXPECT_EQ(ReadWithBlockAbsent(untouched, "FcVectorEnvelope"), "BeginBlock FcVectorEnvelope (absent)");
    // An absent block must leave the keys alone, including the difference in count between the
    // axes.
    EXPECT_EQ(untouched.x_or_pitch.keyframes.count, 2u);
    EXPECT_EQ(untouched.z_or_roll.keyframes.count, 1u);
}

} // namespace

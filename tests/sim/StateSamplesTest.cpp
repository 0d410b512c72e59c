/*
 * Checks how a blade state is packed into key samples, which stand alone, and delta samples, which
 * need a reference state, and how both come back. The pieces chain: Key quantises a state,
 * ThroughMemory writes and rereads a record, and Expanded or ApplyDeltaSample rebuilds a state to
 * compare. Encoding and decoding share kSampleTime, because an event time travels as an age
 * counted back from the sample time. Some tests skip the encoder and set sample fields or raw
 * bytes directly, to pin what the decoder and the reader do with input such as a block counting
 * three collisions.
 */
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "sim/state/qsBladeDeltaSample.h"
#include "sim/state/qsBladeKeySample.h"
#include "tests/sim/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float kSampleTime = 100.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Delta codes run from -32767 to 32767 and cover -5000 to 5000, so one code is worth about 0.153.
constexpr float kDeltaStep = 5000.0f / 32767.0f;
// Orientation components lie between -1 and 1 and use the same code range, so one step is about
// 0.00003.
constexpr float kOrientationStep = 1.0f / 32767.0f;

// Extracts width bits starting at bit first, with bit 0 the lowest: Bits(0x54, 2, 3) shifts to 21,
// masks with 7 and gives 5. The width must stay below 32, since shifting a 32-bit one by 32 is
// undefined.
u32 Bits(u32 word, u32 first, u32 width)
{
    return (word >> first) & ((1u << width) - 1u);
}

qsBladeKeySample Key(const qsBladeState& state)
{
    qsBladeKeySample sample;
    QuantiseBladeStateForReplay(sample, state, kSampleTime);
    return sample;
}

// Must use the same time as Key: the decoder subtracts the stored age from it, so another value
// would shift the decoded event timestamps.
qsBladeState Expanded(const qsBladeKeySample& sample)
{
    qsBladeState state;
    ExpandKeySample(state, sample, kSampleTime);
    return state;
}

// Sends a record through bytes and back. AtEnd catches a reader that takes fewer bytes than the
// writer produced, and Failed catches one that refused them. These are EXPECT checks because
// ASSERT macros cannot be used in a function that returns a value.
template <typename T, typename WriteFn, typename ReadFn>
T ThroughMemory(const T& value, WriteFn write, ReadFn read)
{
    const std::vector<u8> bytes = BinaryForm(value, write);
    FcMemoryInputArchive in(bytes.data(), u32(bytes.size()));
    T result;
    read(in, result);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());
    return result;
}

void ExpectNear(const FcVector& a, const FcVector& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Compares component by component, so a quaternion and its negation do not match here, although
// they describe the same rotation.
void ExpectNear(const FcQuaternion& a, const FcQuaternion& b, float tolerance)
{
    EXPECT_NEAR(a.w, b.w, tolerance);
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Truncation puts a decoded value at most one step below the original.
void ExpectStepBelow(float decoded, float original, float step)
{
    // Valid for originals of zero or more. Truncation moves a negative value towards zero, which
    // is above the original, so the negative steer in the round trip test has its own pair of
    // checks.
    EXPECT_LE(decoded, original);
    EXPECT_GT(decoded, original - step);
}

} // namespace

// A key sample holds 24 bytes of position and velocity, 8 of orientation, 8 for d1 and d2, and one
// each for the collision block, lap position and event age: 43 in all. A collision adds an entry
// of nine bytes, giving 52.
TEST(StateSamples, SerialisedSizes)
{
    const qsBladeKeySample plain = Key(SampleBladeState(false));
    const qsBladeKeySample collided = Key(SampleBladeState(true));
    EXPECT_EQ(BinaryForm(plain, WriteKeySample).size(), 43u);
    EXPECT_EQ(BinaryForm(collided, WriteKeySample).size(), 52u);

    qsBladeDeltaSample delta;
    // The current state has a collision, yet the delta does not grow by an entry: it only marks
    // the collision with a bit in its data.
    MakeDeltaSample(SampleBladeState(false), SampleBladeState(true), delta, kSampleTime);
    EXPECT_EQ(BinaryForm(delta, WriteDeltaSample).size(), 23u);
}

// Each case sets one member of a fresh state, then checks the code in the key
// sample and the value that comes back. Values between steps truncate; values
// beyond a field are held at its end (a throttle of 1.1 does not wrap to 2)
// and NaN encodes as 0.
TEST(StateSamples, QuantisationEdgeValues)
{
    enum Word { kD1, kD2, kAgeByte };
    struct Case {
        const char* name;
        void (*set)(qsBladeState&);
        Word word;
        u32 first;
        u32 width;
        u32 code;
        float (*decoded)(const qsBladeState&);
        // Compared exactly, so the table writes a code times a reciprocal; dividing the code
        // instead could round to a neighbouring float.
        float expected;
    };
    auto steer = [](const qsBladeState& s) { return s.steer; };
    auto throttle = [](const qsBladeState& s) { return s.throttle; };
    auto event = [](const qsBladeState& s) { return s.accurate_event_timestamp; };
    // Steer keeps its sign in bit 0 and its magnitude above it: -1 gives 127 << 1 | 1 = 255, and
    // 0.5 * 127 = 63.5 truncates to 63, stored as 126. Event age counts in steps of 1/510 s, so a
    // byte reaches half a second: 0.25 * 510 = 127.5 gives 127, and 2 s is held at 255. A
    // timestamp of 0 means no event and encodes as age 0, not as an age of 100 s, so it decodes to
    // the sample time.
    const Case cases[] = {
        {"steer -1", [](qsBladeState& s) { s.steer = -1.0f; }, kD1, 0, 8, 255, steer, -1.0f},
        {"steer 0.5", [](qsBladeState& s) { s.steer = 0.5f; }, kD1, 0, 8, 63 << 1, steer, 63 * (1.0f / 127)},
        {"steer -3", [](qsBladeState& s) { s.steer = -3.0f; }, kD1, 0, 8, 255, steer, -1.0f},
        {"steer NaN", [](qsBladeState& s) { s.steer = kNaN; }, kD1, 0, 8, 0, steer, 0.0f},
        {"throttle 1", [](qsBladeState& s) { s.throttle = 1.0f; }, kD2, 0, 5, 31, throttle, 1.0f},
        {"throttle 0.5", [](qsBladeState& s) { s.throttle = 0.5f; }, kD2, 0, 5, 15, throttle, 15 * (1.0f / 31)},
        {"throttle 1.1", [](qsBladeState& s) { s.throttle = 1.1f; }, kD2, 0, 5, 31, throttle, 1.0f},
        {"throttle NaN", [](qsBladeState& s) { s.throttle = kNaN; }, kD2, 0, 5, 0, throttle, 0.0f},
        {"throttle -0.5", [](qsBladeState& s) { s.throttle = -0.5f; }, kD2, 0, 5, 0, throttle, 0.0f},
        {"rpm 1", [](qsBladeState& s) { s.rpm = 1.0f; }, kD2, 10, 6, 63,
         [](const qsBladeState& s) { return s.rpm; }, 63 * (1.0f / 63)},
        {"damage infinite", [](qsBladeState& s) { s.damage = INFINITY; }, kD2, 18, 4, 15,
         [](const qsBladeState& s) { return s.damage; }, 15 * (1.0f / 15)},
        {"slipstream 0.99", [](qsBladeState& s) { s.slipstream = 0.99f; }, kD2, 29, 3, 6,
         [](const qsBladeState& s) { return s.slipstream; }, 6 * (1.0f / 7)},
        {"power level 0.7", [](qsBladeState& s) { s.power_level = 0.7f; }, kD1, 19, 5, 21,
         [](const qsBladeState& s) { return s.power_level; }, 21 * (1.0f / 31)},
        {"gesture 9", [](qsBladeState& s) { s.gesture = 9; }, kD1, 12, 3, 7,
         [](const qsBladeState& s) { return float(s.gesture); }, 7.0f},
        {"power uses 5", [](qsBladeState& s) { s.power_uses = 5; }, kD1, 17, 2, 3,
         [](const qsBladeState& s) { return float(s.power_uses); }, 3.0f},
        {"target player 15", [](qsBladeState& s) { s.ai_target_player = 15; }, kD1, 8, 4, 15,
         [](const qsBladeState& s) { return float(s.ai_target_player); }, 15.0f},
        {"no event", [](qsBladeState& s) { s.accurate_event_timestamp = 0.0f; }, kAgeByte, 0, 8, 0, event,
         kSampleTime},
        {"event 0.25 s old", [](qsBladeState& s) { s.accurate_event_timestamp = kSampleTime - 0.25f; }, kAgeByte,
         0, 8, 127, event, kSampleTime - 127 * (1.0f / 510)},
        {"event 2 s old", [](qsBladeState& s) { s.accurate_event_timestamp = kSampleTime - 2.0f; }, kAgeByte, 0, 8,
         255, event, kSampleTime - 255 * (1.0f / 510)},
        {"event in the future", [](qsBladeState& s) { s.accurate_event_timestamp = kSampleTime + 1.0f; },
         kAgeByte, 0, 8, 0, event, kSampleTime},
        {"event NaN", [](qsBladeState& s) { s.accurate_event_timestamp = kNaN; }, kAgeByte, 0, 8, 0, event,
         kSampleTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsBladeState state;
        c.set(state);
        const qsBladeKeySample sample = Key(state);
        const u32 word = c.word == kD1 ? sample.d1 : c.word == kD2 ? sample.d2 : sample.accurate_event_timestamp;
        EXPECT_EQ(Bits(word, c.first, c.width), c.code);
        EXPECT_EQ(c.decoded(Expanded(sample)), c.expected);
    }
}

// A value beyond its field is held at the field's end and leaves the fields
// above it alone: a blade braking with 4.0 at a strip's finish sends full
// braking, not a carry into the engine speed.
TEST(StateSamples, AFieldBeyondItsWidthLeavesTheOthersAlone)
{
    struct Case {
        const char* name;
        void (*set)(qsBladeState&);
        u32 d1;
        u32 d2;
    };
    // Brakes fill bits 5 to 9 of d2. Without the limit, 4.0 * 31 = 124 shifted left by 5 would
    // reach bits 10 and 11, the start of the rpm field; held at the end, the code is 31.
    const Case cases[] = {
        {"brakes 4", [](qsBladeState& s) { s.brakes = 4.0f; }, 0, 31u << 5},
        {"throttle 40", [](qsBladeState& s) { s.throttle = 40.0f; }, 0, 31u},
        {"rpm 2", [](qsBladeState& s) { s.rpm = 2.0f; }, 0, 63u << 10},
        {"damage 3", [](qsBladeState& s) { s.damage = 3.0f; }, 0, 15u << 18},
        {"skid 9", [](qsBladeState& s) { s.skid = 9.0f; }, 0, 15u << 22},
        {"slipstream edge 5", [](qsBladeState& s) { s.slipstream_edge = 5.0f; }, 0, 7u << 26},
        {"steer 3", [](qsBladeState& s) { s.steer = 3.0f; }, 127u << 1, 0},
        {"power level 2", [](qsBladeState& s) { s.power_level = 2.0f; }, 31u << 19, 0},
        {"gesture 255", [](qsBladeState& s) { s.gesture = 255; }, 7u << 12, 0},
        {"power uses 9", [](qsBladeState& s) { s.power_uses = 9; }, 3u << 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsBladeState state;
        c.set(state);
        const qsBladeKeySample sample = Key(state);
        // Comparing whole words shows that the other fields stay zero. This relies on a default
        // state encoding to zero in both words, so a new field with a nonzero default would change
        // these expectations.
        EXPECT_EQ(sample.d1, c.d1);
        EXPECT_EQ(sample.d2, c.d2);
    }
}

TEST(StateSamples, CollisionTypeCodes)
{
    struct Case {
        u8 type;
        u32 code;
        u8 decoded;
    };
    // Three bits hold the type. Type 255 does not fit, so it has its own code, 6, and comes back
    // as 255; 9 and 254 share code 7 and come back as 7, so their original value is lost.
    const Case cases[] = {{0, 0, 0}, {5, 5, 5}, {7, 7, 7}, {255, 6, 255}, {9, 7, 7}, {254, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        qsBladeCollisionStateContainer container;
        qsBladeCollisionState collision = SampleCollision();
        collision.type = c.type;
        container.Add(collision);
        qsBladeCollisionBlock block;
        PackCollisions(block, container);
        // The low two bits hold the count and the next three the type code: type 255 gives 1 | 6
        // << 2 = 25.
        EXPECT_EQ(block.bytes[0], 1 | c.code << 2);
        qsBladeCollisionStateContainer back;
        UnpackCollisions(block, back);
        EXPECT_EQ(back.count, 1);
        EXPECT_EQ(back.collisions[0].type, c.decoded);
    }
}

TEST(StateSamples, KeySampleRoundTripWithinSteps)
{
    qsBladeState state = SampleBladeState(true);
    // Replaces the fixture's 61.75, which is over 38 s old and would be held at the half-second
    // limit, with an age the byte can express.
    state.accurate_event_timestamp = kSampleTime - 0.1f;
    qsBladeKeySample sample;
    QuantiseBladeState(sample, state, kSampleTime, qsBladeState::kPowerBoost);
    const qsBladeState back = Expanded(ThroughMemory(sample, WriteKeySample, ReadKeySample));

    // Position and velocity travel as full floats in a key sample, so they must return exactly,
    // with no step allowed.
    EXPECT_EQ(back.position, state.position);
    EXPECT_EQ(back.velocity, state.velocity);
    ExpectNear(back.orientation, state.orientation, kOrientationStep);
    // The race protocol's latched power move, not the state's.
    EXPECT_EQ(back.power_move, qsBladeState::kPowerBoost);
    ExpectStepBelow(back.throttle, state.throttle, 1.0f / 31);
    ExpectStepBelow(back.brakes, state.brakes, 1.0f / 31);
    // Steer is negative here: 0.4 * 127 = 50.8 truncates to 50, which decodes to about -0.394,
    // above the original -0.4.
    EXPECT_GE(back.steer, state.steer);
    EXPECT_LT(back.steer, state.steer + 1.0f / 127);
    ExpectStepBelow(back.rpm, state.rpm, 1.0f / 63);
    ExpectStepBelow(back.skid, state.skid, 1.0f / 15);
    ExpectStepBelow(back.damage, state.damage, 1.0f / 15);
    ExpectStepBelow(back.slipstream_edge, state.slipstream_edge, 1.0f / 7);
    ExpectStepBelow(back.slipstream, state.slipstream, 1.0f / 7);
    ExpectStepBelow(back.power_level, state.power_level, 1.0f / 31);
    EXPECT_EQ(back.high_gear, state.high_gear);
    EXPECT_EQ(back.change_gear, state.change_gear);
    EXPECT_EQ(back.power_uses, state.power_uses);
    EXPECT_EQ(back.gesture, state.gesture);
    EXPECT_EQ(back.ai_target_player, state.ai_target_player);
    // Only the low byte of the flags travels.
    EXPECT_EQ(back.flags.bits, state.flags.bits & 0xFFu);
    EXPECT_NEAR(back.accurate_event_timestamp, state.accurate_event_timestamp, 1.0f / 510);

    // Stops the test if nothing was decoded, before entry 0 is read below.
    ASSERT_EQ(back.collisions.count, 1);
    const qsBladeCollisionState& in = state.collisions.collisions[0];
    const qsBladeCollisionState& out = back.collisions.collisions[0];
    // Delta and velocity are scaled by 0.1 into signed bytes, so a step is 10 units: the delta's z
    // of 7.5 comes back as 0.
    ExpectNear(out.delta, in.delta, 10.0f);
    ExpectNear(out.normal, in.normal, 1.0f / 127);
    ExpectNear(out.velocity, in.velocity, 10.0f);
    EXPECT_EQ(out.type, in.type);
}

// Each delta is made against the state a reader rebuilds, so a chain stays
// within one step of the truth however long it runs.
TEST(StateSamples, KeyAndDeltaChainRoundTripWithinSteps)
{
    const qsBladeState start = SampleBladeState(true);
    // The chain starts from the decoded key sample, not from the exact state, since that is what a
    // reader has.
    qsBladeState rebuilt = Expanded(Key(start));
    qsBladeState current = start;
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        // Deltas made against the exact previous state could add an error of up to one step per
        // frame, about 0.76 after five frames, and fail the checks below.
        current.position += FcVector{13.37f, -0.91f, 47.1f};
        current.velocity += FcVector{-2.3f, 0.07f, 9.9f};
        // The 0.8 component changes sign every frame, a move of 1.6, while the quaternion keeps
        // unit length (0.36 + 0.64 = 1).
        current.orientation = {0.6f, 0.0f, -0.8f * (frame % 2 ? 1.0f : -1.0f), 0.0f};
        current.gesture = u32(frame);
        // Frames 1 to 5 give 1, 2, 3, 0, 1, so each two-bit value is sent.
        current.power_move = u32(frame % 4);
        current.throttle = 0.1f; // not carried: stays as the reference's

        qsBladeDeltaSample delta;
        MakeDeltaSample(rebuilt, current, delta, kSampleTime);
        delta = ThroughMemory(delta, WriteDeltaSample, ReadDeltaSample);
        // Copied before the call below, which passes the same object as output and reference. That
        // call must therefore still read correct reference values while it writes, and the copy is
        // what the fields not carried are compared with.
        const qsBladeState reference = rebuilt;
        ApplyDeltaSample(rebuilt, delta, rebuilt, kSampleTime);

        ExpectNear(rebuilt.position, current.position, kDeltaStep);
        ExpectNear(rebuilt.velocity, current.velocity, kDeltaStep);
        ExpectNear(rebuilt.orientation, current.orientation, kOrientationStep);
        EXPECT_EQ(rebuilt.gesture, current.gesture);
        EXPECT_EQ(rebuilt.power_move, current.power_move);
        // The event at 61.75 is older than the age byte can express, so it is held at 255 / 510 s
        // and decodes to half a second before the sample time.
        EXPECT_NEAR(rebuilt.accurate_event_timestamp, kSampleTime - 0.5f, 1.0f / 510);
        EXPECT_EQ(rebuilt.throttle, reference.throttle);
        EXPECT_EQ(rebuilt.collisions, reference.collisions);
        EXPECT_EQ(rebuilt.flags, reference.flags);
    }
}

TEST(StateSamples, DeltaClampsJumpsAndOnlySetsFlags)
{
    qsBladeState reference;
    reference.flags.bits = qsBladeState::kFlagDestroyed;
    qsBladeState current = reference;
    current.flags.bits = qsBladeState::kFlagExploding;
    // One coordinate beyond each end of the range and one that is not a number. The NaN encodes as
    // 0, so applying the delta leaves the reference's coordinate in place.
    current.position = {6000.0f, -6000.0f, kNaN};
    current.velocity = {5000.0f, -5000.0f, 0.0f};
    current.collisions.Add(SampleCollision());

    qsBladeDeltaSample delta;
    // Set before encoding, because MakeDeltaSample must keep the low byte and write only the bits
    // above it.
    delta.data = 0xA5; // the user's lap byte
    MakeDeltaSample(reference, current, delta, kSampleTime);
    EXPECT_EQ(delta.x, 32767);
    EXPECT_EQ(delta.y, -32767);
    EXPECT_EQ(delta.z, 0);
    EXPECT_EQ(delta.vx, 32767);
    EXPECT_EQ(delta.vy, -32767);
    EXPECT_EQ(delta.data & 0xFF, 0xA5);
    EXPECT_EQ(delta.data >> 8, 0b010u | 0b100u); // exploding and collision; not destroyed

    qsBladeState applied;
    ApplyDeltaSample(applied, delta, reference, kSampleTime);
    EXPECT_NEAR(applied.position.x, 5000.0f, kDeltaStep);
    EXPECT_NEAR(applied.position.y, -5000.0f, kDeltaStep);
    EXPECT_EQ(applied.position.z, 0.0f);
    // Bit 0x08 stays from the reference although the sample's bit is clear;
    // the collision bit is not decoded.
    EXPECT_EQ(applied.flags.bits, qsBladeState::kFlagDestroyed | qsBladeState::kFlagExploding);
    EXPECT_EQ(applied.collisions.count, 0);
}

// The user's bytes (the key sample's lap position, the delta's low data byte)
// pass through encoding and serialisation and are never interpreted.
TEST(StateSamples, UserBytesPassThrough)
{
    qsBladeKeySample key;
    key.lapposition = 0xC3;
    // The lap byte is set before this call, so the check below fails if quantising resets the
    // whole sample.
    QuantiseBladeStateForReplay(key, SampleBladeState(false), kSampleTime);
    EXPECT_EQ(key.lapposition, 0xC3);
    EXPECT_EQ(ThroughMemory(key, WriteKeySample, ReadKeySample), key);

    qsBladeDeltaSample delta;
    delta.data = 0x3C;
    MakeDeltaSample(SampleBladeState(false), SampleBladeState(false), delta, kSampleTime);
    EXPECT_EQ(delta.data & 0xFF, 0x3C);
    EXPECT_EQ(ThroughMemory(delta, WriteDeltaSample, ReadDeltaSample), delta);
}

TEST(StateSamples, CollisionBlockWireOrderAndUnusedBits)
{
    qsBladeCollisionBlock block;
    block.bytes[0] = 0xE0; // unused bits: kept by the encoder, ignored by the decoder
    qsBladeCollisionState collision = SampleCollision();
    collision.velocity.z = 2000.0f;
    qsBladeCollisionStateContainer container;
    container.Add(collision);
    // Scaled values truncate towards zero, so -35 * 0.1 = -3.5 becomes -3 and -0.8 * 127 = -101.6
    // becomes -101.
    PackCollisions(block, container);
    // delta 120, -35, 7.5 x 0.1; normal 0, 0.6, -0.8 x 127; velocity 310, -42, 2000 x 0.1 (held at 127).
    const u8 expected[10] = {0xE0 | 1 | 3 << 2, 12, u8(-3), 0, 0, 76, u8(-101), 31, u8(-4), 127};
    for (u32 i = 0; i < 10; ++i) {
        EXPECT_EQ(block.bytes[i], expected[i]) << i;
    }
    qsBladeCollisionStateContainer back;
    UnpackCollisions(block, back);
    EXPECT_EQ(back.collisions[0].type, 3);

    const std::vector<u8> wire = BinaryForm(block, WriteCollisionBlock);
    // The wire order differs from the order in memory: the block stores delta, normal, velocity,
    // but the writer sends delta, velocity, normal. Copying the bytes straight out would swap the
    // last two vectors.
    const std::vector<u8> order = {expected[0], 12, u8(-3), 0, 31, u8(-4), 127, 0, 76, u8(-101)};
    EXPECT_EQ(wire, order);

    // Without a collision only the first byte travels.
    qsBladeCollisionBlock empty;
    empty.bytes[0] = 0xE0;
    EXPECT_EQ(BinaryForm(empty, WriteCollisionBlock), std::vector<u8>{0xE0});

    FcRecordingInputArchive names;
    qsBladeKeySample sample;
    // Pins the field names, types and order that the reader asks for. The count byte reads as 0
    // here, so no entry fields follow collision, and position opens its block without a field
    // name.
    ReadKeySample(names, sample);
    EXPECT_EQ(std::string(names.Calls()),
              "BeginBlock FcVector; FieldName x; Float32 0; FieldName y; Float32 0; "
              "FieldName z; Float32 0; EndBlock; FieldName velocity; BeginBlock FcVector; FieldName x; "
              "Float32 0; FieldName y; Float32 0; FieldName z; Float32 0; EndBlock; FieldName ow; Int16 0; "
              "FieldName ox; Int16 0; FieldName oy; Int16 0; FieldName oz; Int16 0; FieldName d1; Nat32 0; "
              "FieldName d2; Nat32 0; FieldName collision; Nat8 0; FieldName lapposition; Nat8 0; "
              "FieldName accurate_event_timestamp; Nat8 0");
}

// Foreign samples: whatever the bytes, decoding gives values inside the
// records' ranges.
TEST(StateSamples, ForeignKeySamplesDecodeInRange)
{
    qsBladeKeySample sample;
    // Unlike the encoder, which holds an infinite damage at the top of its field, the decoder
    // turns an infinite or NaN coordinate into 0.
    sample.position = {kNaN, INFINITY, 5.0f};
    sample.velocity = {-INFINITY, 1.0f, kNaN};
    // The lowest 16-bit value lies one step beyond -32767 and would decode slightly below -1, so
    // it is held at -1. The normal byte of -128 is treated alike.
    sample.ow = -32768;
    sample.d1 = 0xFFFFFFFFu;
    sample.d2 = 0xFFFFFFFFu;
    sample.collision.bytes[0] = 0xFF; // count 3, type code 7
    sample.collision.bytes[4] = 0x80; // normal x -128
    sample.accurate_event_timestamp = 0xFF;
    const qsBladeState state = Expanded(sample);
    EXPECT_EQ(state.position, (FcVector{0.0f, 0.0f, 5.0f}));
    EXPECT_EQ(state.velocity, (FcVector{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(state.orientation.w, -1.0f);
    EXPECT_EQ(state.steer, -1.0f);
    EXPECT_EQ(state.gesture, 7u);
    EXPECT_EQ(state.power_move, 3u);
    EXPECT_EQ(state.power_uses, 3u);
    EXPECT_EQ(state.ai_target_player, 15);
    EXPECT_EQ(state.throttle, 1.0f);
    EXPECT_EQ(state.flags.bits, 0xFFu);
    // Expanding a sample in memory yields one collision for a count of 3; the refusal of such
    // counts happens earlier, in ReadKeySample.
    ASSERT_EQ(state.collisions.count, 1);
    EXPECT_EQ(state.collisions.collisions[0].type, 7);
    EXPECT_EQ(state.collisions.collisions[0].normal.x, -1.0f);

}

// A block counts one collision at most. A key sample whose block counts two
// or three (a sender that packs one entry of nine bytes each) is refused with
// a reason, not read as one collision with the next entry's bytes taken for
// the lap byte and the event age; a count of 1 reads as before.
TEST(StateSamples, AKeySampleCountingMoreThanOneCollisionIsRefused)
{
    struct Case {
        u8 countByte;
        bool refused;
    } cases[] = {{0x00, false}, {0x01 | 3 << 2, false}, {0x02, true}, {0x03 | 6 << 2, true}, {0xFF, true}};
    // With a count of 2, reading a single entry would leave the second entry's first bytes, 11 and
    // 12, to be taken for the lap byte and the event age, in place of 7 and 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.countByte));
        qsBladeKeySample sample = Key(SampleBladeState(false));
        sample.lapposition = 7;
        sample.accurate_event_timestamp = 9;
        std::vector<u8> bytes = BinaryForm(sample, WriteKeySample);
        ASSERT_EQ(bytes.size(), 43u);
        // The block's byte sits after the 32 bytes of position, velocity and
        // orientation and the 8 of the bit fields; the entries follow it.
        constexpr size_t kBlock = 40;
        bytes[kBlock] = c.countByte;
        const u32 entries = c.countByte & 3u;
        for (u32 e = 0; e < entries; ++e) {
            for (u8 k = 0; k < 9; ++k) {
                // Inserts in ascending order just behind the block's byte, pushing the lap byte
                // and the age back each time. The position is computed afresh because inserting
                // invalidates iterators.
                bytes.insert(bytes.begin() + kBlock + 1 + 9 * e + k, u8(10 * e + k + 1));
            }
        }
        FcMemoryInputArchive in(bytes.data(), u32(bytes.size()));
        qsBladeKeySample back;
        ReadKeySample(in, back);
        EXPECT_EQ(in.Failed(), c.refused);
        if (c.refused) {
            // Must stop the test on null, since the next line builds a string from the pointer.
            ASSERT_NE(in.FailReason(), nullptr);
            EXPECT_NE(std::string(in.FailReason()).find("collision"), std::string::npos);
        } else {
            EXPECT_TRUE(in.AtEnd());
            EXPECT_EQ(back.lapposition, 7);
            EXPECT_EQ(back.accurate_event_timestamp, 9);
            EXPECT_EQ(back.collision.bytes[0], c.countByte);
        }
    }
}

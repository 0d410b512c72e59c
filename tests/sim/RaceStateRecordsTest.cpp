/*
 * Checks the stored form of blade states, collision containers, flags and server keyframes: which
 * archive calls their writers and readers make, in what order, and how many bytes come out. In a
 * round trip a value goes through a recording output archive into memory and back through a
 * recording input archive into a second value. The expected strings and sizes pin the layout, so
 * adding or moving a field breaks them. Other tests hand the readers refused blocks and counts
 * above the capacity and check what the target record keeps. The literal values match the shared
 * samples and have to change together with them.
 */
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"
#include "sim/state/qsServerKeyframe.h"
#include "tests/sim/StateTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes through a recording archive into memory and reads the bytes back
// through a recording archive into start; checks that both sides made the
// same calls and that every byte was used.
struct Trip {
    // Holds no FieldName entries; those appear on the reading side alone.
    std::string writeCalls;
    std::string readCalls;
    // Blocks and names take no bytes, so this is the plain sum of the sizes of the values.
    u32 size = 0;
};

// The result is not cleared first, so a caller can pass a filled record and see which parts the
// reader leaves alone.
template <typename T, typename WriteFn, typename ReadFn>
Trip RoundTrip(const T& value, T& result, WriteFn write, ReadFn read)
{
    FcMemoryOutputArchive bytes;
    // The recorder passes its calls on to the memory archive, so one run yields both the call text
    // and the real bytes.
    FcRecordingOutputArchive out(&bytes);
    write(out, value);
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    read(in, result);
    // The reader names a field before reading it and the writer does not, so names are stripped
    // before comparing. This catches a Bool read as a Nat8, which the byte count would miss
    // because both take one byte.
    EXPECT_EQ(std::string(in.CallsWithoutNames()), std::string(out.Calls()));
    // A reader that stops early could still return plausible values; standing at the end rules
    // that out.
    EXPECT_TRUE(source.AtEnd());
    EXPECT_FALSE(in.Failed());
    return {out.Calls(), in.Calls(), bytes.Size()};
}

Trip StateTrip(const qsBladeState& state, qsBladeState& result)
{
    return RoundTrip(state, result, WriteBladeState, ReadBladeState);
}

Trip KeyframeTrip(const qsServerKeyframe& keyframe, qsServerKeyframe& result)
{
    return RoundTrip(keyframe, result, WriteServerKeyframe, ReadServerKeyframe);
}

} // namespace

TEST(RaceStateRecords, FreshRecordsAreZeroWithIdentityOrientation)
{
    const qsServerKeyframe keyframe;
    EXPECT_EQ(keyframe.blade_count, 0);
    EXPECT_EQ(keyframe.server_time, 0.0f);
    for (const qsBladeState& state : keyframe.blades) {
        // The first component is w, so no rotation is 1, 0, 0, 0 and not four zeros.
        EXPECT_EQ(state.orientation, (FcQuaternion{1.0f, 0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(state.position, FcVector{});
        EXPECT_EQ(state.collisions.count, 0);
        EXPECT_EQ(state.flags.bits, 0u);
        EXPECT_EQ(state.accurate_event_timestamp, 0.0f);
    }
}

TEST(RaceStateRecords, ContainerKeepsTheFirstCollisionOnly)
{
    qsBladeCollisionStateContainer container;
    container.Add(SampleCollision());
    qsBladeCollisionState second;
    second.type = qsBladeCollisionState::kBladeBladeType;
    // The container has room for one entry. Adding to a full one neither replaces the entry nor
    // raises the count, so the count never exceeds what is stored.
    container.Add(second);
    EXPECT_EQ(container.count, 1);
    EXPECT_EQ(container.collisions[0], SampleCollision());

    qsBladeState state;
    state.collisions = container;
    qsBladeState copy;
    // Assignment has to carry the count and the entry along with the plain fields.
    copy = state;
    EXPECT_EQ(copy.collisions, container);
}

TEST(RaceStateRecords, BladeStateCallOrderWithoutCollision)
{
    const qsBladeState state = SampleBladeState(false);
    qsBladeState result;
    const Trip trip = StateTrip(state, result);
    EXPECT_EQ(result, state);
    // Position, orientation and velocity take 12 + 16 + 12 = 40 bytes, throttle to rpm 16, the two
    // bools 2, skid to damage 16, power_move to gesture 16. Then come ai_target_player and the
    // collision count at 1 each, and flags and timestamp at 4 each: 100.
    EXPECT_EQ(trip.size, 100u);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock qsBladeState; "
              "BeginBlock FcVector; Float32 1520.25; Float32 -87.5; Float32 30211; EndBlock; "
              "BeginBlock FcQuaternion; Float32 0.5; Float32 -0.5; Float32 0.5; Float32 0.5; EndBlock; "
              "BeginBlock FcVector; Float32 -120.5; Float32 3.25; Float32 410; EndBlock; "
              "Float32 0.8; Float32 0.25; Float32 -0.4; Float32 0.66; Bool true; Bool true; "
              "Float32 0.3; Float32 0.5; Float32 0.9; Float32 0.45; Nat32 2; Float32 0.7; Nat32 2; Nat32 5; "
              "Nat8 11; BeginBlock qsBladeCollisionStateContainer; Nat8 0; EndBlock; "
              "BeginBlock FcFlags; Nat32 280; EndBlock; Float32 61.75; EndBlock");
    // The same operations as above with a name before each value; for a nested block the name
    // comes before its BeginBlock.
    EXPECT_EQ(trip.readCalls,
              "BeginBlock qsBladeState; FieldName position; "
              "BeginBlock FcVector; FieldName x; Float32 1520.25; FieldName y; Float32 -87.5; "
              "FieldName z; Float32 30211; EndBlock; FieldName orientation; "
              "BeginBlock FcQuaternion; FieldName w; Float32 0.5; FieldName x; Float32 -0.5; "
              "FieldName y; Float32 0.5; FieldName z; Float32 0.5; EndBlock; FieldName velocity; "
              "BeginBlock FcVector; FieldName x; Float32 -120.5; FieldName y; Float32 3.25; "
              "FieldName z; Float32 410; EndBlock; "
              "FieldName throttle; Float32 0.8; FieldName brakes; Float32 0.25; FieldName steer; Float32 -0.4; "
              "FieldName rpm; Float32 0.66; FieldName high_gear; Bool true; FieldName change_gear; Bool true; "
              "FieldName skid; Float32 0.3; FieldName slipstream_edge; Float32 0.5; "
              "FieldName slipstream; Float32 0.9; FieldName damage; Float32 0.45; "
              "FieldName power_move; Nat32 2; FieldName power_level; Float32 0.7; "
              "FieldName power_uses; Nat32 2; FieldName gesture; Nat32 5; FieldName ai_target_player; Nat8 11; "
              "FieldName collisions; BeginBlock qsBladeCollisionStateContainer; FieldName count; Nat8 0; "
              "EndBlock; FieldName flags; BeginBlock FcFlags; FieldName bits; Nat32 280; EndBlock; "
              "FieldName accurate_event_timestamp; Float32 61.75; EndBlock");
}

TEST(RaceStateRecords, BladeStateCollisionFollowsTheCount)
{
    const qsBladeState state = SampleBladeState(true);
    qsBladeState result;
    const Trip trip = StateTrip(state, result);
    EXPECT_EQ(result, state);
    // The 100 bytes of a state without collision plus 37 for the entry: three vectors of 12 and
    // one byte for the type.
    EXPECT_EQ(trip.size, 137u);
    // The count goes out before the entry, because the reader needs it to know whether an entry
    // follows.
    const std::string container =
        "BeginBlock qsBladeCollisionStateContainer; Nat8 1; BeginBlock qsBladeCollisionState; "
        "BeginBlock FcVector; Float32 120; Float32 -35; Float32 7.5; EndBlock; "
        "BeginBlock FcVector; Float32 0; Float32 0.6; Float32 -0.8; EndBlock; "
        "BeginBlock FcVector; Float32 310; Float32 -42; Float32 1000; EndBlock; Nat8 3; EndBlock; EndBlock";
    EXPECT_NE(trip.writeCalls.find(container), std::string::npos) << trip.writeCalls;
    // The entry has its own name, collisions_entry, distinct from the collisions field that holds
    // the container.
    const std::string named = "FieldName count; Nat8 1; FieldName collisions_entry; "
                              "BeginBlock qsBladeCollisionState; FieldName delta; BeginBlock FcVector;";
    EXPECT_NE(trip.readCalls.find(named), std::string::npos) << trip.readCalls;
    EXPECT_NE(trip.readCalls.find("FieldName type; Nat8 3; EndBlock; EndBlock; FieldName flags"), std::string::npos);
}

TEST(RaceStateRecords, BladeStateReaderWithAbsentBlocks)
{
    const qsBladeState before = SampleBladeState(true);
    qsBladeState state = before;
    // No source stands behind this recorder; with the outermost block refused, the reader asks for
    // no value.
    FcRecordingInputArchive absent;
    absent.RefuseBlock("qsBladeState");
    ReadBladeState(absent, state);
    // A refused block gets no EndBlock, so a reader may close only a block that BeginBlock let it
    // enter.
    EXPECT_EQ(std::string(absent.Calls()), "BeginBlock qsBladeState (absent)");
    EXPECT_EQ(state, before);

    // A refused flag block keeps the flags; the timestamp after it is read.
    FcMemoryOutputArchive bytes;
    qsBladeState written;
    written.accurate_event_timestamp = 2.5f;
    WriteBladeState(bytes, written);
    std::vector<u8> withoutFlags(bytes.Data(), bytes.Data() + bytes.Size());
    // The last eight bytes are the flags and then the timestamp. Cutting out bytes 92 to 95 of the
    // 100 gives a stream in which the flag block is really missing.
    withoutFlags.erase(withoutFlags.end() - 8, withoutFlags.end() - 4);
    FcMemoryInputArchive source(withoutFlags.data(), u32(withoutFlags.size()));
    FcRecordingInputArchive in(&source);
    in.RefuseBlock("FcFlags");
    // Starts from a filled state, so kept flags differ from the zero flags of the written record.
    qsBladeState read = before;
    ReadBladeState(in, read);
    EXPECT_EQ(read.flags, before.flags);
    EXPECT_EQ(read.accurate_event_timestamp, 2.5f);
    // The refused block used up no bytes; otherwise the timestamp would have been read from the
    // wrong place.
    EXPECT_TRUE(source.AtEnd());
}

TEST(RaceStateRecords, KeyframeSizesAndUntouchedStates)
{
    qsServerKeyframe full;
    full.blade_count = 8;
    full.server_time = 93.5f;
    for (qsBladeState& state : full.blades) {
        state = SampleBladeState(false);
    }
    qsServerKeyframe result;
    Trip trip = KeyframeTrip(full, result);
    // One byte for the count, eight states of 100 and four bytes for the time: 1 + 800 + 4.
    EXPECT_EQ(trip.size, 805u);
    EXPECT_EQ(result, full);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(trip.readCalls.rfind("BeginBlock qsServerKeyframe; FieldName blade_count; Nat8 8; FieldName blade; "
                                   "BeginBlock qsBladeState;",
                                   0),
              0u);
    const std::string tail = "Float32 61.75; EndBlock; FieldName server_time; Float32 93.5; EndBlock";
    EXPECT_EQ(trip.readCalls.substr(trip.readCalls.size() - tail.size()), tail);

    // An empty keyframe is the count and the time; the reader leaves every
    // state as it was.
    qsServerKeyframe empty;
    empty.server_time = 4.0f;
    // Filled beforehand, so a reader that cleared the unused states would be noticed.
    qsServerKeyframe kept = full;
    trip = KeyframeTrip(empty, kept);
    EXPECT_EQ(trip.size, 5u);
    EXPECT_EQ(trip.writeCalls, "BeginBlock qsServerKeyframe; Nat8 0; Float32 4; EndBlock");
    EXPECT_EQ(kept.blade_count, 0);
    EXPECT_EQ(kept.server_time, 4.0f);
    for (const qsBladeState& state : kept.blades) {
        EXPECT_EQ(state, SampleBladeState(false));
    }
}

// Counts beyond the records' room cannot come from the writers: the reader
// fails the archive and leaves the record as it was, instead of writing past
// the eight states or the one collision.
TEST(RaceStateRecords, ForeignCountsBeyondTheRoomFail)
{
    std::vector<u8> stateWithTwoCollisions = BinaryForm(SampleBladeState(false), WriteBladeState);
    stateWithTwoCollisions[91] = 2; // the collision count after ai_target_player
    // The first byte is the count. The zeros after it are enough for nine whole states and the
    // time, 905 bytes in all, so the failure comes from the count and not from running out of
    // data.
    std::vector<u8> keyframe = {9};
    keyframe.resize(1 + 9 * 100 + 4);

    {
        SCOPED_TRACE("keyframe of nine");
        qsServerKeyframe read;
        // A value other than zero shows that the time is not overwritten by the zero bytes either.
        read.server_time = 7.0f;
        const qsServerKeyframe before = read;
        FcMemoryInputArchive in(keyframe.data(), u32(keyframe.size()));
        ReadServerKeyframe(in, read);
        EXPECT_TRUE(in.Failed());
        EXPECT_EQ(read, before);
    }
    {
        SCOPED_TRACE("two collisions");
        qsBladeState read;
        // The container is already full, so a lost or overwritten entry would show after the
        // failed read.
        read.collisions.Add(SampleCollision());
        FcMemoryInputArchive in(stateWithTwoCollisions.data(), u32(stateWithTwoCollisions.size()));
        ReadBladeState(in, read);
        EXPECT_TRUE(in.Failed());
        EXPECT_EQ(read.collisions.count, 1);
        EXPECT_EQ(read.collisions.collisions[0], SampleCollision());
    }
}

TEST(RaceStateRecords, FlagsTravelAsANestedBlock)
{
    FcRecordingOutputArchive out;
    FcFlags flags;
    // 0x29 is 2 * 16 + 9 = 41, the decimal form in which the recorder prints it.
    flags.bits = 0x29;
    Write(out, flags);
    EXPECT_EQ(std::string(out.Calls()), "BeginBlock FcFlags; Nat32 41; EndBlock");
}

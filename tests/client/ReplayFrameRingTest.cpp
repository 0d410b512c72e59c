/*
 * Checks a fixed ring of recorded race frames, from adding and decoding to cursor reads and the
 * stored bytes. The ring holds 500 groups of six frames, a key sample followed by five deltas.
 * MakeFrame and Places supply what Add takes, and the samples come back by DecodeFrame at a chosen
 * slot or by ReadNext and ReadPrevious at the cursor, whose reads LogListener records. The first
 * Add stores a lead-in as well, so ring indices run one ahead of the count of added frames, and
 * many expected numbers rest on that. The store tests pass groups and rings through memory
 * archives, in whole, shorter and damaged forms.
 */
#include "client/replay/qiReplayFrameListener.h"
#include "client/replay/qsReplayFrameRing.h"
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A blade moving along z at 50 units a second, each blade on its own lane.
qsServerKeyframe MakeFrame(float time, u8 blades)
{
    qsServerKeyframe frame;
    frame.blade_count = blades;
    frame.server_time = time;
    for (u8 b = 0; b < blades; ++b) {
        // The position follows from the time, so it agrees with the velocity: frames 0.4 s apart
        // lie 20 units apart in z.
        frame.blades[b].position = FcVector(10.0f * b, 1.0f, 50.0f * time);
        frame.blades[b].velocity = FcVector(0.0f, 0.0f, 50.0f);
    }
    return frame;
}

// Marks the first slots present, on lap 0 and placed in slot order from 1; the rest keep their
// defaults. The count must not exceed kPlayerSlots, as the loop has no bound of its own. A count
// of 0 leaves the slots for a test to fill by hand.
struct Places {
    qsReplayPlayerPlace slots[qsReplayFrameRing::kPlayerSlots];
    explicit Places(u32 present)
    {
        for (u32 p = 0; p < present; ++p) {
            slots[p].present = true;
            slots[p].lap_count = 0;
            slots[p].overall_position = p + 1;
        }
    }
};

// Keeps the frame times in the order the ring reports them, so a test can check both which frames
// a read delivered and in what direction.
class LogListener : public qiReplayFrameListener {
public:
    void OnReplayFrame(const qsServerKeyframe& frame) override { times.push_back(frame.server_time); }
    std::vector<float> times;
};

}  // namespace

// One Add at 12 s fills index 0 with a lead-in at 11 s and index 1 with the frame itself. The
// earliest index and time pass over the lead-in, while the stored count and the write index
// include it.
TEST(ReplayFrameRing, FirstAddStoresALeadInOneSecondEarlier)
{
    qsReplayFrameRing ring;
    Places places(2);
    ring.Add(MakeFrame(12.0f, 2), places.slots);
    EXPECT_EQ(ring.GetStoredCount(), 2u);
    EXPECT_EQ(ring.GetWriteIndex(), 2u);
    EXPECT_EQ(ring.GetEarliestIndex(), 1u);
    EXPECT_EQ(ring.GetLeadInIndex(), 0u);
    EXPECT_EQ(ring.GetLatestIndex(), 1u);
    EXPECT_FLOAT_EQ(ring.GetGroup(0).frame_times[0], 11.0f);
    EXPECT_FLOAT_EQ(ring.GetGroup(0).frame_times[1], 12.0f);
    EXPECT_FLOAT_EQ(ring.GetEarliestTime(), 12.0f);
    // The latest time is the frame before the newest (playback blends towards
    // the newest).
    EXPECT_FLOAT_EQ(ring.GetLatestTime(), 11.0f);
    // Unlike the latest time, the last frame is the newest one itself: 12 s here, not 11 s.
    EXPECT_EQ(ring.GetLastFrame().server_time, 12.0f);
}

// Capacity is 500 x 6 = 3000. Once the write index wraps to 0, the whole of group 0 is given up,
// though the stored count stays at 3000: index 6, the first of group 1, becomes the lead-in and 7
// the earliest. This holds until the write index reaches 6; then group 1 goes too, giving 12 and
// 13.
TEST(ReplayFrameRing, AFullRingDropsTheGroupBeingRewritten)
{
    struct Case {
        u32 added;  // frames added, the lead-in included
        u32 stored, write, earliest, leadIn;
    };
    const Case cases[] = {
        {2999, 2999, 2999, 1, 0},
        {3000, 3000, 0, 7, 6},
        {3001, 3000, 1, 7, 6},
        {3006, 3000, 6, 13, 12},
    };
    for (const Case& c : cases) {
        qsReplayFrameRing ring(8);
        Places places(1);
        // One Add fewer than the frames wanted, since the first Add stores two.
        for (u32 i = 0; i + 1 < c.added; ++i) {
            ring.Add(MakeFrame(0.4f * (i + 1), 1), places.slots);
        }
        SCOPED_TRACE(c.added);
        EXPECT_EQ(ring.GetStoredCount(), c.stored);
        EXPECT_EQ(ring.GetWriteIndex(), c.write);
        EXPECT_EQ(ring.GetEarliestIndex(), c.earliest);
        EXPECT_EQ(ring.GetLeadInIndex(), c.leadIn);
        EXPECT_EQ(ring.GetIndexBeforeEarliest(), c.stored == 3000 ? c.leadIn : 0u);
        // The newest frame is at 0.4 x (added - 1), and the latest time is that of the frame
        // before it.
        EXPECT_FLOAT_EQ(ring.GetLatestTime(), 0.4f * (c.added - 2));
    }
}

// Laps are held within -1 to 30 and positions within 1 to 8, so lap -5 reads as -1 and position 9
// as 8. Every case is read from a key sample and from two deltas, because both kinds must carry
// the values alike.
TEST(ReplayFrameRing, LapAndPositionRideInTheSamples)
{
    struct Case {
        s32 lap;
        u32 position;
        s32 lapRead;
        s32 positionRead;
    };
    // A lap beyond 30 is held at 30; a position of 0 (no standings yet) reads
    // as 1, not as 8.
    const Case cases[] = {
        {0, 1, 0, 1}, {-1, 3, -1, 3}, {40, 8, 30, 8}, {30, 2, 30, 2}, {-5, 4, -1, 4}, {2, 0, 2, 1}, {2, 9, 2, 8},
    };
    for (const Case& c : cases) {
        qsReplayFrameRing ring;
        Places places(1);
        places.slots[0].lap_count = c.lap;
        places.slots[0].overall_position = c.position;
        // Slot 0 is the lead-in (key sample), slots 1 and 2 deltas.
        ring.Add(MakeFrame(1.0f, 1), places.slots);
        ring.Add(MakeFrame(1.4f, 1), places.slots);
        for (u32 slot = 0; slot < 3; ++slot) {
            qsServerKeyframe out;
            qsReplayBladeInfo infos[8];
            ring.DecodeFrame(ring.GetGroup(0), out, slot, infos);
            SCOPED_TRACE(testing::Message() << "lap " << c.lap << " position " << c.position << " slot " << slot);
            EXPECT_EQ(infos[0].lap, c.lapRead);
            EXPECT_EQ(infos[0].race_position, c.positionRead);
        }
    }
}

// Blades are packed in the order of the present players: player slots 0 and 3 become blades 0 and
// 1, and the lap and position of slot 3 must come back with blade 1. Decoding uses slot 1 because
// slot 0 holds the lead-in.
TEST(ReplayFrameRing, AnEmptyPlayerSlotTakesNoBladeSlot)
{
    qsReplayFrameRing ring;
    Places places(0);
    places.slots[0] = {true, 1, 2};
    places.slots[3] = {true, 2, 5};
    ring.Add(MakeFrame(3.0f, 2), places.slots);
    qsServerKeyframe out;
    qsReplayBladeInfo infos[8];
    ring.DecodeFrame(ring.GetGroup(0), out, 1, infos);
    EXPECT_EQ(out.blade_count, 2);
    EXPECT_EQ(infos[0].race_position, 2);
    EXPECT_EQ(infos[0].lap, 1);
    EXPECT_EQ(infos[1].race_position, 5);
    EXPECT_EQ(infos[1].lap, 2);
    EXPECT_NEAR(out.blades[1].position.x, 10.0f, 0.01f);
}

TEST(ReplayFrameRing, ChainedDeltasDecodeCloseToTheRecordedFrames)
{
    qsReplayFrameRing ring;
    Places places(8);
    std::vector<qsServerKeyframe> added;
    for (u32 i = 0; i < 20; ++i) {
        added.push_back(MakeFrame(2.0f + 0.4f * i, 8));
        ring.Add(added.back(), places.slots);
    }
    for (u32 i = 0; i < added.size(); ++i) {
        qsServerKeyframe out;
        // The lead-in shifts each frame by one. Frame 4 is index 5, the last delta of group 0;
        // frame 5 is index 6, the key sample of group 1. The 20 frames thus cross several groups,
        // and the tolerance leaves room for rounding along a chain of deltas.
        const u32 index = i + 1;
        ring.DecodeFrame(ring.GetGroup(index / 6), out, index % 6, nullptr);
        SCOPED_TRACE(i);
        EXPECT_EQ(out.blade_count, 8);
        EXPECT_FLOAT_EQ(out.server_time, added[i].server_time);
        for (u32 b = 0; b < 8; ++b) {
            EXPECT_NEAR(out.blades[b].position.x, added[i].blades[b].position.x, 0.2f);
            EXPECT_NEAR(out.blades[b].position.z, added[i].blades[b].position.z, 0.2f);
            EXPECT_NEAR(out.blades[b].velocity.z, 50.0f, 0.2f);
        }
    }
}

TEST(ReplayFrameRing, ReadsStopAtTheEndsAndReverseFromTheCursor)
{
    qsReplayFrameRing ring;
    LogListener listener;
    ring.SetListener(&listener);
    Places places(1);
    for (u32 i = 0; i < 3; ++i) {
        ring.Add(MakeFrame(5.0f + i, 1), places.slots);
    }
    qsServerKeyframe out;
    // The body is empty because the listener collects the times. The lead-in is read too, so the
    // three frames added at 5, 6 and 7 s give four times.
    while (ring.ReadNext(out, nullptr, true)) {
    }
    EXPECT_EQ(listener.times, (std::vector<float>{4.0f, 5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(ring.GetReadState(), qsReplayFrameRing::kAtEnd);
    const u32 cursor = ring.GetReadIndex();
    // A read at the end must fail without moving the cursor, or repeated attempts would shift the
    // place from which backward reading starts.
    EXPECT_FALSE(ring.ReadNext(out, nullptr, true));
    EXPECT_EQ(ring.GetReadIndex(), cursor);

    // Backward from the end the cursor is one past the newest, on a slot
    // holding no frame: reading starts at the newest instead, then goes down
    // to the lead-in, after which reading stops.
    listener.times.clear();
    ring.SetForward(false);
    while (ring.ReadPrevious(nullptr, true)) {
    }
    EXPECT_EQ(listener.times, (std::vector<float>{7.0f, 6.0f, 5.0f, 4.0f}));
    EXPECT_EQ(ring.GetReadState(), qsReplayFrameRing::kAtStart);
    EXPECT_FALSE(ring.ReadPrevious(nullptr, true));
}

TEST(ReplayFrameRing, DecodingNeverReadsPastTheGroupsSlots)
{
    // A ghost ring has one slot per group; a group claiming eight blades (a
    // damaged or foreign file) decodes only the one it has.
    qsReplayFrameRing ring(1);
    qsReplayGroup group;
    group.blade_count = 8;
    group.frames_in_group = 6;
    qsServerKeyframe out;
    // Marks blade 1 of the output with values no decode would give, so that a write beyond the
    // ring's single slot shows up in the checks below.
    out.blades[1].position = FcVector(7.0f, 7.0f, 7.0f);
    qsReplayBladeInfo infos[8];
    infos[1].lap = 99;
    ring.DecodeFrame(group, out, 5, infos);
    EXPECT_EQ(out.blades[1].position, FcVector(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(infos[1].lap, 99);
}

// A seek is checked against the capacity, not the stored count: this ring is empty and still takes
// 2999. A refused seek leaves the cursor where it was.
TEST(ReplayFrameRing, SeeksStayInsideTheRing)
{
    qsReplayFrameRing ring;
    EXPECT_TRUE(ring.SetReadIndex(2999));
    EXPECT_FALSE(ring.SetReadIndex(3000));
    EXPECT_EQ(ring.GetReadIndex(), 2999u);
}

// --- the stored form ---

namespace {

std::vector<u8> Bytes(const FcMemoryOutputArchive& archive)
{
    return std::vector<u8>(archive.Data(), archive.Data() + archive.Size());
}

}  // namespace

TEST(ReplayFrameRingStore, SizesOfTheStoredForm)
{
    qsReplayGroup group;
    FcMemoryOutputArchive one;
    WriteReplayGroup(one, group, 8);
    // 4 bytes of blade count, 2 for the marker and the frame count, 8 x (43 + 5 x 23) = 1264 of
    // samples and 24 for six times make 1294. The ghost group below has the same layout with one
    // slot.
    EXPECT_EQ(one.Size(), 1294u);
    FcMemoryOutputArchive ghost;
    WriteReplayGroup(ghost, group, 1);
    EXPECT_EQ(ghost.Size(), 4u + 2u + 43u + 5u * 23u + 24u);

    qsReplayFrameRing ring;
    FcMemoryOutputArchive all;
    ring.Write(all);
    // 500 groups x 1294 = 647000, plus 4 bytes each for the group count, the stored count and the
    // write index.
    EXPECT_EQ(all.Size(), 647012u);
}

TEST(ReplayFrameRingStore, WriteReadWriteIsByteForByte)
{
    qsReplayFrameRing ring;
    Places places(8);
    // 3005 Adds and the lead-in make 3006 frames, so the ring has wrapped and its write index is
    // 6. The round trip therefore covers a ring whose oldest frame is not at its start.
    for (u32 i = 0; i < 3005; ++i) {
        ring.Add(MakeFrame(0.4f * i, 8), places.slots);
    }
    FcMemoryOutputArchive first;
    ring.Write(first);
    qsReplayFrameRing loaded;
    FcMemoryInputArchive in(first.Data(), first.Size());
    loaded.Read(in);
    ASSERT_FALSE(in.Failed()) << in.FailReason();
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.GetStoredCount(), ring.GetStoredCount());
    EXPECT_EQ(loaded.GetWriteIndex(), ring.GetWriteIndex());
    EXPECT_FLOAT_EQ(loaded.GetEarliestTime(), ring.GetEarliestTime());
    FcMemoryOutputArchive second;
    loaded.Write(second);
    EXPECT_EQ(Bytes(first), Bytes(second));

    // Playback of the loaded ring gives what the recorded one gives.
    qsServerKeyframe a;
    qsServerKeyframe b;
    // The stored form holds no cursor, so both rings are set to the same start. The frames must
    // then match exactly, since both decode from equal samples.
    ring.SetReadIndex(ring.GetEarliestIndex());
    loaded.SetReadIndex(loaded.GetEarliestIndex());
    for (u32 i = 0; i < 50; ++i) {
        ASSERT_TRUE(ring.ReadNext(a, nullptr, false));
        ASSERT_TRUE(loaded.ReadNext(b, nullptr, false));
        EXPECT_EQ(a, b);
    }
}

TEST(ReplayFrameRingStore, AGroupWithoutTheMarkerCarriesOnlyItsFrames)
{
    // Write a group with the marker form's sizes, then cut it to the older
    // form: the byte is the frame count, only that many deltas less one and
    // that many times follow.
    qsReplayGroup source;
    source.blade_count = 1;
    for (u32 t = 0; t < 6; ++t) {
        source.frame_times[t] = 10.0f + t;
    }
    std::vector<u8> bytes;
    // Appends the low bytes of a value, least significant first, as the archive stores them.
    auto push = [&bytes](u32 value, u32 width) {
        for (u32 i = 0; i < width; ++i) {
            bytes.push_back(static_cast<u8>(value >> (8 * i)));
        }
    };
    push(1, 4);
    // The frame count stands where the marker would be. Three frames mean a key sample, two deltas
    // and three times.
    push(3, 1);
    // All eight slots are written although the blade count is 1: the number of slots comes from
    // the width passed to the reader, not from the group.
    for (u32 s = 0; s < 8; ++s) {
        FcMemoryOutputArchive key;
        WriteKeySample(key, source.slots[s].key);
        bytes.insert(bytes.end(), key.Data(), key.Data() + key.Size());
        for (u32 d = 0; d < 2; ++d) {
            qsBladeDeltaSample delta;
            delta.x = static_cast<s16>(100 + d);
            FcMemoryOutputArchive out;
            WriteDeltaSample(out, delta);
            bytes.insert(bytes.end(), out.Data(), out.Data() + out.Size());
        }
    }
    for (u32 t = 0; t < 3; ++t) {
        FcMemoryOutputArchive out;
        out.Float32(20.0f + t);
        bytes.insert(bytes.end(), out.Data(), out.Data() + out.Size());
    }

    qsReplayGroup group;
    // Values placed beyond the three frames. The reader must leave them alone, so 33, 55 and 77
    // are expected again after the read.
    group.frame_times[3] = 33.0f;
    group.frame_times[5] = 55.0f;
    group.slots[0].deltas[2].x = 77;
    FcMemoryInputArchive in(bytes.data(), static_cast<u32>(bytes.size()));
    ReadReplayGroup(in, group, 8);
    ASSERT_FALSE(in.Failed()) << in.FailReason();
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(group.frames_in_group, 3);
    EXPECT_EQ(group.blade_count, 1);
    EXPECT_FLOAT_EQ(group.frame_times[0], 20.0f);
    EXPECT_FLOAT_EQ(group.frame_times[2], 22.0f);
    EXPECT_FLOAT_EQ(group.frame_times[3], 33.0f);
    EXPECT_FLOAT_EQ(group.frame_times[5], 55.0f);
    EXPECT_EQ(group.slots[7].deltas[1].x, 101);
    EXPECT_EQ(group.slots[0].deltas[2].x, 77);
}

TEST(ReplayFrameRingStore, DamagedRingsAreRefusedWithAReasonAndNothingChanges)
{
    qsReplayFrameRing ring;
    Places places(2);
    for (u32 i = 0; i < 10; ++i) {
        ring.Add(MakeFrame(0.4f * i, 2), places.slots);
    }
    FcMemoryOutputArchive good;
    ring.Write(good);
    const std::vector<u8> original = Bytes(good);
    const u32 size = static_cast<u32>(original.size());
    // Offsets: group count at 0, group 0 at 4 (blade count, marker, frames).
    struct Case {
        const char* what;
        u32 at;
        u32 value;
        u32 width;
    };
    const Case cases[] = {
        {"group count not 500", 0, 499, 4},
        {"group count huge", 0, 0xFFFFFFFF, 4},
        {"blade count beyond eight", 4, 9, 4},
        {"frames beyond six after the marker", 9, 7, 1},
        {"marker-free frame count of 255 less one", 8, 254, 1},
        {"marker-free frame count 7", 8, 7, 1},
        {"stored count beyond capacity", size - 8, 3001, 4},
        {"write index at capacity", size - 4, 3000, 4},
    };
    // Each case patches one field of a good file, low byte first, and reads it into a ring that
    // already holds a lead-in and one frame. The last two fields follow all 500 groups, so the
    // damage appears only after the groups have been read; the old contents must survive even
    // then.
    for (const Case& c : cases) {
        std::vector<u8> bytes = original;
        for (u32 i = 0; i < c.width; ++i) {
            bytes[c.at + i] = static_cast<u8>(c.value >> (8 * i));
        }
        qsReplayFrameRing target;
        Places one(1);
        target.Add(MakeFrame(1.0f, 1), one.slots);
        FcMemoryInputArchive in(bytes.data(), static_cast<u32>(bytes.size()));
        target.Read(in);
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(in.Failed());
        ASSERT_NE(in.FailReason(), nullptr);
        EXPECT_EQ(target.GetStoredCount(), 2u);
        EXPECT_EQ(target.GetWriteIndex(), 2u);
        EXPECT_FLOAT_EQ(target.GetGroup(0).frame_times[1], 1.0f);
    }
    // A cut file fails as well.
    qsReplayFrameRing target;
    // One byte short cuts into the write index, the last field of the file.
    FcMemoryInputArchive in(original.data(), size - 1);
    target.Read(in);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(target.GetStoredCount(), 0u);
}

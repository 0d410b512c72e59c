/*
 * Packs race frames into a fixed ring of six-frame groups and rebuilds them for playback in either
 * direction. Add encodes each frame at m_write, and DecodeAt turns an index into group and slot
 * and rebuilds the frame from that group alone. ReadNext and ReadPrevious move m_read; with notify
 * set they also call the listener and update m_readState, which stops playback at either end.
 * Write and Read carry the groups, the stored count and the write index through an archive, but
 * not the read cursor.
 */
#include "client/replay/qsReplayFrameRing.h"

#include "client/replay/qiReplayFrameListener.h"
#include "core/archive/FiArchive.h"
#include "core/object/fields/TcArrayField.h"

#include <algorithm>

namespace {

// ((position - 1) << 5) | (lap + 1): laps -1 to 30, positions 1 to 8. A
// position outside 1..8 (0 before the first standings) is held at its end
// rather than wrapping to 8.
u8 PackLapPosition(const qsReplayPlayerPlace& place)
{
    // Lap 2 in position 3 packs as (2 << 5) | 3 = 67. Adding one makes room for lap -1, and laps
    // above 30 are held at 30 so that they cannot spill into the position bits.
    const s32 lap = std::clamp<s32>(place.lap_count + 1, 0, 31);
    const u32 position = std::clamp<u32>(place.overall_position, 1, 8);
    return static_cast<u8>(((position - 1) << 5) | static_cast<u32>(lap));
}

void UnpackLapPosition(u8 byte, qsReplayBladeInfo& info)
{
    info.race_position = (byte >> 5) + 1;
    info.lap = static_cast<s32>(byte & 31) - 1;
}

// Lies above the low byte of a delta's data, so putting lap and position into that byte leaves the
// collision flag alone.
constexpr u16 kDeltaCollisionBit = 1u << 10;

// The ring's groups in its stored form, the count and each group named.
struct sGroups {
    using Value = std::vector<qsReplayGroup>;
    static constexpr bool kNamesWrites = true;

    u32 slot_count;
    u32 group_count;  // the ring's: no other count is taken

    u32 Count(const Value& groups) const { return static_cast<u32>(groups.size()); }
    void WriteItem(FiOutputArchive& archive, const Value& groups, u32 index) const
    {
        WriteReplayGroup(archive, groups[index], slot_count);
    }
    // The capacity in frames is six per group; a count other than the
    // ring's would leave the stored indexes meaning other frames.
    bool CheckCount(FiInputArchive& archive, u32 n) const
    {
        if (archive.Failed()) {
            return false;
        }
        if (n != group_count) {
            archive.Fail("replay group count is not the ring's");
            return false;
        }
        return true;
    }
    bool Place(FiInputArchive& archive, Value& groups, u32 n) const
    {
        groups.resize(n);
        return true;
    }
    void ReadItem(FiInputArchive& archive, Value& groups, u32 index) const
    {
        ReadReplayGroup(archive, groups[index], slot_count);
    }
};

}  // namespace

// m_groups is declared before m_capacity and so is built first, which lets the capacity come from
// its size. At least one group keeps the capacity a nonzero multiple of six, as the index
// arithmetic needs: 3 groups give 18 frames.
qsReplayFrameRing::qsReplayFrameRing(u32 slotCount, u32 groups)
    : m_groups(std::max<u32>(groups, 1)),
      m_slotCount(std::clamp<u32>(slotCount, 1, qsReplayGroup::kMaxSlots)),
      m_capacity(static_cast<u32>(m_groups.size()) * qsReplayGroup::kFrames)
{
}

void qsReplayFrameRing::Add(const qsServerKeyframe& frame, const qsReplayPlayerPlace* places, bool internal)
{
    // The lead-in takes index 0 and the frame itself index 1. m_stored is still 0 inside the
    // nested call, so the internal flag is what stops the recursion.
    if (m_stored == 0 && !internal) {
        qsServerKeyframe leadIn = frame;
        leadIn.server_time -= 1.0f;
        Add(leadIn, places, true);
    }
    m_lastFrame = frame;
    qsReplayGroup& group = m_groups[m_write / qsReplayGroup::kFrames];
    const u32 slot = m_write % qsReplayGroup::kFrames;
    // Entering a group gives up all its old frames at once, because their deltas mean nothing
    // against the new key.
    if (slot == 0) {
        group.blade_count = 0;
        group.frames_in_group = 0;
    }
    EncodeFrame(frame, group, slot, places);
    if (++m_write == m_capacity) {
        m_write = 0;
    }
    if (m_stored != m_capacity) {
        ++m_stored;
    }
}

void qsReplayFrameRing::EncodeFrame(const qsServerKeyframe& frame, qsReplayGroup& group, u32 slot,
                                    const qsReplayPlayerPlace* places) const
{
    slot = std::min<u32>(slot, qsReplayGroup::kFrames - 1);
    group.blade_count = frame.blade_count;
    group.frame_times[slot] = frame.server_time;
    const u32 blades = std::min<u32>(frame.blade_count, qsServerKeyframe::kMaxBlades);
    u32 k = 0;
    // k moves on only for present players: with places 0 and 3 present, they take blades 0 and 1.
    // With places null, only the blade count and the time are recorded.
    for (u32 p = 0; places && p < kPlayerSlots && k < m_slotCount && k < blades; ++p) {
        if (!places[p].present) {
            continue;
        }
        const u8 lapPosition = PackLapPosition(places[p]);
        qsReplayGroup::Slot& bladeSlot = group.slots[k];
        const qsBladeState& state = frame.blades[k];
        // A frame written into slot 0 (or into a group with nothing yet)
        // starts the chain afresh.
        const u32 chain = std::min<u32>(group.frames_in_group, slot);
        if (group.frames_in_group == 0 || slot == 0) {
            QuantiseBladeStateForReplay(bladeSlot.key, state, frame.server_time);
            bladeSlot.key.lapposition = lapPosition;
        } else {
            // Each delta is against what a reader rebuilds for the frame before,
            // so errors do not pile up along the chain.
            qsBladeState previous;
            // For slot 3 after three frames, the key gives frame 0, deltas[0] and deltas[1] bring
            // it to frame 2, and the new delta goes into deltas[2].
            ExpandKeySample(previous, bladeSlot.key, group.frame_times[0]);
            for (u32 d = 1; d < chain; ++d) {
                ApplyDeltaSample(previous, bladeSlot.deltas[d - 1], previous, group.frame_times[d]);
            }
            qsBladeDeltaSample& delta = bladeSlot.deltas[slot - 1];
            MakeDeltaSample(previous, state, delta, frame.server_time);
            delta.data = static_cast<u16>((delta.data & 0xFF00u) | lapPosition);
        }
        ++k;
    }
    if (group.frames_in_group < qsReplayGroup::kFrames) {
        ++group.frames_in_group;
    }
}

void qsReplayFrameRing::DecodeFrame(const qsReplayGroup& group, qsServerKeyframe& out, u32 slot,
                                    qsReplayBladeInfo* infos) const
{
    slot = std::min<u32>(slot, qsReplayGroup::kFrames - 1);
    out.blade_count = static_cast<u8>(group.blade_count & 0xFF);
    out.server_time = group.frame_times[slot];
    // The group's count is outside input in a loaded recording: never decode
    // past the slots it has.
    const u32 blades = std::min<u32>(out.blade_count, m_slotCount);
    for (u32 k = 0; k < blades; ++k) {
        const qsReplayGroup::Slot& bladeSlot = group.slots[k];
        qsBladeState& state = out.blades[k];
        // Starting from the key each time lets slots be read in any order, at a cost of at most
        // five deltas. Blades past m_slotCount stay as the caller left them, though
        // out.blade_count may include them.
        ExpandKeySample(state, bladeSlot.key, group.frame_times[0]);
        if (group.frames_in_group > 0) {
            for (u32 d = 1; d <= slot; ++d) {
                ApplyDeltaSample(state, bladeSlot.deltas[d - 1], state, group.frame_times[d]);
            }
        }
        if (infos) {
            // Lap, position and collision are stored whole in each sample, so they come from the
            // frame's own key or delta without following the chain.
            if (slot == 0 || group.frames_in_group == 0) {
                UnpackLapPosition(bladeSlot.key.lapposition, infos[k]);
                infos[k].collided = bladeSlot.key.collision.bytes[0] != 0 ? 1 : 0;
            } else {
                const qsBladeDeltaSample& delta = bladeSlot.deltas[slot - 1];
                UnpackLapPosition(static_cast<u8>(delta.data & 0xFF), infos[k]);
                infos[k].collided = (delta.data & kDeltaCollisionBit) != 0 ? 1 : 0;
            }
        }
    }
}

void qsReplayFrameRing::DecodeAt(u32 index, qsServerKeyframe& out, qsReplayBladeInfo* infos) const
{
    index %= m_capacity;
    DecodeFrame(m_groups[index / qsReplayGroup::kFrames], out, index % qsReplayGroup::kFrames, infos);
}

bool qsReplayFrameRing::ReadNext(qsServerKeyframe& out, qsReplayBladeInfo* infos, bool notify)
{
    if (m_readState == kAtEnd) {
        return false;
    }
    DecodeAt(m_read, out, infos);
    m_readState = kBetween;
    // Without notify the state stays kBetween even after the last frame, so such a caller has to
    // find the end itself.
    if (notify) {
        if (m_listener) {
            m_listener->OnReplayFrame(out);
        }
        // Runs before the cursor moves, while m_read still names the frame just delivered. After
        // the step, the end would be seen one frame early and the last frame would never be
        // delivered.
        UpdateReadState();
    }
    if (++m_read >= m_capacity) {
        m_read = 0;
    }
    return true;
}

bool qsReplayFrameRing::ReadPrevious(qsReplayBladeInfo* infos, bool notify, qsServerKeyframe* out)
{
    if (m_readState == kAtStart) {
        return false;
    }
    // Turned round after the last frame, the cursor is on the slot the next
    // frame would take, which holds no frame of this recording: start from
    // the last added frame instead.
    if (m_read == m_write && m_stored != 0) {
        m_read = m_read == 0 ? m_capacity - 1 : m_read - 1;
    }
    qsServerKeyframe local;
    qsServerKeyframe& frame = out != nullptr ? *out : local;
    DecodeAt(m_read, frame, infos);
    m_readState = kBetween;
    if (notify) {
        if (m_listener) {
            m_listener->OnReplayFrame(frame);
        }
        UpdateReadState();
    }
    m_read = m_read == 0 ? m_capacity - 1 : m_read - 1;
    return true;
}

void qsReplayFrameRing::UpdateReadState()
{
    if (m_read == GetLatestIndex()) {
        m_readState = kAtEnd;
    } else if (m_read == GetLeadInIndex()) {
        m_readState = kAtStart;
    } else {
        m_readState = kBetween;
    }
}

u32 qsReplayFrameRing::GetEarliestIndex() const
{
    // Index 0 holds the lead-in until the ring is full.
    if (!IsFull()) {
        return 1;
    }
    // The group m_write stands in is being replaced or is next to be, so the oldest group to rely
    // on is the one after it: its slot 0 serves as lead-in and its slot 1 is the earliest frame.
    // With capacity 3000, m_write 13 gives 12 + 7 = 19, and 2996 gives 3001, which wraps to 1.
    u32 earliest = (m_write / qsReplayGroup::kFrames) * qsReplayGroup::kFrames + 7;
    if (earliest >= m_capacity) {
        earliest -= m_capacity;
    }
    return earliest;
}

u32 qsReplayFrameRing::GetLeadInIndex() const
{
    const u32 earliest = GetEarliestIndex();
    if (earliest == 0) {
        return m_stored == 0 ? 0 : m_stored - 1;
    }
    return earliest - 1;
}

// Amounts to m_write - 1 round the ring: 13 gives 12, and 0 gives the last slot. Adding the
// capacity first keeps the unsigned subtraction from wrapping below zero.
u32 qsReplayFrameRing::GetLatestIndex() const
{
    // One past the newest frame, the slot of the frame added last.
    const u32 latest = (m_write + m_capacity - 2) % m_capacity;
    return (latest + 1) % m_capacity;
}

u32 qsReplayFrameRing::GetIndexBeforeEarliest() const
{
    return IsFull() ? GetLeadInIndex() : 0;
}

void qsReplayFrameRing::GetEarliest(qsServerKeyframe& out) const
{
    DecodeAt(GetEarliestIndex(), out, nullptr);
}

float qsReplayFrameRing::GetEarliestTime() const
{
    const u32 index = GetEarliestIndex() % m_capacity;
    return m_groups[index / qsReplayGroup::kFrames].frame_times[index % qsReplayGroup::kFrames];
}

float qsReplayFrameRing::GetLatestTime() const
{
    const u32 index = (m_write + m_capacity - 2) % m_capacity;
    return m_groups[index / qsReplayGroup::kFrames].frame_times[index % qsReplayGroup::kFrames];
}

// With m_stored at 0, the next Add brings a new lead-in. The listener and m_lastFrame are kept.
void qsReplayFrameRing::Reset()
{
    m_write = 0;
    m_read = 0;
    m_stored = 0;
    m_readState = kAtStart;
    m_forward = 1;
}

// Leaves m_readState alone: after kAtEnd, a seek needs SetReadState as well, or ReadNext goes on
// returning false. The limit is the capacity, not the number of frames stored.
bool qsReplayFrameRing::SetReadIndex(u32 index)
{
    if (index >= m_capacity) {
        return false;
    }
    m_read = index;
    return true;
}

void qsReplayFrameRing::Write(FiOutputArchive& archive) const
{
    // Unfilled groups are written too, and Read expects the fields in this same order.
    WriteArrayBlock(archive, m_groups, sGroups{m_slotCount, GetGroupCount()});
    archive.FieldName("count");
    archive.Nat32(m_stored);
    archive.FieldName("write_index");
    archive.Nat32(m_write);
}

void qsReplayFrameRing::Read(FiInputArchive& archive)
{
    // Read aside: the ring keeps its groups unless the whole read succeeds.
    std::vector<qsReplayGroup> groups;
    if (!ReadArrayBlock(archive, groups, sGroups{m_slotCount, GetGroupCount()})) {
        // A refused count has failed the archive already.
        archive.Fail("replay frames missing");
        return;
    }
    u32 stored = 0;
    u32 write = 0;
    archive.FieldName("count");
    archive.Nat32(&stored);
    archive.FieldName("write_index");
    archive.Nat32(&write);
    if (archive.Failed()) {
        return;
    }
    // A stored count equal to the capacity is a full ring and is accepted. The write index must
    // stay below it, because Add indexes m_groups with it before wrapping.
    if (stored > m_capacity) {
        archive.Fail("replay frame count beyond the ring's capacity");
        return;
    }
    if (write >= m_capacity) {
        archive.Fail("replay write index beyond the ring's capacity");
        return;
    }
    // CheckCount admits only this ring's group count, so m_capacity still fits after the swap.
    // m_lastFrame is not in the record and keeps its earlier value.
    m_groups.swap(groups);
    m_stored = stored;
    m_write = write;
    m_read = 0;
    m_readState = kAtStart;
    m_forward = 1;
}

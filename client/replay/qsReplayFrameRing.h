#pragma once

#include "client/replay/qsReplayGroup.h"
#include "core/CoreTypes.h"
#include "sim/state/qsServerKeyframe.h"

#include <vector>

class FiInputArchive;
class FiOutputArchive;
class qiReplayFrameListener;

// Where a player stands when a frame is recorded. An empty entry takes no
// blade slot: the k-th present player's blade is the frame's k-th blade.
struct qsReplayPlayerPlace {
    bool present = false;
    s32 lap_count = 0;
    u32 overall_position = 1;
};

// Race position, lap and collision of one blade, decoded beside its state.
struct qsReplayBladeInfo {
    s32 race_position = 1;
    s32 lap = -1;
    u8 collided = 0;
};

// Race frames packed six to a group (one key sample and five chained deltas
// per blade), kept newest first: once full, each new group overwrites the
// oldest. Plays back forward or backward through a listener.
class qsReplayFrameRing {
public:
    static constexpr u32 kGroupsPerRecording = 500;
    static constexpr u32 kPlayerSlots = 8;

    enum ReadState : u8 { kAtStart = 0, kAtEnd = 1, kBetween = 2 };

    // slotCount blade slots per group: 8 for race recordings, 1 for the ghost.
    explicit qsReplayFrameRing(u32 slotCount = qsReplayGroup::kMaxSlots, u32 groups = kGroupsPerRecording);

    // Records a frame. places lists kPlayerSlots entries (null: none present).
    // The first frame of an empty ring brings a lead-in copy one second
    // earlier with it, so playback starts a second before the race frames.
    void Add(const qsServerKeyframe& frame, const qsReplayPlayerPlace* places, bool internal = false);
    void EncodeFrame(const qsServerKeyframe& frame, qsReplayGroup& group, u32 slot,
                     const qsReplayPlayerPlace* places) const;
    // Decodes no more blades than the group has slots, whatever its count.
    void DecodeFrame(const qsReplayGroup& group, qsServerKeyframe& out, u32 slot, qsReplayBladeInfo* infos) const;

    bool ReadNext(qsServerKeyframe& out, qsReplayBladeInfo* infos, bool notify);
    // out, when given, receives the frame read.
    bool ReadPrevious(qsReplayBladeInfo* infos, bool notify, qsServerKeyframe* out = nullptr);
    void UpdateReadState();

    void GetEarliest(qsServerKeyframe& out) const;
    float GetEarliestTime() const;
    float GetLatestTime() const;
    u32 GetLatestIndex() const;
    u32 GetIndexBeforeEarliest() const;
    u32 GetEarliestIndex() const;
    u32 GetLeadInIndex() const;

    // Empties the ring for a new recording (the groups keep their bytes).
    void Reset();
    // Moves the read cursor for a seek; false (nothing moved) beyond the ring.
    bool SetReadIndex(u32 index);

    // The stored form: Block "FcArray" with the group count and the groups,
    // then Nat32 stored count and Nat32 write index.
    void Write(FiOutputArchive& archive) const;
    // Refuses (fails the archive, the ring unchanged) a group count that is
    // not this ring's, a stored count beyond the capacity, a write index at
    // or beyond it, or a damaged group.
    void Read(FiInputArchive& archive);

    u32 GetSlotCount() const { return m_slotCount; }
    u32 GetGroupCount() const { return static_cast<u32>(m_groups.size()); }
    u32 GetCapacity() const { return m_capacity; }
    u32 GetStoredCount() const { return m_stored; }
    u32 GetWriteIndex() const { return m_write; }
    u32 GetReadIndex() const { return m_read; }
    u8 GetReadState() const { return m_readState; }
    bool IsForward() const { return m_forward != 0; }
    void SetReadState(ReadState state) { m_readState = state; }
    void SetForward(bool forward) { m_forward = forward ? 1 : 0; }
    bool IsFull() const { return m_stored == m_capacity; }
    const qsServerKeyframe& GetLastFrame() const { return m_lastFrame; }
    const qsReplayGroup& GetGroup(u32 index) const { return m_groups[index]; }
    void SetListener(qiReplayFrameListener* listener) { m_listener = listener; }
    qiReplayFrameListener* GetListener() const { return m_listener; }

private:
    void DecodeAt(u32 index, qsServerKeyframe& out, qsReplayBladeInfo* infos) const;

    std::vector<qsReplayGroup> m_groups;
    u32 m_slotCount;
    u32 m_capacity;
    u32 m_write = 0;
    u32 m_read = 0;
    u32 m_stored = 0;
    u8 m_forward = 1;
    u8 m_readState = kAtStart;
    qsServerKeyframe m_lastFrame;
    qiReplayFrameListener* m_listener = nullptr;
};

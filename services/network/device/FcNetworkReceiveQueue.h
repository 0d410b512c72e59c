#pragma once

#include "core/CoreTypes.h"
#include "platform/kernel/CriticalSection.h"

// The queue between a network device's transport and the device: the
// transport appends what it receives as records (a kind, a tag such as the
// sender's slot, and the bytes), and the device's Update drains them in
// order. Appends and the drain take the queue's critical section, so a
// transport could report from another thread.
//
// The drain takes the records out of the queue before it hands them on, so
// that what a record's handler does (send, poll the transport again from
// inside, release the device's parts) never disturbs the records being read:
// reports that arrive meanwhile wait for the next drain, and a drain asked
// for while one runs does nothing.
class FcNetworkReceiveQueue {
public:
    // One record as the drain hands it on.
    struct sRecord {
        u32 kind;
        u32 tag;
        const u8* bytes;
        u32 size;
    };

    FcNetworkReceiveQueue() = default;
    FcNetworkReceiveQueue(const FcNetworkReceiveQueue&) = delete;
    FcNetworkReceiveQueue& operator=(const FcNetworkReceiveQueue&) = delete;
    ~FcNetworkReceiveQueue();

    // Room for capacity bytes of records (each takes 12 bytes besides its
    // own); false when memory runs out.
    bool Init(u32 capacity);
    u32 GetCapacity() const { return m_capacity; }
    // A frame loop that stalls (a loaded machine) finds many datagrams
    // waiting at once: the queue then grows, up to this many times its
    // capacity, rather than drop what already arrived.
    static constexpr u32 kGrowthLimit = 64;

    // Appends a record of the two pieces of bytes one after the other; false
    // (the record dropped and counted) when the queue has no room for it and
    // cannot grow.
    bool Append(u32 kind, u32 tag, const u8* bytes, u32 size, const u8* more = nullptr, u32 moreSize = 0);

    // Hands every record to handler(const sRecord&) in order, then empties
    // the queue and clears the drop count. Nothing happens while a drain
    // runs.
    template <typename Handler>
    void Drain(Handler&& handler)
    {
        u32 end = 0;
        if (!BeginDrain(end)) {
            return;
        }
        for (u32 at = 0; at < end;) {
            sRecord record;
            at = ReadRecord(at, record);
            handler(record);
        }
        m_draining = false;
    }

    bool IsDraining() const { return m_draining; }
    // Records dropped since the last drain.
    u32 GetDropCount() const { return m_drops; }
    // Bytes of records waiting.
    u32 GetUsed() const { return m_used; }

private:
    bool BeginDrain(u32& end);
    bool GrowWrite(u64 need);
    u32 ReadRecord(u32 at, sRecord& record) const;

    platform::CriticalSection m_section;
    // Appends go to m_write; a drain swaps it with m_read and reads there.
    u8* m_write = nullptr;
    u8* m_read = nullptr;
    u32 m_capacity = 0;
    // The two buffers' sizes: the one appended to may have grown.
    u32 m_writeSize = 0;
    u32 m_readSize = 0;
    u32 m_used = 0;
    u32 m_drops = 0;
    bool m_draining = false;
};

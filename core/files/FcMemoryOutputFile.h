#pragma once

#include "core/containers/FcArray.h"
#include "core/files/FiOutputFile.h"

// A write stream into a growable buffer that it owns (network messages, saved
// data). The buffer's count is the room in use, not the data length: the data
// is the first GetSize() bytes of GetData().
class FcMemoryOutputFile : public FiOutputFile {
public:
    static constexpr u32 kInitialRoom = 4000;
    // Room added beyond what a write needs, so that small writes rarely grow.
    static constexpr u32 kGrowthSlack = 4096;

    // Empty, with a room of kInitialRoom bytes (none when memory is short:
    // the first write then makes it).
    FcMemoryOutputFile();

    u32 GetSize() const override { return m_size; }
    u32 Tell() const override { return m_position; }
    bool IsEnd() const override { return m_position >= m_size; }
    const FcString& GetName() const override;
    // The position becomes the smaller of position and the size: a stream
    // can only be sought back into what it holds.
    bool Seek(u32 position) override;
    // Grows the room to old room + size + kGrowthSlack when the bytes do not
    // fit. False, with nothing changed, when that room cannot be had.
    bool Write(const void* data, u32 size) override;

    u8* GetData() { return m_buffer.items; }
    const u8* GetData() const { return m_buffer.items; }
    // The room in use (at least the size).
    u32 GetRoom() const { return m_buffer.count; }

    // Empty again, with a room of kInitialRoom bytes; a larger block is kept.
    void Reset();

private:
    bool SetRoom(u32 room);

    FcArray<u8> m_buffer;
    u32 m_size = 0;
    u32 m_position = 0;
};

#pragma once

#include "core/files/FiInputFile.h"

// A read stream over the caller's bytes (network messages, saved data). It
// owns nothing: the bytes must outlive the stream.
class FcMemoryInputFile : public FiInputFile {
public:
    FcMemoryInputFile(const void* data, u32 size);

    u32 GetSize() const override { return m_size; }
    // Memory has no time: the record is left as it is.
    void GetTime(FsFileTime& out) const override {}
    u32 Tell() const override { return m_position; }
    bool IsEnd() const override { return m_position >= m_size; }
    const FcString& GetName() const override;
    // The position becomes the smaller of position and the size.
    bool Seek(u32 position) override;
    bool Read(void* buffer, u32 size) override;
    const u8* GetContents() const override { return m_data; }

private:
    const u8* m_data;
    u32 m_position = 0;
    u32 m_size;
};

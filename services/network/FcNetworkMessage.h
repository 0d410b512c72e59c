#pragma once

#include "core/archive/FiOutputArchive.h"
#include "core/files/FcMemoryOutputFile.h"
#include "services/network/NetworkBytes.h"

// One message for another console: an output archive whose values go raw
// into a growable buffer, little-endian, with no block markers, field names or
// counts (an array is its elements alone; a string is a Nat32 length and its
// characters, no terminator). Object references never travel.
//
// A remote connection writes one call of the race protocol into one message;
// the network devices build their frames in messages too.
class FcNetworkMessage : public FiOutputArchive {
public:
    // Empty: size 0, a reservation of 4000 bytes, type 0, batchable.
    FcNetworkMessage() = default;
    // A buffer of its own with the same bytes, type and unbatched flag (the
    // devices keep such copies of reliable messages until they are
    // acknowledged). Failed() tells a copy that could not get its memory.
    FcNetworkMessage(const FcNetworkMessage& other);
    FcNetworkMessage& operator=(const FcNetworkMessage&) = delete;

    // The message's kind: the id its sender writes as the first byte. The
    // devices send kind 7 (voice) in a part of the frame of its own.
    u8 type = 0;
    // Set by the reliable sends: such a message never joins a send batch.
    bool unbatched = false;

    u32 GetSize() const { return m_stream.GetSize(); }
    const u8* GetData() const { return m_stream.GetData(); }
    FcMemoryOutputFile& GetStream() { return m_stream; }
    const FcMemoryOutputFile& GetStream() const { return m_stream; }
    // Empty again for the next message; type and flag stay.
    void Reset();
    // Appends bytes as they are (a frame takes a message whole).
    void AppendBytes(const u8* bytes, u32 count);
    // True when a write could not get memory since the last Reset: the bytes
    // stop short and the message must not be sent.
    bool Failed() const { return m_failed; }

    bool BeginBlock(const char* typeName) override { return true; }
    void EndBlock() override {}
    void Int16Array(const s16* items, u32 count) override;
    void Nat16Array(const u16* items, u32 count) override;
    void Int32Array(const s32* items, u32 count) override;
    void Nat32Array(const u32* items, u32 count) override;
    void Float32Array(const float* items, u32 count) override;
    void Nat8Array(const u8* bytes, u32 count) override { AppendBytes(bytes, count); }
    void UnicodeString(const FcUnicodeString& value) override;
    void String(const FcString& value) override;
    void Bool(bool value) override { Put<u8>(value ? 1 : 0); }
    void Float64(const double* value) override { Put(*value); }
    void Float32(float value) override { Put(value); }
    void Nat32(u32 value) override { Put(value); }
    void Nat16(u16 value) override { Put(value); }
    void Nat8(u8 value) override { Put(value); }
    void Int16(s16 value) override { Put(value); }
    void Int8(s8 value) override { Put(value); }
    void Int32(s32 value) override { Put(value); }
    void FieldName(const char* name) override {}

private:
    template <typename T>
    void Put(T value)
    {
        u8 bytes[sizeof(T)];
        StoreLittleEndian(bytes, value);
        AppendBytes(bytes, sizeof(T));
    }
    template <typename T>
    void PutArray(const T* items, u32 count);

    FcMemoryOutputFile m_stream;
    bool m_failed = false;
};

/*
 * Turns values into little-endian bytes and gathers them in m_stream. Scalars, arrays and strings
 * all pass through AppendBytes, where a failed write sets m_failed. Later appends then do nothing
 * until Reset, so no bytes follow a gap.
 */
#include "services/network/FcNetworkMessage.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "services/network/NetworkBytes.h"

FcNetworkMessage::FcNetworkMessage(const FcNetworkMessage& other)
    : FiOutputArchive(other), type(other.type), unbatched(other.unbatched)
{
    AppendBytes(other.GetData(), other.GetSize());
    // A copy of a failed message counts as failed even if its own append succeeds, since the bytes
    // it took stop short.
    m_failed = m_failed || other.m_failed;
}

void FcNetworkMessage::Reset()
{
    m_stream.Reset();
    m_failed = false;
}

void FcNetworkMessage::AppendBytes(const u8* bytes, u32 count)
{
    if (count != 0 && !m_failed && !m_stream.Write(bytes, count)) {
        m_failed = true;
    }
}

template <typename T>
void FcNetworkMessage::PutArray(const T* items, u32 count)
{
    // In chunks, so that a long array costs few stream writes.
    constexpr u32 kChunkItems = 64;
    u8 bytes[kChunkItems * sizeof(T)];
    for (u32 done = 0; done < count;) {
        // An array of 100 items goes out as chunks of 64 and 36.
        const u32 n = count - done < kChunkItems ? count - done : kChunkItems;
        for (u32 i = 0; i < n; ++i) {
            StoreLittleEndian(bytes + i * sizeof(T), items[done + i]);
        }
        AppendBytes(bytes, n * u32(sizeof(T)));
        done += n;
    }
}

void FcNetworkMessage::Int16Array(const s16* items, u32 count) { PutArray(items, count); }
void FcNetworkMessage::Nat16Array(const u16* items, u32 count) { PutArray(items, count); }
void FcNetworkMessage::Int32Array(const s32* items, u32 count) { PutArray(items, count); }
void FcNetworkMessage::Nat32Array(const u32* items, u32 count) { PutArray(items, count); }
void FcNetworkMessage::Float32Array(const float* items, u32 count) { PutArray(items, count); }

void FcNetworkMessage::UnicodeString(const FcUnicodeString& value)
{
    // The length counts elements, not bytes, and goes first because PutArray writes no count.
    Put(value.GetLength());
    PutArray(value.GetChars(), value.GetLength());
}

void FcNetworkMessage::String(const FcString& value)
{
    Put(value.GetLength());
    AppendBytes(reinterpret_cast<const u8*>(value.GetChars()), value.GetLength());
}

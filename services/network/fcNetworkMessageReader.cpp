/*
 * Reads little-endian numbers, arrays and strings from a byte range through a single bounds check.
 * The typed reads get their bytes from Take, which either moves the position past them or fails
 * the archive and returns null. Numbers and arrays are stored only after Take succeeds, while a
 * string that cannot be read is cleared.
 */
#include "services/network/fcNetworkMessageReader.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "services/network/NetworkBytes.h"

#include <cstring>
#include <type_traits>

fcNetworkMessageReader::fcNetworkMessageReader(const u8* data, u32 size)
    : m_data(data), m_file(data, size)
{
}

const u8* fcNetworkMessageReader::Take(u64 size)
{
    // The size is 64-bit so that a count times an element size cannot wrap: 0x40000001 items of 4
    // bytes ask for 0x100000004 bytes, which 32 bits would cut to 4 and let through.
    if (size > Remaining()) {
        Fail("read past the end of the message");
        return nullptr;
    }
    // Taken before the seek, because Current follows the position. The narrowing below loses
    // nothing, since size is at most Remaining, a u32.
    const u8* bytes = Current();
    m_file.Seek(m_file.Tell() + u32(size));
    return bytes;
}

template <typename T>
bool fcNetworkMessageReader::Get(T* value)
{
    const u8* bytes = Take(sizeof(T));
    if (bytes == nullptr) {
        return false;
    }
    *value = LoadLittleEndian<T>(bytes);
    return true;
}

// The body of Get is visible only in this file, so callers elsewhere can link only to the types
// instantiated here; a new type needs its own line.
template bool fcNetworkMessageReader::Get(u8*);
template bool fcNetworkMessageReader::Get(u16*);
template bool fcNetworkMessageReader::Get(u32*);
template bool fcNetworkMessageReader::Get(s8*);
template bool fcNetworkMessageReader::Get(s16*);
template bool fcNetworkMessageReader::Get(s32*);
template bool fcNetworkMessageReader::Get(float*);
template bool fcNetworkMessageReader::Get(double*);

void fcNetworkMessageReader::Bool(bool* value)
{
    // Read as a whole byte, so that a value such as 2 becomes true instead of being stored raw in
    // a bool.
    u8 byte = 0;
    if (Get(&byte)) {
        *value = byte != 0;
    }
}

template <typename T>
void fcNetworkMessageReader::GetArray(T* items, u32 count)
{
    // Checked whole first: a short array changes none of the items.
    const u8* bytes = Take(u64(count) * sizeof(T));
    if (bytes == nullptr) {
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        items[i] = LoadLittleEndian<T>(bytes + i * sizeof(T));
    }
}

void fcNetworkMessageReader::Int16Array(s16* items, u32 count) { GetArray(items, count); }
void fcNetworkMessageReader::Nat16Array(u16* items, u32 count) { GetArray(items, count); }
void fcNetworkMessageReader::Int32Array(s32* items, u32 count) { GetArray(items, count); }
void fcNetworkMessageReader::Nat32Array(u32* items, u32 count) { GetArray(items, count); }
void fcNetworkMessageReader::Float32Array(float* items, u32 count) { GetArray(items, count); }

void fcNetworkMessageReader::Nat8Array(u8* bytes, u32 count)
{
    const u8* source = Take(count);
    // A count of 0 skips the copy, because memcpy must not be given a null pointer even for no
    // bytes.
    if (source != nullptr && count != 0) {
        std::memcpy(bytes, source, count);
    }
}

template <typename Text, typename Rep>
void fcNetworkMessageReader::GetString(Text& value)
{
    using Char = std::remove_pointer_t<decltype(Rep::characters)>;
    const u32 start = Tell();
    u32 length = 0;
    // The length is checked against the bytes left before anything is made;
    // a string cut short is taken as a whole, so the position goes back.
    const u8* bytes = Get(&length) ? Take(u64(length) * sizeof(Char)) : nullptr;
    if (bytes == nullptr) {
        // Gives back the length bytes too: a length of 5 characters with 3 bytes left puts the
        // position at the length again, not after it.
        Seek(start);
        value.Clear();
        return;
    }
    Rep* rep = Rep::Create(length);
    if (rep == nullptr) {
        // The position stays past the string here, unlike the short read above, so the next read
        // takes the field that follows.
        Fail("no memory for a string");
        value.Clear();
        return;
    }
    for (u32 i = 0; i < length; ++i) {
        rep->characters[i] = LoadLittleEndian<Char>(bytes + i * sizeof(Char));
    }
    value = Text::Adopt(rep);
}

void fcNetworkMessageReader::UnicodeString(FcUnicodeString& value)
{
    GetString<FcUnicodeString, FcUnicodeStringRep>(value);
}

void fcNetworkMessageReader::String(FcString& value)
{
    GetString<FcString, FcStringRep>(value);
}

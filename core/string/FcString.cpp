/*
 * Searches, cuts, lower-cases and hashes 8-bit strings. The cutting methods build a new
 * representation and either wrap it with Adopt, which turns null into the empty string, or install
 * it with Replace, which keeps the old text on null. ToLower writes characters in place and so
 * must unshare first. Hashing stands apart and rests on a byte table computed at compile time.
 */
#include "core/string/FcString.h"

#include <array>
#include <cstring>

s32 FcString::Find(const char* text) const
{
    if (!text) {
        return -1;
    }
    const std::size_t n = std::strlen(text);
    if (n == 0) {
        return 0;
    }
    if (n > GetLength()) {
        return -1;
    }
    const char* found = std::strstr(GetChars(), text);
    return found ? static_cast<s32>(found - GetChars()) : -1;
}

s32 FcString::FindChar(char character) const
{
    // The extra 1 takes in the terminator, so searching "abc" for the zero character gives 3.
    const char* found = static_cast<const char*>(std::memchr(GetChars(), character, GetLength() + 1));
    return found ? static_cast<s32>(found - GetChars()) : -1;
}

FcString FcString::Left(u32 n) const
{
    return Adopt(FcStringRep::CreateLeft(GetRep(), n));
}

FcString FcString::Right(u32 n) const
{
    const u32 length = GetLength();
    if (n >= length) {
        return *this;
    }
    // With length 5 and n 2 the copy starts at index 3.
    return Adopt(FcStringRep::CreateJoined(GetChars() + (length - n), n, nullptr, 0));
}

FcString FcString::Mid(u32 start, u32 n) const
{
    const u32 length = GetLength();
    if (start >= length || n == 0) {
        return FcString();
    }
    // Comparing n with what remains, not start + n with length, avoids wrapping: length 5, start
    // 3, n 9 gives 2.
    const u32 count = n < length - start ? n : length - start;
    return Adopt(FcStringRep::CreateJoined(GetChars() + start, count, nullptr, 0));
}

void FcString::RemoveLeft(u32 n)
{
    const u32 length = GetLength();
    if (n == 0 || length == 0) {
        return;
    }
    // The new copy is built before Replace releases the old characters it reads from.
    Replace(n >= length ? FcStringRep::GetEmpty()
                        : FcStringRep::CreateJoined(GetChars() + n, length - n, nullptr, 0));
}

void FcString::RemoveRight(u32 n)
{
    const u32 length = GetLength();
    if (n == 0 || length == 0) {
        return;
    }
    Replace(n >= length ? FcStringRep::GetEmpty() : FcStringRep::CreateLeft(GetRep(), length - n));
}

void FcString::ToLower()
{
    // Never write characters that another holder sees.
    if (!Unshare() || GetRep()->IsEmptyRep()) {
        return;
    }
    // Read after Unshare, which may have installed a new representation.
    char* c = GetRep()->characters;
    for (u32 i = 0; i < GetLength(); ++i) {
        if (c[i] >= 'A' && c[i] <= 'Z') {
            c[i] = static_cast<char>(c[i] - 'A' + 'a');
        }
    }
}

const FcString& FcString::GetEmpty()
{
    static const FcString empty;
    return empty;
}

namespace {

// A fixed permutation of the byte values: a Fisher-Yates shuffle driven by a
// small xorshift generator, made at compile time.
constexpr std::array<u8, 256> MakeHashTable()
{
    std::array<u8, 256> table{};
    for (u32 i = 0; i < 256; ++i) {
        table[i] = static_cast<u8>(i);
    }
    // Must be nonzero, since xorshift would stay at zero.
    u32 state = 0x9E3779B9u;
    for (u32 i = 255; i > 0; --i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const u32 j = state % (i + 1);
        const u8 t = table[i];
        table[i] = table[j];
        table[j] = t;
    }
    return table;
}

constexpr std::array<u8, 256> kHashTable = MakeHashTable();

} // namespace

u32 HashString(const char* characters)
{
    if (!characters) {
        return 0;
    }
    u8 lanes[4] = {0, 0, 0, 0};
    for (u32 i = 0; characters[i] != 0; ++i) {
        // The cast keeps a negative char from indexing before the table. Equal characters four
        // places apart cancel out.
        lanes[i & 3] ^= kHashTable[static_cast<u8>(characters[i])];
    }
    return (u32(lanes[0]) << 24) | (u32(lanes[1]) << 16) | (u32(lanes[2]) << 8) | u32(lanes[3]);
}

u32 HashString(const FcString& string)
{
    return HashString(string.GetChars());
}

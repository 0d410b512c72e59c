#pragma once

#include "core/CoreTypes.h"

#include <cstddef>
#include <type_traits>

// The pieces a record's field list is made of, shared by FcRecordWriter and
// FcRecordReader. A record lists its fields once, in their stored order, as
// a generic callable that both sides run:
//
//     constexpr auto kLapFields = [](auto& io, auto& lap) {
//         io("lap_count", lap.lap_count);
//         io("interpolation", FcStoredAs<u8>(lap.interpolation));
//     };
//     Write: return FcWriteRecord(archive, "sLapData", lap, kLapFields);
//     Read:  return FcReadRecord(archive, "sLapData", lap, kLapFields);
//
// On the writing side the record is const, on the reading side it is not;
// io is an FcRecordWriter or an FcRecordReader. Besides io(name, member) a
// list may use io.Named (named on the writing side too), io.With (a pair of
// serialisers of its own), io.Computed (a stored value made from the record
// and put back into it) and io.Reference (an object reference). Records
// without a block of their own use FcWriteFields and FcReadFields.

// A member kept in memory as one type and stored as another (an enum or a
// wide integer that travels in 8 or 16 bits, a u8 that travels as a Bool).
// Writing converts the member to Wire; reading starts from the member's
// value, so that an archive that lacks the field leaves it alone.
template <typename Wire, typename Member>
struct FcStoredAsField {
    Member& member;
};

template <typename Wire, typename Member>
FcStoredAsField<Wire, Member> FcStoredAs(Member& member)
{
    return {member};
}

// The numbers the archives store as a whole array in one operation.
template <typename T>
inline constexpr bool FcHasArchiveArray = std::is_same_v<T, u8> || std::is_same_v<T, u16> ||
                                          std::is_same_v<T, s16> || std::is_same_v<T, u32> ||
                                          std::is_same_v<T, s32> || std::is_same_v<T, float>;

// A fixed array of such numbers through the archive's array operation: the
// same call on both sides (a writer takes const items, a reader items to
// fill).
template <typename Archive, typename E, std::size_t N>
void FcArchiveNumberArray(Archive& archive, E (&items)[N])
{
    using Item = std::remove_const_t<E>;
    static_assert(FcHasArchiveArray<Item>, "an array of numbers the archives store in one operation");
    if constexpr (std::is_same_v<Item, u8>) {
        archive.Nat8Array(items, u32(N));
    } else if constexpr (std::is_same_v<Item, u16>) {
        archive.Nat16Array(items, u32(N));
    } else if constexpr (std::is_same_v<Item, s16>) {
        archive.Int16Array(items, u32(N));
    } else if constexpr (std::is_same_v<Item, u32>) {
        archive.Nat32Array(items, u32(N));
    } else if constexpr (std::is_same_v<Item, s32>) {
        archive.Int32Array(items, u32(N));
    } else {
        archive.Float32Array(items, u32(N));
    }
}

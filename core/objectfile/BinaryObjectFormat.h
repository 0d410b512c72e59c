#pragma once

#include "core/CoreTypes.h"

// The fixed numbers of the binary object file (".fab"). Offsets count from
// the position where the object file begins in its stream.
//
//   header (32 bytes): magic, tables size (string table + class table),
//     string-table offset, field-layout size, field-layout offset,
//     object-section size, object-section offset (always 28), object count
//   object section: the object count (the header's last word) and the top
//     object reference with every record nested in it
//   string table, class table, field-layout table
//
// A reference is a u32: 0 null, 1..n a back reference to the n-th record
// met so far, n + 1 a new record, which follows at once:
//   u32 record size (from this word to the end of the record)
//   u32 object count once the record and everything in it is complete
//   u32 class index, u32 name index
//   u8  by-reference flag (only when the save policy is 0 or 1)
//   field values (save policy 1 only)

// The bytes "FAR4" as a little-endian word.
inline constexpr u32 kBinaryObjectMagic = 0x34524146u;
inline constexpr u32 kBinaryObjectHeaderSize = 32;
inline constexpr u32 kBinaryObjectSectionOffset = 28;
// Size, count after, class index and name index of a record.
inline constexpr u32 kBinaryObjectRecordHeaderSize = 16;
// The fewest bytes a record can take with its reference word, which bounds
// the number of records a file of a given size can hold.
inline constexpr u32 kBinaryObjectSmallestRecord = 4 + kBinaryObjectRecordHeaderSize;

// How deep records may nest inside the fields of other records. A chain of
// objects (a ring of track sections, say) is stored as records nested one in
// the next, and each level takes stack while it is written or read; the
// writer refuses what the reader would.
inline constexpr u32 kBinaryObjectMaxNesting = 8000;

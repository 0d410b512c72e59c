#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiOutputArchive;

// A texture as its object file stores it: the platform's header words and
// the texels in the device's own layout, mip levels included, kept as read.
//   Format: bits 8-15 the texel format code, 16-19 the mip level count,
//           20-23 log2 of the width, 24-27 log2 of the height;
//   Size:   when not 0, bits 0-11 hold width - 1 and 12-23 height - 1;
//           when 0 the sides are the powers of two that Format gives.
// The record owns its texels (engine memory); an empty record has none.
struct fsTexture {
    static constexpr u32 kCodeShift = 8;
    static constexpr u32 kMipShift = 16;
    static constexpr u32 kLog2WidthShift = 20;
    static constexpr u32 kLog2HeightShift = 24;

    fsTexture() = default;
    fsTexture(const fsTexture&) = delete;
    fsTexture& operator=(const fsTexture&) = delete;
    ~fsTexture() { Clear(); }

    // The header of a texture of 2^log2Width x 2^log2Height texels.
    static u32 MakeFormat(u32 code, u32 mips, u32 log2Width, u32 log2Height);

    u32 GetCode() const { return (Format >> kCodeShift) & 0xFF; }
    u32 GetMipCount() const { return (Format >> kMipShift) & 0xF; }
    u32 GetWidth() const;
    u32 GetHeight() const;

    // Takes a copy of the texels (and the header); false, with the record
    // left empty, when the memory cannot be had.
    bool SetTexels(const u8* texels, u32 count);
    // All zeros, the texels freed.
    void Clear();

    u32 Common = 0;
    u32 Format = 0;
    u32 Size = 0;
    u32 byte_count = 0;
    u8* data = nullptr;
};

// Block "fsTexture": Common, Format, Size, byte_count, then the byte_count
// texel bytes as one array without a field name.
FiOutputArchive& Write(FiOutputArchive& archive, const fsTexture& texture);
// A record of byte_count 0 reads as all zeros. The block-compressed formats
// (codes 0x0C, 0x0E, 0x0F) keep no more mip levels than leave each level at
// least 4 texels on its shorter side. Texels that cannot be held are passed
// over and leave the record empty; a count beyond the data fails the read.
FiInputArchive& Read(FiInputArchive& archive, fsTexture& texture);

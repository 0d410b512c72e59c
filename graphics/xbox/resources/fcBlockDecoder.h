#pragma once

#include "core/CoreTypes.h"

#include <vector>

// Decodes the block-compressed texel formats into 32-bit ARGB texels, once
// when a texture is first drawn (our graphics layer takes plain texels).
// Each 4 x 4 block: format 0x0C two 5-6-5 end colours and 2-bit steps
// (8 bytes; the second end colour not above the first gives three steps and
// transparent black); 0x0E 4-bit alpha per texel then a colour block
// (16 bytes); 0x0F two alpha ends with 3-bit steps then a colour block.
class fcBlockDecoder {
public:
    static bool IsBlockFormat(u32 code) { return code == 0x0C || code == 0x0E || code == 0x0F; }
    // Bytes of level 0 of a width x height texture of that format.
    static u32 LevelSize(u32 code, u32 width, u32 height);
    // Level 0 as rows of ARGB words from the top; false when the bytes are
    // fewer than the level needs or the code is not a block format.
    static bool Decode(u32 code, u32 width, u32 height, const u8* bytes, u32 byteCount, std::vector<u32>& argb);
};

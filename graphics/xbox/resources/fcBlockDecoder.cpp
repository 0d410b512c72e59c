/*
 * Unpacks a block-compressed texture level into one 32-bit ARGB value per texel. The level is
 * walked in blocks of 4 by 4 texels; the format code chooses how a block's alpha is found, while
 * the colour half goes through one shared routine. Alpha and colour are joined only when the
 * texels are copied out, where those beyond the level's edge are dropped.
 */
#include "graphics/xbox/resources/fcBlockDecoder.h"

#include <cstddef>

namespace {

u32 Expand565(u16 c)
{
    const u32 r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated at the bottom so that the range is filled: red 31 becomes 248 | 7
    // = 255, and 16 becomes 128 | 4 = 132.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

u32 Mix(u32 a, u32 b, u32 wa, u32 wb, u32 total)
{
    u32 out = 0;
    for (u32 shift = 0; shift < 24; shift += 8) {
        const u32 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Half the total is added to round to nearest: 255 and 0 weighted 2 to 1 give 511 / 3 =
        // 170. The weights must sum to total, or a channel could spill into the next.
        out |= ((ca * wa + cb * wb + total / 2) / total) << shift;
    }
    return out;
}

// The colour half of a block: 16 texels without alpha, and whether each is
// the transparent step.
void ColourBlock(const u8* p, bool allowTransparent, u32 rgb[16], bool transparent[16])
{
    const u16 c0 = static_cast<u16>(p[0] | p[1] << 8);
    const u16 c1 = static_cast<u16>(p[2] | p[3] << 8);
    const u32 e0 = Expand565(c0), e1 = Expand565(c1);
    u32 palette[4];
    bool clear[4] = {false, false, false, false};
    palette[0] = e0;
    palette[1] = e1;
    // The order of the two raw endpoints picks the palette. Equal endpoints take the branch with a
    // transparent entry, unless the caller has separate alpha and forbids it.
    if (c0 > c1 || !allowTransparent) {
        palette[2] = Mix(e0, e1, 2, 1, 3);
        palette[3] = Mix(e0, e1, 1, 2, 3);
    } else {
        palette[2] = Mix(e0, e1, 1, 1, 2);
        palette[3] = 0;
        clear[3] = true;
    }
    const u32 bits = static_cast<u32>(p[4]) | static_cast<u32>(p[5]) << 8 | static_cast<u32>(p[6]) << 16 |
                     static_cast<u32>(p[7]) << 24;
    for (u32 k = 0; k < 16; ++k) {
        const u32 i = (bits >> (2 * k)) & 3;
        rgb[k] = palette[i];
        transparent[k] = clear[i];
    }
}

} // namespace

u32 fcBlockDecoder::LevelSize(u32 code, u32 width, u32 height)
{
    // Partial blocks count as whole: 5 by 5 texels take 2 by 2 blocks, 32 or 64 bytes by format. A
    // size beyond 32 bits is held at the maximum, since a truncated one could pass for small.
    const u64 blocks = static_cast<u64>((width + 3) / 4) * ((height + 3) / 4);
    const u64 size = blocks * (code == 0x0C ? 8 : 16);
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(size);
}

bool fcBlockDecoder::Decode(u32 code, u32 width, u32 height, const u8* bytes, u32 byteCount, std::vector<u32>& argb)
{
    // Everything is checked before argb is touched, so a refused call leaves it as it was.
    if (!IsBlockFormat(code) || bytes == nullptr || width == 0 || height == 0 || width > 4096 || height > 4096 ||
        LevelSize(code, width, height) > byteCount) {
        return false;
    }
    argb.assign(static_cast<size_t>(width) * height, 0u);
    const u32 across = (width + 3) / 4;
    const u32 down = (height + 3) / 4;
    const u32 blockSize = code == 0x0C ? 8 : 16;
    for (u32 by = 0; by < down; ++by) {
        for (u32 bx = 0; bx < across; ++bx) {
            const u8* p = bytes + (static_cast<size_t>(by) * across + bx) * blockSize;
            u32 alpha[16];
            u32 rgb[16];
            bool transparent[16];
            if (code == 0x0C) {
                ColourBlock(p, true, rgb, transparent);
                for (u32 k = 0; k < 16; ++k) {
                    alpha[k] = transparent[k] ? 0 : 255;
                }
            } else if (code == 0x0E) {
                for (u32 k = 0; k < 16; ++k) {
                    const u32 nibble = (p[k / 2] >> (4 * (k % 2))) & 0xF;
                    // The even texel sits in the low nibble; 17 spreads 0 to 15 over 0 to 255, so
                    // 7 becomes 119.
                    alpha[k] = nibble * 17;
                }
                ColourBlock(p + 8, false, rgb, transparent);
            } else {
                const u32 a0 = p[0], a1 = p[1];
                u32 steps[8] = {a0, a1};
                if (a0 > a1) {
                    for (u32 i = 1; i < 7; ++i) {
                        // Six steps between the ends, rounded: 200 and 60 give 1263 / 7 = 180
                        // first and 563 / 7 = 80 last.
                        steps[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
                    }
                } else {
                    for (u32 i = 1; i < 5; ++i) {
                        // Only four steps here, leaving two entries for exact 0 and 255: 50 and
                        // 100 give 60, 70, 80 and 90.
                        steps[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
                    }
                    steps[6] = 0;
                    steps[7] = 255;
                }
                // Sixteen 3-bit indices fill 48 bits and straddle byte borders, hence one 64-bit
                // word.
                u64 bits = 0;
                for (u32 i = 0; i < 6; ++i) {
                    bits |= static_cast<u64>(p[2 + i]) << (8 * i);
                }
                for (u32 k = 0; k < 16; ++k) {
                    alpha[k] = steps[(bits >> (3 * k)) & 7];
                }
                ColourBlock(p + 8, false, rgb, transparent);
            }
            for (u32 k = 0; k < 16; ++k) {
                const u32 x = bx * 4 + k % 4, y = by * 4 + k / 4;
                if (x < width && y < height) {
                    argb[static_cast<size_t>(y) * width + x] = alpha[k] << 24 | rgb[k];
                }
            }
        }
    }
    return true;
}

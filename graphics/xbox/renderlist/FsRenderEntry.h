#pragma once

#include "core/CoreTypes.h"

class FiRenderable;
class FiRenderContext;
class fiModelXbox;

// Bits of a renderable's flag word (type_tag) that the render list reads.
enum : u32 {
    kRenderOpaque = 0x1,
    kRenderAdditive = 0x2,
    kRenderBlended = 0x4,
    kRenderModelOfSurfaces = 0x100,
    kRenderSurface = 0x200,
    kRenderCustom = 0x400,
    kRenderParticle = 0x1000,
    kRenderSkinned = 0x10000,
    kRenderReceivesProjectors = 0x40000,
    kRenderWater = 0x80000,
};

// Kinds of entry.
enum : u32 {
    kEntryDynamic = 0,
    kEntryStatic = 1,
    kEntryStaticIdentity = 3,
    kEntryUnculled = 4,
};

// One entry of a render list's dynamic list: what to draw, the model that
// owns it (surfaces only), where, and the depth keys of its culled box.
struct FsRenderEntry {
    FiRenderable* renderable = nullptr;
    fiModelXbox* model = nullptr;
    FiRenderContext* context = nullptr;
    u32 near_key = 0;
    u32 far_key = 0;
    u32 kind = kEntryDynamic;
};

// The signed sort priority in the top byte of a flag word.
inline s32 RenderPriority(u32 flags)
{
    return static_cast<s32>(static_cast<s8>(static_cast<u8>(flags >> 24)));
}

/*
 * Holds a texture's header words and an engine-heap copy of its texels, and moves both to and from
 * archives. The record owns the block in data: Clear frees it, SetTexels replaces it, and Read
 * empties the record first and fills it only once the whole array has arrived. Write and Read have
 * to keep the same order of fields.
 */
#include "graphics/xbox/device/fsTexture.h"

#include "core/archive/FiArchive.h"
#include "core/containers/FcArray.h"
#include "core/memory/FcHeap.h"

#include <cstring>

u32 fsTexture::MakeFormat(u32 code, u32 mips, u32 log2Width, u32 log2Height)
{
    // Each value is masked to its field so that a large one cannot spill into its neighbour. Code
    // 0x0C with 7 levels and logs 6 and 5 (64 x 32) gives 0x05670C00.
    return ((code & 0xFF) << kCodeShift) | ((mips & 0xF) << kMipShift) | ((log2Width & 0xF) << kLog2WidthShift) |
           ((log2Height & 0xF) << kLog2HeightShift);
}

u32 fsTexture::GetWidth() const
{
    // A Size word overrides the powers of two: 0x1DF27F has 0x27F = 639 in its low bits, so the
    // width is 640, and 0x1DF = 479 above them, so the height is 480.
    return Size != 0 ? (Size & 0xFFF) + 1 : 1u << ((Format >> kLog2WidthShift) & 0xF);
}

u32 fsTexture::GetHeight() const
{
    return Size != 0 ? ((Size >> 12) & 0xFFF) + 1 : 1u << ((Format >> kLog2HeightShift) & 0xF);
}

void fsTexture::Clear()
{
    if (data != nullptr) {
        FcHeap::Instance().Free(data);
    }
    Common = 0;
    Format = 0;
    Size = 0;
    byte_count = 0;
    data = nullptr;
}

bool fsTexture::SetTexels(const u8* texels, u32 count)
{
    u8* block = count != 0 ? static_cast<u8*>(FcHeap::Instance().Allocate(count)) : nullptr;
    if (count != 0 && block == nullptr) {
        Clear();
        return false;
    }
    if (count != 0) {
        std::memcpy(block, texels, count);
    }
    // The old block goes only after the copy, so the caller may pass texels that lie inside it.
    if (data != nullptr) {
        FcHeap::Instance().Free(data);
    }
    data = block;
    byte_count = count;
    return true;
}

FiOutputArchive& Write(FiOutputArchive& archive, const fsTexture& texture)
{
    archive.BeginBlock("fsTexture");
    archive.Nat32(texture.Common);
    archive.Nat32(texture.Format);
    archive.Nat32(texture.Size);
    archive.Nat32(texture.byte_count);
    if (texture.byte_count != 0) {
        archive.Nat8Array(texture.data, texture.byte_count);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, fsTexture& texture)
{
    if (!archive.BeginBlock("fsTexture")) {
        return archive;
    }
    // A block that does not open leaves the record untouched; from here on the old texels are
    // gone, and each early return leaves the record empty.
    texture.Clear();
    u32 common = 0;
    u32 format = 0;
    u32 size = 0;
    u32 count = 0;
    archive.FieldName("Common");
    archive.Nat32(&common);
    archive.FieldName("Format");
    archive.Nat32(&format);
    archive.FieldName("Size");
    archive.Nat32(&size);
    archive.FieldName("byte_count");
    archive.Nat32(&count);
    if (count == 0 || !CheckReadCount(archive, count)) {
        archive.EndBlock();
        return archive;
    }
    const u32 code = (format >> fsTexture::kCodeShift) & 0xFF;
    const u32 mips = (format >> fsTexture::kMipShift) & 0xF;
    if ((code == 0x0C || code == 0x0E || code == 0x0F) && mips > 1) {
        const u32 log2w = (format >> fsTexture::kLog2WidthShift) & 0xF;
        const u32 log2h = (format >> fsTexture::kLog2HeightShift) & 0xF;
        const u32 shorter = log2w < log2h ? log2w : log2h;
        if (shorter != 0) {
            // A shorter side of 2^n has n - 1 levels of 4 texels or more: 32 (n = 5) gives 32, 16,
            // 8 and 4, so 4 levels. A side of 2 still keeps its level 0.
            const u32 limit = shorter >= 2 ? shorter - 1 : 1;
            const u32 kept = mips < limit ? mips : limit;
            format = (format & ~(0xFu << fsTexture::kMipShift)) | (kept << fsTexture::kMipShift);
        }
    }
    u8* block = static_cast<u8*>(FcHeap::Instance().Allocate(count));
    if (block == nullptr) {
        // Passed over: the texture stays empty.
        for (u32 i = 0; i < count && !archive.Failed(); ++i) {
            u8 skipped = 0;
            archive.Nat8(&skipped);
        }
        archive.EndBlock();
        return archive;
    }
    archive.Nat8Array(block, count);
    if (archive.Failed()) {
        // The block is not yet attached to the record, so nothing else would free it.
        FcHeap::Instance().Free(block);
        archive.EndBlock();
        return archive;
    }
    texture.Common = common;
    texture.Format = format;
    texture.Size = size;
    texture.byte_count = count;
    texture.data = block;
    archive.EndBlock();
    return archive;
}

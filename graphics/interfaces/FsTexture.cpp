/*
 * Stores and loads a texture slot, whose addressing and filter bits are kept in flags but stored
 * as separate numbers. One field list drives both directions: StoredFlag derives each number from
 * its bit and TakeStoredFlag puts it back.
 */
#include "graphics/interfaces/FsTexture.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "graphics/interfaces/FiTextureImage.h"

FiTextureImage* FsTexture::GetImage() const
{
    // The cast is unchecked, so the slot must hold a texture image or nothing;
    // ReadTextureImageReference ensures this with CastObject.
    return static_cast<FiTextureImage*>(image.Get());
}

namespace {

FiOutputArchive& WriteTextureImageReference(FiOutputArchive& archive, const FcResourcePtr& slot)
{
    archive.Object(FiTextureImage::GetStaticClass(), static_cast<FiTextureImage*>(slot.Get()));
    return archive;
}

// A flag stored as a Nat32 that is whenSet while the flag is set (any other
// value clears it on reading).
template <u32 mask, u32 whenSet>
u32 StoredFlag(const FsTexture& texture)
{
    return (texture.flags & mask) != 0 ? whenSet : 1u - whenSet;
}

template <u32 mask, u32 whenSet>
void TakeStoredFlag(FsTexture& texture, u32 value)
{
    texture.flags = value == whenSet ? (texture.flags | mask) : (texture.flags & ~mask);
}

constexpr auto kTextureFields = [](auto& io, auto& texture) {
    io.With("image", texture.image, WriteTextureImageReference, ReadTextureImageReference);
    io.Computed("u_address", texture, StoredFlag<FsTexture::kClampU, 1>, TakeStoredFlag<FsTexture::kClampU, 1>);
    io.Computed("v_address", texture, StoredFlag<FsTexture::kClampV, 1>, TakeStoredFlag<FsTexture::kClampV, 1>);
    // Stored the other way round from the clamps: kFilterOff set writes 0 and clear writes 1,
    // while kClampU set writes 1.
    io.Computed("filter", texture, StoredFlag<FsTexture::kFilterOff, 0>, TakeStoredFlag<FsTexture::kFilterOff, 0>);
};

} // namespace

FiOutputArchive& Write(FiOutputArchive& archive, const FsTexture& texture)
{
    return FcWriteRecord(archive, "FsTexture", texture, kTextureFields);
}

FiInputArchive& Read(FiInputArchive& archive, FsTexture& texture)
{
    return FcReadRecord(archive, "FsTexture", texture, kTextureFields);
}

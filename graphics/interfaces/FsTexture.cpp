#include "graphics/interfaces/FsTexture.h"

#include "core/archive/FiArchive.h"
#include "graphics/interfaces/FiTextureImage.h"

FiTextureImage* FsTexture::GetImage() const
{
    return static_cast<FiTextureImage*>(image.Get());
}

FiOutputArchive& Write(FiOutputArchive& archive, const FsTexture& texture)
{
    archive.BeginBlock("FsTexture");
    archive.Object(FiTextureImage::GetStaticClass(), texture.GetImage());
    archive.Nat32((texture.flags & FsTexture::kClampU) ? 1u : 0u);
    archive.Nat32((texture.flags & FsTexture::kClampV) ? 1u : 0u);
    archive.Nat32((texture.flags & FsTexture::kFilterOff) ? 0u : 1u);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FsTexture& texture)
{
    if (!archive.BeginBlock("FsTexture")) {
        return archive;
    }
    archive.FieldName("image");
    ReadTextureImageReference(archive, texture.image);
    u32 value = 0;
    archive.FieldName("u_address");
    archive.Nat32(&value);
    texture.flags = value == 1 ? (texture.flags | FsTexture::kClampU) : (texture.flags & ~FsTexture::kClampU);
    value = 0;
    archive.FieldName("v_address");
    archive.Nat32(&value);
    texture.flags = value == 1 ? (texture.flags | FsTexture::kClampV) : (texture.flags & ~FsTexture::kClampV);
    value = 1;
    archive.FieldName("filter");
    archive.Nat32(&value);
    texture.flags = value == 0 ? (texture.flags | FsTexture::kFilterOff) : (texture.flags & ~FsTexture::kFilterOff);
    archive.EndBlock();
    return archive;
}

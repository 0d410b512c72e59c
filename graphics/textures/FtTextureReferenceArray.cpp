/*
 * Makes the resource array a texture array by naming the element class and reading each slot as a
 * texture.
 */
#include "graphics/textures/FtTextureReferenceArray.h"

#include "graphics/interfaces/FiTextureImage.h"

FiClass* FtTextureReferenceArray::GetElementClass() const
{
    return FiTextureImage::GetStaticClass();
}

void FtTextureReferenceArray::ReadElement(FiInputArchive& archive, FcResourcePtr& slot) const
{
    ReadTextureImageReference(archive, slot);
}

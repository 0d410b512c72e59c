/*
 * Registers the texture resource class and finds textures by name or through an archived
 * reference, checking the class with CastObject both times.
 */
#include "graphics/interfaces/FiTextureImage.h"

#include "core/archive/FiInputArchive.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "services/resource/FcResourcePtr.h"

FC_DEFINE_ABSTRACT_RESOURCE_CLASS(FiTextureImage, FiResource, GetGraphicsModule) {}

FiTextureImage* LoadTextureImage(const FcString& name)
{
    return CastObject<FiTextureImage>(LoadResource(FiTextureImage::GetStaticClass(), name.GetChars()));
}

FiInputArchive& ReadTextureImageReference(FiInputArchive& archive, FcResourcePtr& slot)
{
    // Starts as the current texture, so an archive that leaves the pointer alone leaves the slot
    // unchanged.
    FiObject* object = slot.Get();
    archive.Object(FiTextureImage::GetStaticClass(), &object);
    slot = CastObject<FiTextureImage>(object);
    return archive;
}

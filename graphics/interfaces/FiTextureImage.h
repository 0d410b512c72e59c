#pragma once

#include "services/resource/FiResource.h"

class FcResourcePtr;
class FcString;
class FiInputArchive;

// A texture, shared by name: the resource class of every texture loaded by
// name.
class FiTextureImage : public FiResource {
    FC_DECLARE_ABSTRACT_CLASS(FiTextureImage);

public:
    // The size in texels.
    virtual u32 GetWidth() const = 0;
    virtual u32 GetHeight() const = 0;

protected:
    FiTextureImage() = default;
    FiTextureImage(const FiTextureImage& other) = default;
};

// The texture of that name: the one already loaded, else the one read from
// its object file; null when there is none. No reference is taken: a caller
// that keeps the pointer holds one with an FcResourcePtr.
FiTextureImage* LoadTextureImage(const FcString& name);

// Reads one object reference of class FiTextureImage into the slot, the new
// texture's reference taken before the old one's is given up; anything read
// that is no texture image leaves the slot empty.
FiInputArchive& ReadTextureImageReference(FiInputArchive& archive, FcResourcePtr& slot);

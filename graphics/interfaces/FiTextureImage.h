#pragma once

#include "services/resource/FiResource.h"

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

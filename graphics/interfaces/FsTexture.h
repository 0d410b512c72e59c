#pragma once

#include "core/CoreTypes.h"
#include "services/resource/FcResourcePtr.h"

class FiInputArchive;
class FiOutputArchive;
class FiTextureImage;

// A texture slot of a pixel shader: the image (a reference held) and its
// addressing.
struct FsTexture {
    static constexpr u32 kFilterOff = 1u << 0;
    static constexpr u32 kClampU = 1u << 1;
    static constexpr u32 kClampV = 1u << 2;

    FcResourcePtr image;
    u32 flags = 0;

    FiTextureImage* GetImage() const;
};

// Value form: block "FsTexture" with the image as an object reference of
// class FiTextureImage, then u_address, v_address and filter as Nat32 values
// derived from the flags.
FiOutputArchive& Write(FiOutputArchive& archive, const FsTexture& texture);
// Named form; the slot stays as it was without the block.
FiInputArchive& Read(FiInputArchive& archive, FsTexture& texture);

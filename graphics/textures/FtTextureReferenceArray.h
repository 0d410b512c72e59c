#pragma once

#include "services/resource/FcResourceSet.h"

// Field type of an array of texture references (FtTextureReference, many):
// block "FcArray", the count ("item_count"), then each texture as an object
// reference of class FiTextureImage ("item"). A count beyond the data fails
// the read; anything that is no texture reads as an empty slot.
class FtTextureReferenceArray final : public FtResourceArray {
public:
    using FtResourceArray::FtResourceArray;

protected:
    FiClass* GetElementClass() const override;
    void ReadElement(FiInputArchive& archive, FcResourcePtr& slot) const override;
    const char* GetNoMemoryReason() const override { return "out of memory for the textures read"; }
};

#pragma once

#include "core/archive/FiArchive.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "services/resource/FcResourcePtr.h"

// Field type "unknown" of a member that refers to a texture: an object
// reference of class FiTextureImage, held as a counted reference (the new
// texture's reference is taken before the old one's is given up). No text
// form.
class FtTextureReference final : public FcFieldDescriptor {
public:
    using Value = FcResourcePtr;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        ReadTextureImageReference(archive, Member<FcResourcePtr>(object));
    }
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override
    {
        archive.Object(FiTextureImage::GetStaticClass(), Member<FcResourcePtr>(object).Get());
    }
    const char* TypeName() const override { return "unknown"; }
};

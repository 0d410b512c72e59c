#pragma once

#include "core/object/fields/FcFieldDescriptor.h"

// Field type "FtFloat32": a float member.
class FtFloat32 : public FcFieldDescriptor {
public:
    using Value = float;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override;
    void Read(void* object, FiInputArchive& archive) const override;
    void PrintText(const void* object, FcTextSink& sink) const override;
    void Write(const void* object, FiOutputArchive& archive) const override;
    const char* TypeName() const override { return "FtFloat32"; }
};

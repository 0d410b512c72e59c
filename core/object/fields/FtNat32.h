#pragma once

#include "core/object/fields/FcFieldDescriptor.h"

// Field type "FtNat32": a u32 member.
class FtNat32 : public FcFieldDescriptor {
public:
    using Value = u32;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override;
    void Read(void* object, FiInputArchive& archive) const override;
    void PrintText(const void* object, FcTextSink& sink) const override;
    void Write(const void* object, FiOutputArchive& archive) const override;
    const char* TypeName() const override { return "FtNat32"; }
};

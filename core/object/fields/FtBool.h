#pragma once

#include "core/object/fields/FcFieldDescriptor.h"

// Field type "FtBool": a bool member.
class FtBool : public FcFieldDescriptor {
public:
    using Value = bool;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override;
    void Read(void* object, FiInputArchive& archive) const override;
    void PrintText(const void* object, FcTextSink& sink) const override;
    void Write(const void* object, FiOutputArchive& archive) const override;
    const char* TypeName() const override { return "FtBool"; }
};

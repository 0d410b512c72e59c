#pragma once

#include "core/object/fields/FcFieldDescriptor.h"
#include "core/string/FcString.h"

// Field type "FcString": a FcString member.
class FtString : public FcFieldDescriptor {
public:
    using Value = FcString;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override;
    void Read(void* object, FiInputArchive& archive) const override;
    void PrintText(const void* object, FcTextSink& sink) const override;
    void Write(const void* object, FiOutputArchive& archive) const override;
    const char* TypeName() const override { return "FcString"; }
};

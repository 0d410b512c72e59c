#pragma once

#include "core/archive/FiArchive.h"
#include "core/object/fields/FcFieldDescriptor.h"

// The record's own serialisers and text form, found by argument-dependent
// lookup where the field type is instantiated (inside a field type the names
// Read and Write would find the field type's own operations).
template <typename T>
void FcReadValue(FiInputArchive& archive, T& value)
{
    Read(archive, value);
}

template <typename T>
void FcWriteValue(FiOutputArchive& archive, const T& value)
{
    Write(archive, value);
}

template <typename T>
void FcParseValue(FcTextSource& source, T& value)
{
    ParseText(source, value);
}

template <typename T>
void FcPrintValue(FcTextSink& sink, const T& value)
{
    PrintText(sink, value);
}

// Field type "unknown" of a record or array member (FcBoundingBox,
// FcTransform, an FcArray of any element type ...): reads and writes the
// member through the type's own Read and Write; no text form.
template <typename T>
class FtRecord : public FcFieldDescriptor {
public:
    using Value = T;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        FcReadValue(archive, Member<T>(object));
    }
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override { FcWriteValue(archive, Member<T>(object)); }
    const char* TypeName() const override { return "unknown"; }
};

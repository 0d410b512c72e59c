#pragma once

#include "core/object/fields/FtRecord.h"

// What the field types of the small value records share (FcVector, FcColour,
// FcCurve, FcUnitCurve, FcChannel): the record's own Read and Write, and its
// text form through ParseText / PrintText. Each field type names itself.
template <typename T>
class TcTextRecordField : public FcFieldDescriptor {
public:
    using Value = T;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override { FcParseValue(source, Member<T>(object)); }
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        FcReadValue(archive, Member<T>(object));
    }
    void PrintText(const void* object, FcTextSink& sink) const override { FcPrintValue(sink, Member<T>(object)); }
    void Write(const void* object, FiOutputArchive& archive) const override { FcWriteValue(archive, Member<T>(object)); }
};

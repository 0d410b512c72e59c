#pragma once

#include "core/archive/FiArchive.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "services/resource/FcResourcePtr.h"

// A counted reference to a shared resource of class T (a program): an object
// reference of T's class, held in an FcResourcePtr. A reference that is not
// a T is kept as none.
template <typename T>
class FtResourceReference final : public FcFieldDescriptor {
public:
    using Value = FcResourcePtr;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void*, FcTextSource&) const override {}
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        FcResourcePtr& slot = Member<FcResourcePtr>(object);
        FiObject* reference = slot.Get();
        archive.Object(T::GetStaticClass(), &reference);
        slot = CastObject<T>(reference);
    }
    void PrintText(const void*, FcTextSink&) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override
    {
        archive.Object(T::GetStaticClass(), Member<FcResourcePtr>(object).Get());
    }
    const char* TypeName() const override { return "unknown"; }
};

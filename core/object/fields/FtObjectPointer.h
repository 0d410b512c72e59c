#pragma once

#include "core/archive/FiArchive.h"
#include "core/object/FiObject.h"
#include "core/object/fields/FcFieldDescriptor.h"

// Field type "unknown" of a pointer to a registered class T: the reference
// goes through FiArchive::Object with T's class object; no text form. A
// reference read that is not a T is stored as null.
template <typename T>
class FtObjectPointer : public FcFieldDescriptor {
public:
    using Value = T*;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        T*& member = Member<T*>(object);
        FiObject* reference = member;
        archive.Object(T::GetStaticClass(), &reference);
        member = CastObject<T>(reference);
    }
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override
    {
        archive.Object(T::GetStaticClass(), Member<T*>(object));
    }
    const char* TypeName() const override { return "unknown"; }
};

#pragma once

#include "core/archive/FiArchive.h"
#include "core/object/FiObject.h"
#include "core/object/fields/FcFieldDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>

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
    // Only for this type itself: a type derived from it may read in its
    // own way.
    FsFieldReadForm GetReadForm() const override
    {
        FsFieldReadForm form;
        if (typeid(*this) == typeid(FtObjectPointer)) {
            form.kind = FsFieldReadForm::kObject;
            form.expected = T::GetStaticClass();
            // Pointer arithmetic on a made-up address; nothing is read.
            T* probe = reinterpret_cast<T*>(std::uintptr_t(0x10000));
            form.object_part =
                static_cast<u32>(reinterpret_cast<std::uintptr_t>(static_cast<FiObject*>(probe)) - 0x10000);
        }
        return form;
    }
};

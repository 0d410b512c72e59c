#pragma once

#include "core/archive/FiArchive.h"
#include "core/containers/FcArray.h"
#include "core/object/FiObject.h"
#include "core/object/fields/FcFieldDescriptor.h"

#include <cstdint>
#include <typeinfo>

// An FcPOD32Array of references to registered objects of class T (a list of
// screens, say): block "FcPOD32Array", the count, then each reference through
// FiArchive::Object with T's class object.
template <typename T>
FiOutputArchive& Write(FiOutputArchive& archive, const FcPOD32Array<T*>& array)
{
    archive.BeginBlock("FcPOD32Array");
    archive.Nat32(array.count);
    for (u32 i = 0; i < array.count; ++i) {
        archive.Object(T::GetStaticClass(), array.items[i]);
    }
    archive.EndBlock();
    return archive;
}

// Reads "item_count" and then each "item"; a count beyond the data fails the
// archive before anything is sized for it. Slots that become elements start
// as null, and a reference that is not a T reads as null.
template <typename T>
FiInputArchive& Read(FiInputArchive& archive, FcPOD32Array<T*>& array)
{
    if (!archive.BeginBlock("FcPOD32Array")) {
        return archive;
    }
    u32 n = 0;
    archive.FieldName("item_count");
    archive.Nat32(&n);
    if (CheckReadCount(archive, n)) {
        if (n > array.capacity && !array.SetCapacity(n)) {
            archive.Fail("out of memory for the references read");
        } else {
            for (u32 i = array.count; i < n; ++i) {
                array.items[i] = nullptr;
            }
            array.count = n;
            for (u32 i = 0; i < n && !archive.Failed(); ++i) {
                archive.FieldName("item");
                FiObject* reference = array.items[i];
                archive.Object(T::GetStaticClass(), &reference);
                array.items[i] = CastObject<T>(reference);
            }
        }
    }
    archive.EndBlock();
    return archive;
}

// Field type "unknown" of such an array; no text form.
template <typename T>
class FtObjectArray : public FcFieldDescriptor {
public:
    using Value = FcPOD32Array<T*>;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        ::Read(archive, Member<Value>(object));
    }
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override { ::Write(archive, Member<Value>(object)); }
    const char* TypeName() const override { return "unknown"; }
    // Only for this type itself: a type derived from it may read in its
    // own way.
    FsFieldReadForm GetReadForm() const override
    {
        FsFieldReadForm form;
        if (typeid(*this) == typeid(FtObjectArray)) {
            form.kind = FsFieldReadForm::kObjectArray;
            form.expected = T::GetStaticClass();
            // Pointer arithmetic on a made-up address; nothing is read.
            T* probe = reinterpret_cast<T*>(std::uintptr_t(0x10000));
            form.object_part =
                static_cast<u32>(reinterpret_cast<std::uintptr_t>(static_cast<FiObject*>(probe)) - 0x10000);
            form.place = &PlaceReferences;
        }
        return form;
    }

private:
    // What Read does before the references: room for n, the slots that
    // become elements null.
    static bool PlaceReferences(void* target, u32 n, void** at)
    {
        Value& array = *static_cast<Value*>(target);
        if (n > array.capacity && !array.SetCapacity(n)) {
            return false;
        }
        for (u32 i = array.count; i < n; ++i) {
            array.items[i] = nullptr;
        }
        array.count = n;
        *at = array.items;
        return true;
    }
};

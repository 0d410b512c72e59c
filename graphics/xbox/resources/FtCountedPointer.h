#pragma once

#include "core/object/fields/FtObjectPointer.h"

// Shaders and their parts are held by count: a surface holds its first
// shader, a shader its next pass and its vertex and pixel shaders. Objects
// made by code start uncounted, owned by the one pointer they are given to.
// Releasing the last (or an uncounted) holding destroys the object, so a
// shader reached twice, from two surfaces or two chains, goes once.
template <typename T>
void AddCountedReference(T* object)
{
    if (object != nullptr) {
        ++object->reference_count;
    }
}

template <typename T>
void ReleaseCounted(T* object)
{
    if (object == nullptr) {
        return;
    }
    if (object->reference_count <= 1) {
        object->reference_count = 0;
        object->Destroy();
    } else {
        --object->reference_count;
    }
}

// An object reference read from a file takes a count on what it names. The
// archive that empties fields before a failed load's objects are destroyed
// (all of them, by the load) takes none.
template <typename T>
class FtCountedPointer final : public FtObjectPointer<T> {
public:
    using FtObjectPointer<T>::FtObjectPointer;

    void Read(void* object, FiInputArchive& archive) const override
    {
        T*& member = this->template Member<T*>(object);
        T* before = member;
        FtObjectPointer<T>::Read(object, archive);
        if (archive.ClearsFields()) {
            return;
        }
        if (before != nullptr && before != member && before->reference_count > 0) {
            // Read again (a field given twice): the count of the first goes.
            --before->reference_count;
        }
        if (member != nullptr && member != before) {
            AddCountedReference(member);
        }
    }
};

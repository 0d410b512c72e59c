#pragma once

#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"

// Arrays of a saved profile: written as FcArray and FcPOD32Array write
// theirs, but a count read above the table they stand for (Limit) fails the
// read before anything is sized for it, whatever the stream still holds.
template <typename T, u32 Limit>
class TcBoundedArray : public FcArray<T> {
public:
    // n default elements.
    bool Resize(u32 n)
    {
        this->count = 0;
        if (!this->SetCapacity(n)) {
            return false;
        }
        for (u32 i = 0; i < n; ++i) {
            this->Add(T());
        }
        return this->count == n;
    }

    friend FiOutputArchive& Write(FiOutputArchive& archive, const TcBoundedArray& array) { return array.Write(archive); }

    friend FiInputArchive& Read(FiInputArchive& archive, TcBoundedArray& array)
    {
        if (!archive.BeginBlock("FcArray")) {
            return archive;
        }
        u32 n = 0;
        archive.FieldName("item_count");
        archive.Nat32(&n);
        if (n > Limit) {
            archive.Fail("array count above its table");
        } else if (CheckReadCount(archive, n) && array.Resize(n)) {
            for (u32 i = 0; i < n && !archive.Failed(); ++i) {
                archive.FieldName("item");
                ReadContainerValue(archive, array.items[i]);
            }
        }
        archive.EndBlock();
        return archive;
    }
};

template <typename T, u32 Limit>
class TcBoundedPOD32Array : public FcPOD32Array<T> {
public:
    bool Resize(u32 n)
    {
        this->count = 0;
        if (!this->SetCapacity(n)) {
            return false;
        }
        for (u32 i = 0; i < n; ++i) {
            this->Add(T());
        }
        return this->count == n;
    }

    friend FiOutputArchive& Write(FiOutputArchive& archive, const TcBoundedPOD32Array& array)
    {
        return array.Write(archive);
    }

    friend FiInputArchive& Read(FiInputArchive& archive, TcBoundedPOD32Array& array)
    {
        if (!archive.BeginBlock("FcPOD32Array")) {
            return archive;
        }
        u32 n = 0;
        archive.FieldName("item_count");
        archive.Nat32(&n);
        if (n > Limit) {
            archive.Fail("array count above its table");
        } else if (CheckReadCount(archive, n) && array.Resize(n)) {
            array.ReadItems(archive);
        }
        archive.EndBlock();
        return archive;
    }
};

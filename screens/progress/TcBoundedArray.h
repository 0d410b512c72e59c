#pragma once

#include <type_traits>

#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"

// Arrays of a saved profile: written as FcArray and FcPOD32Array write
// theirs, but a count read above the table they stand for (Limit) fails the
// read before anything is sized for it, whatever the stream still holds.
// Array is FcArray or FcPOD32Array; the aliases below name the two.
template <template <typename> class Array, typename T, u32 Limit>
class TcBoundedArrayOf : public Array<T> {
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

    friend FiOutputArchive& Write(FiOutputArchive& archive, const TcBoundedArrayOf& array)
    {
        return array.Write(archive);
    }

    friend FiInputArchive& Read(FiInputArchive& archive, TcBoundedArrayOf& array)
    {
        constexpr bool kPod32 = std::is_same_v<Array<T>, FcPOD32Array<T>>;
        if (!archive.BeginBlock(kPod32 ? "FcPOD32Array" : "FcArray")) {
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

template <typename T, u32 Limit>
using TcBoundedArray = TcBoundedArrayOf<FcArray, T, Limit>;

template <typename T, u32 Limit>
using TcBoundedPOD32Array = TcBoundedArrayOf<FcPOD32Array, T, Limit>;

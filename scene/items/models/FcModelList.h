#pragma once

#include "core/containers/FcArray.h"

class FiModel;

// A list of shared models, each element holding one reference of its own
// (null elements hold none). Its archive form is block "FcArray" with the
// count and one object reference of class FiModel per element
// (TcArrayField.h).
class FcModelList {
public:
    FcModelList() = default;
    // A copy takes its own reference on every model; its storage holds
    // exactly the source's count.
    FcModelList(const FcModelList& other) { Assign(other); }
    FcModelList& operator=(const FcModelList& other)
    {
        Assign(other);
        return *this;
    }
    // Releases every model.
    ~FcModelList() { Clear(); }

    // False (and the list as it was) when memory runs out.
    bool Assign(const FcModelList& other);
    // Releases every model and frees the storage.
    void Clear();
    // Appends a model (or null) and holds it; false when memory runs out.
    bool Add(FiModel* model);
    // Replaces element index (below the count), the new model held before
    // the old one is released.
    void Set(u32 index, FiModel* model);

    u32 Count() const { return m_models.count; }
    u32 Capacity() const { return m_models.capacity; }
    FiModel* operator[](u32 index) const { return m_models.items[index]; }
    FiModel* const* begin() const { return m_models.begin(); }
    FiModel* const* end() const { return m_models.end(); }

    FiOutputArchive& Write(FiOutputArchive& archive) const;
    // A missing block leaves the list as it was. A count beyond the capacity
    // grows the storage to that count; the slots that become elements start
    // empty, elements beyond a smaller count are released, and each element
    // read replaces the model in its place. While a load is being undone
    // (ClearsFields) every model is abandoned and the list emptied.
    FiInputArchive& Read(FiInputArchive& archive);

private:
    // The reader and writer of the block's elements (TcArrayField.h).
    struct sElements;

    FcArray<FiModel*> m_models;
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcModelList& list);
FiInputArchive& Read(FiInputArchive& archive, FcModelList& list);

/*
 * Keeps a list of shared models in which each non-null element owns one reference, and reads and
 * writes it as an array block. Changes take new references before dropping old ones, and releases
 * happen once the list no longer names the model. Undoing a load abandons references instead of
 * releasing them.
 */
#include "scene/items/models/FcModelList.h"

#include "core/archive/FiArchive.h"
#include "core/object/fields/TcArrayField.h"
#include "graphics/interfaces/FiModel.h"
#include "scene/items/models/FcModelPtr.h"

#include <utility>

bool FcModelList::Assign(const FcModelList& other)
{
    if (this == &other) {
        return true;
    }
    // Built aside so that running out of memory leaves this list untouched.
    FcArray<FiModel*> copy;
    if (other.Count() != 0 && !copy.SetCapacity(other.Count())) {
        return false;
    }
    for (FiModel* model : other) {
        FcModelPtr::Hold(model);
        copy.Add(model);
    }
    // The new references are already held, so a model in both lists keeps its count above zero
    // here.
    Clear();
    m_models = std::move(copy);
    return true;
}

void FcModelList::Clear()
{
    // Emptied before the releases: a model that goes with its last
    // reference cannot reach a list that still names it.
    FcArray<FiModel*> old = std::move(m_models);
    for (FiModel* model : old) {
        FcModelPtr::Release(model);
    }
}

bool FcModelList::Add(FiModel* model)
{
    if (m_models.Add(model) == nullptr) {
        return false;
    }
    // Held only once the element is stored, so a failed Add leaves the model's count unchanged.
    FcModelPtr::Hold(model);
    return true;
}

void FcModelList::Set(u32 index, FiModel* model)
{
    // Setting the same model again takes its count from 1 to 2 and back to 1; releasing first
    // would end it at 0.
    FcModelPtr::Hold(model);
    FiModel* old = m_models.items[index];
    m_models.items[index] = model;
    FcModelPtr::Release(old);
}

struct FcModelList::sElements {
    using Value = FcModelList;

    u32 Count(const FcModelList& list) const { return list.m_models.count; }
    void WriteItem(FiOutputArchive& archive, const FcModelList& list, u32 index) const
    {
        archive.Object(FiModel::GetStaticClass(), list.m_models.items[index]);
    }
    // Sizes the list before its elements are read. Going from 2 to 5 nulls slots 2, 3 and 4; going
    // from 5 to 2 releases elements 4, 3 and 2.
    bool Place(FiInputArchive& archive, FcModelList& list, u32 n) const
    {
        FcArray<FiModel*>& models = list.m_models;
        if (n > models.capacity && !models.SetCapacity(n)) {
            archive.Fail("out of memory for the models read");
            return false;
        }
        // Slots that become elements hold nothing yet; elements beyond the
        // new count let go of their models.
        for (u32 i = models.count; i < n; ++i) {
            // ReadItem later releases whatever the slot holds, so a leftover pointer here would be
            // released by mistake.
            models.items[i] = nullptr;
        }
        while (models.count > n) {
            // The count drops before the release, so the list no longer includes the model when it
            // goes.
            FiModel* dropped = models.items[--models.count];
            FcModelPtr::Release(dropped);
        }
        models.count = n;
        return true;
    }
    void ReadItem(FiInputArchive& archive, FcModelList& list, u32 index) const
    {
        FiObject* reference = list.m_models.items[index];
        archive.Object(FiModel::GetStaticClass(), &reference);
        list.Set(index, CastObject<FiModel>(reference));
    }
};

FiOutputArchive& FcModelList::Write(FiOutputArchive& archive) const
{
    WriteArrayBlock(archive, *this, sElements{});
    return archive;
}

FiInputArchive& FcModelList::Read(FiInputArchive& archive)
{
    if (archive.ClearsFields()) {
        // Emptied first, as in Clear, but each model is abandoned because the load scope may own
        // it.
        FcArray<FiModel*> old = std::move(m_models);
        for (FiModel* model : old) {
            FcModelPtr::Abandon(model);
        }
        return archive;
    }
    ReadArrayBlock(archive, *this, sElements{});
    return archive;
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcModelList& list)
{
    return list.Write(archive);
}

FiInputArchive& Read(FiInputArchive& archive, FcModelList& list)
{
    return list.Read(archive);
}

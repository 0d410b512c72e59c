#include "scene/items/models/FcModelList.h"

#include "core/archive/FiArchive.h"
#include "graphics/interfaces/FiModel.h"
#include "scene/items/models/FcModelPtr.h"

#include <utility>

bool FcModelList::Assign(const FcModelList& other)
{
    if (this == &other) {
        return true;
    }
    FcArray<FiModel*> copy;
    if (other.Count() != 0 && !copy.SetCapacity(other.Count())) {
        return false;
    }
    for (FiModel* model : other) {
        FcModelPtr::Hold(model);
        copy.Add(model);
    }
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
    FcModelPtr::Hold(model);
    return true;
}

void FcModelList::Set(u32 index, FiModel* model)
{
    FcModelPtr::Hold(model);
    FiModel* old = m_models.items[index];
    m_models.items[index] = model;
    FcModelPtr::Release(old);
}

FiOutputArchive& FcModelList::Write(FiOutputArchive& archive) const
{
    archive.BeginBlock("FcArray");
    archive.Nat32(m_models.count);
    for (FiModel* model : m_models) {
        archive.Object(FiModel::GetStaticClass(), model);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& FcModelList::Read(FiInputArchive& archive)
{
    if (archive.ClearsFields()) {
        FcArray<FiModel*> old = std::move(m_models);
        for (FiModel* model : old) {
            FcModelPtr::Abandon(model);
        }
        return archive;
    }
    if (!archive.BeginBlock("FcArray")) {
        return archive;
    }
    u32 n = 0;
    archive.FieldName("item_count");
    archive.Nat32(&n);
    if (CheckReadCount(archive, n)) {
        if (n > m_models.capacity && !m_models.SetCapacity(n)) {
            archive.Fail("out of memory for the models read");
        } else {
            // Slots that become elements hold nothing yet; elements beyond
            // the new count let go of their models.
            for (u32 i = m_models.count; i < n; ++i) {
                m_models.items[i] = nullptr;
            }
            while (m_models.count > n) {
                FiModel* dropped = m_models.items[--m_models.count];
                FcModelPtr::Release(dropped);
            }
            m_models.count = n;
            for (u32 i = 0; i < n && !archive.Failed(); ++i) {
                archive.FieldName("item");
                FiObject* reference = m_models.items[i];
                archive.Object(FiModel::GetStaticClass(), &reference);
                Set(i, CastObject<FiModel>(reference));
            }
        }
    }
    archive.EndBlock();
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

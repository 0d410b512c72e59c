/*
 * Manages the reference that a model pointer holds, with null accepted throughout, and reads and
 * writes that pointer as an object reference. The static functions also serve the model list.
 */
#include "scene/items/models/FcModelPtr.h"

#include "core/archive/FiArchive.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "graphics/interfaces/FiModel.h"

void FcModelPtr::Hold(FiModel* model)
{
    if (model != nullptr) {
        model->AddReference();
    }
}

void FcModelPtr::Release(FiModel* model)
{
    if (model != nullptr) {
        model->ReleaseReference();
    }
}

void FcModelPtr::Abandon(FiModel* model)
{
    // A model that the load made goes with the load; releasing it here could
    // end it before the scope does.
    if (model != nullptr && !FcObjectLoadScope::IsAdopted(model)) {
        // Reached only by models the load did not make, whose reference is still this holder's to
        // give back.
        model->ReleaseReference();
    }
}

void FcModelPtr::Set(FiModel* model)
{
    // Holding first keeps a model alive when it is set over itself.
    Hold(model);
    FiModel* old = m_model;
    m_model = model;
    Release(old);
}

void FcModelPtr::Abandon()
{
    FiModel* old = m_model;
    // Cleared before the reference is dropped, so this pointer never names a model that has gone.
    m_model = nullptr;
    Abandon(old);
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcModelPtr& model)
{
    archive.Object(FiModel::GetStaticClass(), model.Get());
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcModelPtr& model)
{
    if (archive.ClearsFields()) {
        model.Abandon();
        return archive;
    }
    FiObject* reference = model.Get();
    archive.Object(FiModel::GetStaticClass(), &reference);
    model = CastObject<FiModel>(reference);
    return archive;
}

/*
 * Draws one of two model lists, chosen at submit by a shared controller's level or by the item's
 * own size test. Update only refreshes the glow, so the choice of list depends on nothing computed
 * there.
 */
#include "scene/items/models/FcLODModelItem.h"

#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/interfaces/FiRenderList.h"
#include "scene/SceneModules.h"
#include "scene/items/models/FcLODControlItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneCopyMap.h"

FC_DEFINE_CLASS(FcLODModelItem, FiModelItem, GetSceneGraphModule)
{
    FC_FIELD(glow);
    FC_FIELD(glow_channel);
    FC_FIELD(models_l0);
    FC_FIELD(models_l1);
    FC_FIELD(radius);
    FC_FIELD(p_controller);
}

FcLODModelItem::FcLODModelItem() : glow_channel{0.0f, CrcOfName("glow_channel")}
{
}

FcLODModelItem::FcLODModelItem(const FcLODModelItem& other)
    : FiModelItem(other), glow(other.glow), glow_channel(other.glow_channel), models_l0(other.models_l0),
      models_l1(other.models_l1), radius(other.radius)
{
    // A list that could not be copied stays empty, so a differing count reveals the failure.
    m_copiedWhole = models_l0.Count() == other.models_l0.Count() && models_l1.Count() == other.models_l1.Count();
}

void FcLODModelItem::Update(FsSceneUpdateContext* context, float time_step)
{
    UpdateGlow(glow_channel, glow, *context);
}

u32 FcLODModelItem::SelectLevel(const FsCameraFrame& camera) const
{
    // Reads the stored level without recomputing it, so the camera argument and this item's radius
    // play no part while a controller is set.
    if (p_controller != nullptr) {
        return p_controller->level;
    }
    return FcLODControlItem::SelectLevel(*GetTransform(), GetRadius(), camera);
}

void FcLODModelItem::Submit(FiRenderList* list)
{
    if (list == nullptr) {
        return;
    }
    const u32 level = SelectLevel(list->GetCamera());
    // Only levels 0 and 1 have a list; any other value draws nothing.
    const FcModelList* chosen = level == 0 ? &models_l0 : level == 1 ? &models_l1 : nullptr;
    if (chosen == nullptr) {
        return;
    }
    for (FiModel* model : *chosen) {
        if (model != nullptr) {
            list->SubmitModel(model, this);
        }
    }
}

void FcLODModelItem::RelinkCopy(const FiSceneItem& source, const FcSceneCopyMap& copies)
{
    const FcLODModelItem* original = CastObject<FcLODModelItem>(&source);
    // Looks up the copy of the source's controller. If that controller was outside the copied
    // subtree, the result is null and this copy runs its own level test.
    p_controller = original != nullptr ? CastObject<FcLODControlItem>(copies.Find(original->p_controller)) : nullptr;
}

bool FcLODModelItem::AddModelsTo(FcArray<const FiModel*>& out) const
{
    if (!FiModelItem::AddModelsTo(out)) {
        return false;
    }
    // Collects both lists, not just the one being drawn. On failure, out keeps the models added so
    // far.
    for (const FcModelList* list : {&models_l0, &models_l1}) {
        for (FiModel* model : *list) {
            if (model != nullptr && out.Add(model) == nullptr) {
                return false;
            }
        }
    }
    return true;
}

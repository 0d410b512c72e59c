/*
 * Reflects the held model and appends it to a caller's list; holding none counts as success.
 */
#include "scene/items/models/FiModelItem.h"

#include "scene/SceneModules.h"

FC_DEFINE_ABSTRACT_CLASS(FiModelItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(p_model);
}

bool FiModelItem::AddModelsTo(FcArray<const FiModel*>& out) const
{
    return !p_model || out.Add(p_model.Get()) != nullptr;
}

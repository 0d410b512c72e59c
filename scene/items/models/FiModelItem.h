#pragma once

#include "core/containers/FcArray.h"
#include "scene/items/FiSceneItem.h"
#include "scene/items/models/FcModelPtr.h"

class FiModel;

// The base of the items that draw shared models at their node: it holds one
// model (p_model, a counted reference, none when null), which a skeleton
// node at the same node poses before it is drawn.
class FiModelItem : public FiSceneItem {
    FC_DECLARE_ABSTRACT_CLASS(FiModelItem);

public:
    FiModel* GetModel() const { return p_model.Get(); }

    // Appends every model the item holds, null ones left out (the scene-file
    // check counts the models a load made through it); false when memory ran
    // out.
    virtual bool AddModelsTo(FcArray<const FiModel*>& out) const;

    FcModelPtr p_model;

protected:
    FiModelItem() = default;
    FiModelItem(const FiModelItem& other) = default;
};

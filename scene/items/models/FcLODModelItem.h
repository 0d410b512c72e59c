#pragma once

#include "core/object/fields/FcChannel.h"
#include "scene/items/models/FcModelList.h"
#include "scene/items/models/FiModelItem.h"

class FcLODControlItem;
struct FsCameraFrame;

// Draws one of two model lists at its node: models_l0 (high detail) while
// its place looks big enough from the list's camera, else models_l1. With a
// controller it takes the controller's level of the moment instead, so that
// many items share one decision (an item submitted before its controller
// uses the controller's previous decision). Its glow follows a named channel
// as a model item's does.
class FcLODModelItem final : public FiModelItem {
    FC_DECLARE_CLASS(FcLODModelItem);

public:
    // Empty lists, the channel "glow_channel" at 0, glow 0, radius 0, no
    // controller.
    FcLODModelItem();
    // Glow, channel, radius and both lists (a reference of its own on every
    // model). The controller is left out here: copied with a subtree, the
    // copy follows the controller's copy (RelinkCopy), else none.
    FcLODModelItem(const FcLODModelItem& other);

    // glow := the glow channel's value.
    void Update(FsSceneUpdateContext* context, float time_step) override;
    // Every model of the chosen list, in list order, null ones left out.
    void Submit(FiRenderList* list) override;
    float GetRadius() const override { return radius; }
    float GetGlow() const override { return glow; }

    // The controller's level when there is one, else the level test of this
    // item's place, its radius and the camera.
    u32 SelectLevel(const FsCameraFrame& camera) const;

    void RelinkCopy(const FiSceneItem& source, const FcSceneCopyMap& copies) override;
    bool AddModelsTo(FcArray<const FiModel*>& out) const override;

    // False when a copy could not copy its lists (FcCloneObject then
    // destroys it).
    bool CopiedWhole() const { return m_copiedWhole; }

    float glow = 0.0f;
    FcChannel glow_channel;
    FcModelList models_l0;
    FcModelList models_l1;
    float radius = 0.0f;
    // Not owned.
    FcLODControlItem* p_controller = nullptr;

private:
    bool m_copiedWhole = true;
};

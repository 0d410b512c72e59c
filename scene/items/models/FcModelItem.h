#pragma once

#include "core/object/fields/FcChannel.h"
#include "scene/items/models/FiModelItem.h"

// Draws its model every frame at its node. Its glow follows a named channel
// (read at every update); its opacity is the owner's to set (an effect
// fades its model through it).
class FcModelItem : public FiModelItem {
    FC_DECLARE_CLASS(FcModelItem);

public:
    // No model, the channel "glow_channel" at 0, glow 0, fully opaque.
    FcModelItem();
    // The same model (one more reference), fully opaque, glow 0 and an
    // unnamed glow channel: the copy glows only once its owner names one.
    FcModelItem(const FcModelItem& other);

    // glow := the glow channel's value.
    void Update(FsSceneUpdateContext* context, float time_step) override;
    // The model with this item as its render context; nothing without a
    // model or a list.
    void Submit(FiRenderList* list) override;
    // The model's radius; 0 without a model.
    float GetRadius() const override;

    float GetGlow() const override { return glow; }
    float GetOpacity() const override { return opacity; }

    float glow = 0.0f;
    FcChannel glow_channel;
    // Not reflected.
    float opacity = 1.0f;
};

// The shared update of the model items: the channel resolved, glow set to
// its value.
void UpdateGlow(FcChannel& channel, float& glow, const FsSceneUpdateContext& context);

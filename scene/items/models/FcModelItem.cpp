/*
 * Draws a single shared model at its node, with a glow taken from a channel at each update.
 */
#include "scene/items/models/FcModelItem.h"

#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/interfaces/FiRenderList.h"
#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcModelItem, FiModelItem, GetSceneGraphModule)
{
    FC_FIELD(glow);
    FC_FIELD(glow_channel);
}

FcModelItem::FcModelItem() : glow_channel{0.0f, CrcOfName("glow_channel")}
{
}

// Only the base is copied. The members left out of the initialiser list fall back to their
// in-class defaults, which is what resets them.
FcModelItem::FcModelItem(const FcModelItem& other) : FiModelItem(other)
{
}

void UpdateGlow(FcChannel& channel, float& glow, const FsSceneUpdateContext& context)
{
    // Must run first: it brings the channel's value up to date from the context before glow takes
    // it.
    channel.Resolve(context);
    glow = channel.value;
}

void FcModelItem::Update(FsSceneUpdateContext* context, float time_step)
{
    UpdateGlow(glow_channel, glow, *context);
}

void FcModelItem::Submit(FiRenderList* list)
{
    if (p_model && list != nullptr) {
        list->SubmitModel(p_model.Get(), this);
    }
}

float FcModelItem::GetRadius() const
{
    return p_model ? p_model->GetRadius() : 0.0f;
}

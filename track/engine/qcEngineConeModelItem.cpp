/*
 * Draws an engine's flame with three models borrowed from one shared scene list. LoadSharedScenes
 * has to fill that list before an item's PostLoad runs, since PostLoad looks the models up there
 * and keeps the pointers. Update reads the channels, steps the flare, and turns thrust, flare and
 * heat into two stretched placements and an opacity. Submit pairs each model with its placement,
 * so it shows whatever the latest Update left.
 */
#include "track/engine/qcEngineConeModelItem.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/random/FcRandom.h"
#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/interfaces/FiRenderList.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/resource/FiResource.h"
#include "track/engine/qcEngineConeItem.h"
#include "track/engine/qcScenes.h"

#include <cmath>

namespace {

qcScenes* s_sharedScenes = nullptr;

struct sJitterCrcs {
    u32 crc[4];
    sJitterCrcs() : crc{CrcOfName("jitter1"), CrcOfName("jitter2"), CrcOfName("jitter3"), CrcOfName("jitter4")} {}
};
// Built on the first call, so the hashes are ready whatever the order of static initialisation;
// s_jitterAtStart makes that call at start-up.
const sJitterCrcs& Jitter()
{
    static const sJitterCrcs s_crcs;
    return s_crcs;
}
[[maybe_unused]] const sJitterCrcs& s_jitterAtStart = Jitter();
[[maybe_unused]] FiClass* const s_scenesClass = qcScenes::GetStaticClass();

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The weights are written into the model itself. Items that found the same shared model overwrite
// each other's weights, and the last one updated sets the shape.
void Flicker(FiModel* model)
{
    if (model == nullptr) {
        return;
    }
    for (u32 crc : Jitter().crc) {
        model->SetMorphWeight(crc, FcRandom::Global()->Float(0.0f, 1.0f));
    }
}

// Stretches along z by factor; a factor of nothing hides the model whole.
void Stretch(FcTransform& t, float factor)
{
    // Scaling z alone to nothing would leave a flattened model, so all three axes are cleared.
    if (std::fabs(factor) < 1e-6f) {
        t.scaling = FcVector{0.0f, 0.0f, 0.0f};
    } else {
        t.scaling.z *= factor;
    }
}

} // namespace

FC_DEFINE_CLASS(qcEngineConeModelItem, FiSceneItem, GetGameModule)
{
    FC_FIELD(engine_inner_index);
    FC_FIELD(engine_outer_index);
    FC_FIELD(afterburner_index);
    FC_FIELD(thrust_channel);
    FC_FIELD(afterburner_channel);
}

qcEngineConeModelItem::qcEngineConeModelItem() = default;

qcEngineConeModelItem::qcEngineConeModelItem(const qcEngineConeModelItem& other)
    : FiSceneItem(other), engine_inner_index(other.engine_inner_index), engine_outer_index(other.engine_outer_index),
      afterburner_index(other.afterburner_index), thrust_channel(other.thrust_channel),
      afterburner_channel(other.afterburner_channel), p_inner_model(other.p_inner_model),
      p_outer_model(other.p_outer_model), p_afterburner_model(other.p_afterburner_model)
{
}

bool qcEngineConeModelItem::LoadSharedScenes()
{
    FsObjectLoadReport report;
    FiObject* loaded = LoadBinaryObjectFile(kSharedScenesFile, qcScenes::GetStaticClass(), report);
    qcScenes* scenes = CastObject<qcScenes>(loaded);
    if (scenes == nullptr) {
        // The engine flames go without their scenes: said.
        if (loaded != nullptr) {
            loaded->Destroy();
            WarnContentUnusable(kSharedScenesFile, "damaged", "it holds no scenes");
        } else {
            WarnContentUnusable(kSharedScenesFile, report);
        }
        return false;
    }
    // The old list goes once the new one has proved usable, so a failed load leaves the previous
    // scenes in place.
    ReleaseSharedScenes();
    s_sharedScenes = scenes;
    return true;
}

qcScenes* qcEngineConeModelItem::GetSharedScenes()
{
    return s_sharedScenes;
}

void qcEngineConeModelItem::SetSharedScenes(qcScenes* scenes)
{
    s_sharedScenes = scenes;
}

void qcEngineConeModelItem::ReleaseSharedScenes()
{
    if (s_sharedScenes == nullptr) {
        return;
    }
    // The list does not own its scenes, so they are destroyed here, while the array naming them
    // still exists.
    for (u32 i = 0; i < s_sharedScenes->scenes.count; ++i) {
        if (s_sharedScenes->scenes.items[i] != nullptr) {
            s_sharedScenes->scenes.items[i]->Destroy();
            s_sharedScenes->scenes.items[i] = nullptr;
        }
    }
    s_sharedScenes->Destroy();
    s_sharedScenes = nullptr;
}

FiModel* qcEngineConeModelItem::FindFirstModel(FiSceneNode* root)
{
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            const FcModelItem* model = CastObject<FcModelItem>(item);
            // An item whose model is missing is passed over and the search goes on.
            if (model != nullptr && model->GetModel() != nullptr) {
                return model->GetModel();
            }
        }
    }
    return nullptr;
}

void qcEngineConeModelItem::PostLoad()
{
    if (s_sharedScenes == nullptr) {
        return;
    }
    const FcPOD32Array<FiSceneNode*>& list = s_sharedScenes->scenes;
    const u32 indices[3] = {engine_inner_index, engine_outer_index, afterburner_index};
    FiModel** models[3] = {&p_inner_model, &p_outer_model, &p_afterburner_model};
    for (u32 i = 0; i < 3; ++i) {
        // An index past the end leaves the pointer as it was, null on a fresh item, and Submit
        // skips a null model.
        if (indices[i] < list.count) {
            *models[i] = FindFirstModel(list.items[indices[i]]);
        }
    }
}

float qcEngineConeModelItem::GetOpacity() const
{
    // Maps heat 0.75..1.5 onto 0..1: a heat of 1.125 gives 1.5 - 1 = 0.5.
    return Clamp01(heat * 1.3333334f - 1.0f);
}

void qcEngineConeModelItem::Update(FsSceneUpdateContext* context, float dt)
{
    const bool channels = context != nullptr && context->p_channels != nullptr;
    // Without channels the last values read stay in force, so the flame holds its state.
    if (channels) {
        thrust_value = context->p_channels->GetChannelValue(thrust_channel.crc);
    }
    // At 0.65 or below the gate makes a zero, which the flare takes as the afterburner being let
    // go.
    const float gate = thrust_value > 0.65f ? 1.0f : 0.0f;
    if (channels) {
        afterburner_value = context->p_channels->GetChannelValue(afterburner_channel.crc);
    }
    const float a = gate * afterburner_value;
    // The step needs the last update's value and the timer before its decrement, so both are
    // changed after the call.
    StepEngineFlare(flare_state, flare_timer, a, previous_afterburner);
    previous_afterburner = a;
    flare_timer -= dt;

    const FcTransform* world = GetTransform();
    const FcTransform placed = world != nullptr ? *world : FcTransform{};
    afterburner_placement.transform = placed;
    const bool flaring = flare_state >= 2 && flare_state <= 4;
    float flare = 0.0f;
    // 3.846154 is 1 / 0.26, so f falls from 1 to 0 over the timer's last 0.26 s. With 0.065 s left
    // f is 0.25: a swelling flare stands at 0.75, a fading one at 0.25.
    const float f = Clamp01(flare_timer * 3.846154f);
    if (flare_state == 3) {
        flare = 1.0f;
    } else if (flare_state == 2) {
        flare = 1.0f - f;
    } else if (flare_state == 4) {
        flare = f;
    }
    if (flaring) {
        flare *= FcRandom::Global()->Float(0.8f, 1.0f);
        Flicker(p_afterburner_model);
    }
    // In states 0 and 1 flare is still 0, which hides the model.
    Stretch(afterburner_placement.transform, flare);

    const float x = flaring ? 1.0f : thrust_value;
    // Heat counts seconds: from cold, the inner flame starts to show after 0.75 s at 0.8 or more
    // and is full at 1.5 s. A flare counts as full thrust.
    heat += x >= 0.8f ? dt : -dt;
    heat = heat < 0.0f ? 0.0f : (heat > 1.5f ? 1.5f : heat);

    outer_placement.transform = placed;
    // A thrust of 0.5 gives a length between 0.425 and 0.5 of the model's own; zero thrust hides
    // it.
    Stretch(outer_placement.transform, FcRandom::Global()->Float(0.85f, 1.0f) * x);
    Flicker(p_inner_model);
    Flicker(p_outer_model);
}

void qcEngineConeModelItem::Submit(FiRenderList* list)
{
    if (list == nullptr) {
        return;
    }
    if (p_inner_model != nullptr) {
        // The item itself is the context here, so its own GetOpacity applies to this flame.
        list->SubmitModel(p_inner_model, this);
    }
    if (p_outer_model != nullptr) {
        list->SubmitModel(p_outer_model, &outer_placement);
    }
    if (p_afterburner_model != nullptr) {
        list->SubmitModel(p_afterburner_model, &afterburner_placement);
    }
}

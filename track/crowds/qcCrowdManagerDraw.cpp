// Crowd manager: what a viewport draws, and the camera flashes' timing.
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/interfaces/FiRenderList.h"
#include "track/crowds/qcCrowdManager.h"

#include <algorithm>

// Fills the flash pool at set-up and hands the render list what one viewport shows. SetUpFlashes
// gives every slot its own copy of flash_template, with the intensity curve shifted and lengthened
// at random so that the flashes do not fire together. Submit goes by the features bits and the
// view_levels left by the last UpdateVisibility, so it must follow that call for the same camera.
void qcCrowdManager::SetUpFlashes()
{
    float total = 0.0f;
    for (u32 i = 0; i < crowd_count; ++i) {
        total += crowd_records.items[i].area;
    }
    // The rate lets reference_crowd_count crowds of average size use up the pool. With 100 slots,
    // 20 crowds, a reference of 5 and a total area of 4000 it is 100 * 20 / (5 * 4000) = 0.1, or
    // 20 flashes for an average crowd of 200.
    flashes_per_area = total > 0.0f && reference_crowd_count != 0
                           ? static_cast<float>(flash_slot_count) *
                                 static_cast<float>(std::max(crowd_count, reference_crowd_count)) /
                                 (static_cast<float>(reference_crowd_count) * total)
                           : 0.0f;
    if (flash_slot_count > flash_slots.capacity && !flash_slots.SetCapacity(flash_slot_count)) {
        flash_slot_count = free_cameras = 0;
    }
    for (u32 i = flash_slots.count; i < flash_slot_count; ++i) {
        flash_slots.items[i] = sFlash{};
    }
    flash_slots.count = flash_slot_count;
    for (sFlash& slot : flash_slots) {
        slot.flare = flash_template;
        FcArray<FcEnvelope::sKeyframe>& keys = slot.flare.intensity.keyframes;
        // Each flash's cycle starts and lasts differently: the template's
        // curve moved by 0..5 s, then 6..10 s that run down to nothing.
        const float shift = CrowdRandomFraction() * 5.0f;
        for (FcEnvelope::sKeyframe& key : keys) {
            key.time += shift;
        }
        const float last = keys.count != 0 ? keys.items[keys.count - 1].time : 0.0f;
        FcEnvelope::sKeyframe closing;
        // With the last key at 3 and a draw of 0.5, the closing key lands at 2 + 3 + 6 = 11, after
        // the others, so the keys stay in time order.
        closing.time = CrowdRandomFraction() * 4.0f + last + 6.0f;
        closing.value = 0.0f;
        closing.interpolation = FcEnvelope::kLinear;
        keys.Add(closing);
    }
}

void qcCrowdManager::Submit(FiRenderList* list)
{
    if (!enabled || list == nullptr) {
        return;
    }
    if ((features & (kFeatureShader | kFeatureTexture)) != 0) {
        for (u32 i = 0; i < crowd_count; ++i) {
            sCrowd& crowd = crowd_records.items[i];
            if (view_levels.items[i] >= 1 && crowd.quad != nullptr) {
                list->SubmitModel(crowd.quad, &crowd.quad_placement);
            }
        }
    }
    if ((features & kFeatureCrowdModels) != 0) {
        for (u32 i = 0; i < crowd_count; ++i) {
            sCrowd& crowd = crowd_records.items[i];
            if (view_levels.items[i] == 2 && crowd.crowd_model != nullptr) {
                list->SubmitModel(crowd.crowd_model, &crowd.model_placement);
            }
        }
    }
    if ((features & kFeatureFlags) != 0) {
        for (sFlag& slot : flag_slots) {
            // A slot may be held for a crowd that is near only in another viewport, so this view's
            // level is tested as well.
            if (slot.crowd >= 0 && view_levels.items[slot.crowd] == 2 && slot.model != nullptr) {
                list->SubmitModel(slot.model, &slot.placement);
            }
        }
    }
    if ((features & kFeatureFlash) != 0) {
        for (sFlash& slot : flash_slots) {
            if (slot.crowd >= 0 && view_levels.items[slot.crowd] == 2) {
                list->AddFlare(&slot.flare);
            }
        }
    }
}

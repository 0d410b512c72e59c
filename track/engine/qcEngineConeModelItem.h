#pragma once

#include "core/object/fields/FcChannel.h"
#include "scene/items/FiSceneItem.h"
#include "track/crowds/FcRenderContext.h"

class FiModel;
class qcScenes;

// The model form of an engine's flame: an inner flame, an outer flame and
// an afterburner flare, each the first model of a scene in the shared scene
// list, placed at the item's node. The outer flame stretches with the
// thrust, the flare with the afterburner flare (which counts only while the
// thrust is above 0.65), and the inner flame fades in with a heat that
// rises while the engine runs hot. The models get random morph weights
// every frame for their flicker.
class qcEngineConeModelItem : public FiSceneItem {
    FC_DECLARE_CLASS(qcEngineConeModelItem);

public:
    static constexpr const char* kSharedScenesFile = "graphics/sfx/engine_scenes.fab";

    qcEngineConeModelItem();
    // The same indices, channels and models; state starts afresh.
    qcEngineConeModelItem(const qcEngineConeModelItem& other);
    qcEngineConeModelItem& operator=(const qcEngineConeModelItem&) = delete;

    void PostLoad() override;
    void Update(FsSceneUpdateContext* context, float time_step) override;
    void Submit(FiRenderList* list) override;
    float GetRadius() const override { return 1.4142135f; }
    // Fades the inner flame in: 0 up to a heat of 0.75, 1 at 1.5.
    float GetOpacity() const override;

    // The shared scene list. Load reads kSharedScenesFile (before any blade
    // scene with cone model items is read); false when no volume has it.
    static bool LoadSharedScenes();
    static qcScenes* GetSharedScenes();
    static void SetSharedScenes(qcScenes* scenes);
    // Destroys every scene of the list, then the list (client shutdown).
    static void ReleaseSharedScenes();
    // The model of the first model item under root that has one.
    static FiModel* FindFirstModel(FiSceneNode* root);

    // Reflected.
    u32 engine_inner_index = 0;
    u32 engine_outer_index = 1;
    u32 afterburner_index = 2;
    FcChannel thrust_channel;
    FcChannel afterburner_channel;

    FiModel* p_inner_model = nullptr;
    FiModel* p_outer_model = nullptr;
    FcRenderContext outer_placement;
    FiModel* p_afterburner_model = nullptr;
    FcRenderContext afterburner_placement;
    float heat = 0.0f;
    u32 flare_state = 0;
    float flare_timer = 0.0f;
    float previous_afterburner = 0.0f;
    float thrust_value = 0.0f;
    float afterburner_value = 0.0f;
};

#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "graphics/interfaces/FsLensFlare.h"
#include "track/crowds/FcRenderContext.h"

class FiCustomRenderable;
class FiModel;
class FiRenderList;
class FiSceneNode;
class FiShader;
class qcCrowdEffectsData;
class qcCrowdItem;
struct FsCameraFrame;

// The spectator crowds of a loaded track. Every crowd marker becomes a crowd
// with a textured quad over its area and, when near, a crowd model, waving
// flags and camera flashes. Detail per crowd and viewport: 0 nothing, 1 the
// quad, 2 everything. Flags and flashes come from two small fixed pools,
// handed to a crowd when it reaches level 2 and taken back once it has left
// it, so only near crowds carry them.
//
// Per frame: Update (when time passes), then for every viewport
// UpdateVisibility and Submit. While "enabled" is false those do nothing.
class qcCrowdManager : public FiObject {
    FC_DECLARE_CLASS(qcCrowdManager);

public:
    static constexpr u32 kFeatureFlags = 0x01;
    static constexpr u32 kFeatureFlash = 0x02;
    static constexpr u32 kFeatureCrowdModels = 0x04;
    static constexpr u32 kFeatureShader = 0x08;
    static constexpr u32 kFeatureTexture = 0x10;

    // Crowd indices are 16-bit; markers past this are ignored.
    static constexpr u32 kMaxCrowds = 512;
    static constexpr u32 kFlagFrameCount = 100;
    static constexpr float kFarDistance = 2000.0f;
    static constexpr float kNearScreenSize = 0.02f;

    struct sCrowd {
        FiSceneNode* node = nullptr; // set only for crowds that move with an animation node
        FcMatrix3x3 model_base_rotation;
        FiModel* crowd_model = nullptr;
        FcRenderContext model_placement;
        FcRenderContext quad_placement;
        FiCustomRenderable* quad = nullptr;
        float area = 0.0f;
        float radius = 0.0f;
        FcVector facing;
    };

    struct sFlag {
        s16 crowd = -1;
        FcRenderContext placement;
        FiModel* model = nullptr;
        float rate = 0.0f;
        float phase = 0.0f;
    };

    struct sFlash {
        s16 crowd = -1;
        FsLensFlare flare;
    };

    qcCrowdManager() = default;
    // Member-wise; the copy shares the resources and the quads with its source.
    qcCrowdManager(const qcCrowdManager&) = default;
    ~qcCrowdManager() override;

    // Once per loaded track. Reads the markers into crowds and destroys them,
    // clearing the list (the track's own list, which pointed at them).
    void Initialise(FcPOD32Array<qcCrowdItem*>& markers, const FcString& prefix, u32 flashSlotCount,
                    u32 flagSlotCount, u32 referenceCrowdCount);
    // The same with resources already loaded (taken over, may be null).
    void Initialise(FcPOD32Array<qcCrowdItem*>& markers, qcCrowdEffectsData* data, u32 flashSlotCount,
                    u32 flagSlotCount, u32 referenceCrowdCount);
    void Update(float dt);
    void UpdateVisibility(const FsCameraFrame& camera);
    void Submit(FiRenderList* list);
    // The squared distance from p to the nearest crowd; the largest float
    // without crowds.
    float GetNearestDistanceSquared(const FcVector& p) const;

    // 0, 1 or 2 for crowd i seen from camera.
    s32 ComputeDetailLevel(u32 i, const FsCameraFrame& camera) const;
    // The flag orientation at a phase with a rate, from the precomputed table.
    static u32 FlagFrameIndex(float phase, float rate);

    u32 free_cameras = 0;
    u32 free_flags = 0;
    bool enabled = true;

    FcPOD32Array<qcCrowdItem*> crowd_items;
    FcArray<s32> frame_levels;
    FcArray<s32> previous_levels;
    FcArray<s32> view_levels;
    FcArray<sCrowd> crowd_records;
    u32 flag_slot_count = 0;
    u32 flash_slot_count = 0;
    u32 crowd_count = 0;
    u32 reference_crowd_count = 0;
    float flags_per_area = 0.0f;
    float flashes_per_area = 0.0f;
    FcArray<sFlag> flag_slots;
    FcArray<sFlash> flash_slots;
    FsLensFlare flash_template;
    FiShader* shader = nullptr;
    FcPOD32Array<FiModel*> flag_models;
    FcPOD32Array<FiModel*> crowd_models;
    FcMatrix3x3 flag_frames[kFlagFrameCount];
    qcCrowdEffectsData* p_effects_data = nullptr;
    u32 features = 0;

private:
    void Prepare(FcPOD32Array<qcCrowdItem*>& markers, const FcString& name, u32 flashSlotCount, u32 flagSlotCount,
                 u32 referenceCrowdCount);
    void Build(FcPOD32Array<qcCrowdItem*>& markers);
    void LoadResources(const FcString& prefix);
    void UseResources(qcCrowdEffectsData* data);
    void BuildCrowds();
    void SetUpFlags();
    void BuildFlagFrames();
    void SetUpFlashes();
    void AssignNearDetail(u32 i);
    void ReleaseNearDetail();
    void FollowAnimatedCrowds();
    void AnimateFlags(float dt);
};

// A random fraction 0..1 of the shared generator (draw / Max).
float CrowdRandomFraction();
// Stands a crowd model upright on a marker whose +z axis in the world is z.
FcMatrix3x3 CrowdModelBaseRotation(const FcVector& z);

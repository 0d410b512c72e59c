// Crowd manager: set-up from the markers and resources, and the per-frame
// detail levels with the flag and flash pools.
#include "track/crowds/qcCrowdManager.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/random/FcRandom.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/interfaces/FiModel.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/resource/FiResource.h"
#include "track/crowds/qcCrowdEffectsData.h"
#include "track/crowds/qcCrowdItem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

// Turns crowd markers into crowd records, takes in the resources that dress them and picks a
// detail level per crowd for each viewport. Set-up has a fixed order: size the arrays, take over
// the resources, then build, since building reads the shader, the models and the flash template.
// Each frame UpdateVisibility raises frame_levels to the highest level over the viewports, and
// Update compares that with previous_levels to return pool slots before it shifts the levels
// along. A pool slot with a negative crowd index is free.
FC_DEFINE_CLASS(qcCrowdManager, FiObject, GetGameModule)
{
    FC_FIELD(free_cameras);
    FC_FIELD(free_flags);
    FC_FIELD(enabled);
}

float CrowdRandomFraction()
{
    return FcRandom::Global()->Float(0.0f, 1.0f);
}

namespace {

// Elements between the old count and n are reset to T{}; those already counted keep their values.
// If the allocation fails, the array keeps its old count and the result is false.
template <typename T>
bool SizeArray(FcArray<T>& array, u32 n)
{
    if (n > array.capacity && !array.SetCapacity(n)) {
        return false;
    }
    for (u32 i = array.count; i < n; ++i) {
        array.items[i] = T{};
    }
    array.count = n;
    return true;
}

// Null entries are dropped here, so BuildCrowds can call GetBoundingBox on a listed model without
// a null test.
void AppendModels(const FcPOD32Array<FiModel*>& from, FcPOD32Array<FiModel*>& to)
{
    for (FiModel* model : from) {
        if (model != nullptr) {
            to.Add(model);
        }
    }
}

} // namespace

qcCrowdManager::~qcCrowdManager()
{
    if (p_effects_data != nullptr) {
        p_effects_data->Destroy();
        p_effects_data = nullptr;
    }
    for (sCrowd& crowd : crowd_records) {
        if (crowd.quad != nullptr) {
            crowd.quad->Destroy();
            crowd.quad = nullptr;
        }
    }
}

void qcCrowdManager::Initialise(FcPOD32Array<qcCrowdItem*>& markers, const FcString& prefix, u32 flashSlotCount,
                                u32 flagSlotCount, u32 referenceCrowdCount)
{
    Prepare(markers, prefix, flashSlotCount, flagSlotCount, referenceCrowdCount);
    LoadResources(prefix);
    Build(markers);
}

void qcCrowdManager::Initialise(FcPOD32Array<qcCrowdItem*>& markers, qcCrowdEffectsData* data, u32 flashSlotCount,
                                u32 flagSlotCount, u32 referenceCrowdCount)
{
    Prepare(markers, "", flashSlotCount, flagSlotCount, referenceCrowdCount);
    UseResources(data);
    Build(markers);
}

void qcCrowdManager::Prepare(FcPOD32Array<qcCrowdItem*>& markers, const FcString& name, u32 flashSlotCount,
                             u32 flagSlotCount, u32 referenceCrowdCount)
{
    crowd_items = markers;
    if (crowd_items.count > kMaxCrowds) {
        std::fprintf(stderr, "crowds: %s has %u crowd markers; only the first %u are used\n", name.GetChars(),
                     crowd_items.count, kMaxCrowds);
        // The rest are still the scene's items; only the list forgets them.
        crowd_items.count = kMaxCrowds;
    }
    free_cameras = flash_slot_count = flashSlotCount;
    free_flags = flag_slot_count = flagSlotCount;
    crowd_count = crowd_items.count;
    reference_crowd_count = referenceCrowdCount;
    if (!SizeArray(frame_levels, crowd_count) || !SizeArray(previous_levels, crowd_count) ||
        !SizeArray(view_levels, crowd_count) || !SizeArray(crowd_records, crowd_count)) {
        // With crowd_count at 0 the loops over the crowds do nothing, so a failed allocation
        // leaves a manager without crowds instead of arrays of unequal length.
        crowd_count = 0;
        frame_levels.count = previous_levels.count = view_levels.count = crowd_records.count = 0;
        crowd_items.count = 0;
    }
}

void qcCrowdManager::Build(FcPOD32Array<qcCrowdItem*>& markers)
{
    // SetUpFlags and SetUpFlashes add up the crowd areas, so the crowds must be built first.
    BuildCrowds();
    // The markers are destroyed: nothing may keep pointing at them.
    crowd_items.count = 0;
    markers.count = 0;
    SetUpFlags();
    BuildFlagFrames();
    SetUpFlashes();
}

void qcCrowdManager::LoadResources(const FcString& prefix)
{
    features = 0;
    const FcString name = prefix + "crowd_resources.fab";
    FsObjectLoadReport report;
    FiObject* loaded = LoadBinaryObjectFile(name.GetChars(), qcCrowdEffectsData::GetStaticClass(), report);
    // The cast gives null both for a failed load and for a file that holds some other class. The
    // loaded pointer tells the two apart, and an object of the wrong class is destroyed here
    // because nothing else takes it.
    qcCrowdEffectsData* data = CastObject<qcCrowdEffectsData>(loaded);
    // The crowds go without their flags and models, said; a track without
    // the file has no crowds to dress.
    if (data == nullptr && loaded != nullptr) {
        loaded->Destroy();
        WarnContentUnusable(name.GetChars(), "damaged", "it holds no crowd resources");
    } else if (data == nullptr && report.status != FsObjectLoadReport::kNotFound) {
        WarnContentUnusable(name.GetChars(), report);
    }
    UseResources(data);
}

void qcCrowdManager::UseResources(qcCrowdEffectsData* data)
{
    features = 0;
    p_effects_data = data;
    if (p_effects_data == nullptr) {
        return;
    }
    AppendModels(p_effects_data->flag_models, flag_models);
    if (flag_models.count != 0) {
        features |= kFeatureFlags;
    }
    AppendModels(p_effects_data->crowd_models, crowd_models);
    if (crowd_models.count != 0) {
        features |= kFeatureCrowdModels;
    }
    shader = p_effects_data->p_shader;
    if (shader != nullptr) {
        features |= kFeatureShader;
    }
    if (p_effects_data->p_texture != nullptr) {
        features |= kFeatureTexture;
    }
    // Only the item on the scene's first child is looked at. If it is missing or is no lens flare,
    // the flash bit stays clear and Submit adds no flares.
    const FiSceneNode* scene = p_effects_data->p_flare_scene;
    const FiSceneNode* child = scene != nullptr ? scene->p_first_child : nullptr;
    const auto* flare = child != nullptr ? CastObject<FcLensFlareItem>(child->p_item) : nullptr;
    if (flare != nullptr) {
        flash_template = flare->lens_flare;
        flash_template.intensity.wrap_mode = FcEnvelope::kRepeat;
        features |= kFeatureFlash;
    }
}

s32 qcCrowdManager::ComputeDetailLevel(u32 i, const FsCameraFrame& camera) const
{
    const sCrowd& crowd = crowd_records.items[i];
    // A moving crowd is measured from its node, because its quad_placement is refreshed only after
    // a frame in which it was visible and may be out of date.
    const FcVector& p =
        crowd.node != nullptr ? crowd.node->GetWorldTransform().translation : crowd.quad_placement.transform.translation;
    const FcVector d = p - camera.position;
    const float distance = d.Length();
    if (distance > kFarDistance) {
        return 0;
    }
    if (distance <= 0.0f) {
        // At the crowd's own centre it fills the view.
        return 2;
    }
    const FcVector n = d * (-1.0f / distance);
    // s is the radius over the distance, made smaller as the crowd turns away or the field of view
    // widens. With radius 10, field_of_view 1 and a crowd facing the camera, 400 units give 0.025
    // and level 2, while 1000 units give 0.01 and level 1. From behind the dot product is
    // negative, so the level is 1 at any distance up to kFarDistance.
    const float s = crowd.facing.Dot(n) * crowd.radius / (camera.field_of_view * distance);
    return s < kNearScreenSize ? 1 : 2;
}

void qcCrowdManager::UpdateVisibility(const FsCameraFrame& camera)
{
    if (!enabled) {
        return;
    }
    // view_levels describes one viewport, so Submit must run before the next UpdateVisibility
    // clears it. frame_levels is left to accumulate: a crowd at 2 in one view and 0 in another is
    // not drawn in the second but keeps its pool slots.
    for (u32 i = 0; i < crowd_count; ++i) {
        view_levels.items[i] = 0;
    }
    for (u32 i = 0; i < crowd_count; ++i) {
        const s32 level = ComputeDetailLevel(i, camera);
        if (level == 2 && previous_levels.items[i] != 2) {
            AssignNearDetail(i);
        }
        view_levels.items[i] = std::max(view_levels.items[i], level);
        frame_levels.items[i] = std::max(frame_levels.items[i], level);
    }
}

void qcCrowdManager::AssignNearDetail(u32 i)
{
    const sCrowd& crowd = crowd_records.items[i];
    const FcTransform& w = crowd.quad_placement.transform;
    const FcVector x = w.rotation.Row(0) * w.scaling.x;
    const FcVector y = w.rotation.Row(1) * w.scaling.y;
    // x and y are the marker's full side vectors in the world, so corner + y * a + x * b with a
    // and b in 0..1 lands on the quad.
    const FcVector corner = w.translation - (x + y) * 0.5f;

    // The cast rounds down and the pool caps the result: at 0.1 flags per unit of area, a crowd of
    // 255 asks for 25 and gets 8 if only 8 are free.
    u32 k = std::min(static_cast<u32>(flags_per_area * crowd.area), free_flags);
    for (u32 n = 0; n < k; ++n) {
        sFlag* slot = std::find_if(flag_slots.begin(), flag_slots.end(), [](const sFlag& f) { return f.crowd < 0; });
        if (slot == flag_slots.end()) {
            continue;
        }
        slot->crowd = static_cast<s16>(i);
        slot->rate = 1.0f;
        slot->phase = CrowdRandomFraction();
        const float a = CrowdRandomFraction();
        const float b = CrowdRandomFraction();
        slot->placement.transform.translation = corner + y * a + x * b + FcVector{0.0f, 0.5f, 0.0f};
        --free_flags;
    }

    k = std::min(static_cast<u32>(flashes_per_area * crowd.area), free_cameras);
    for (u32 n = 0; n < k; ++n) {
        sFlash* slot =
            std::find_if(flash_slots.begin(), flash_slots.end(), [](const sFlash& f) { return f.crowd < 0; });
        if (slot == flash_slots.end()) {
            continue;
        }
        slot->crowd = static_cast<s16>(i);
        const float a = CrowdRandomFraction();
        const float b = CrowdRandomFraction();
        slot->flare.position = corner + y * a + x * b + FcVector{0.0f, 2.2f, 0.0f};
        --free_cameras;
    }
}

void qcCrowdManager::Update(float dt)
{
    if (!enabled) {
        return;
    }
    // ReleaseNearDetail compares previous_levels with frame_levels, and FollowAnimatedCrowds reads
    // frame_levels, so both must run before the loop below overwrites them.
    ReleaseNearDetail();
    FollowAnimatedCrowds();
    AnimateFlags(dt);
    for (u32 i = 0; i < crowd_count; ++i) {
        previous_levels.items[i] = frame_levels.items[i];
        frame_levels.items[i] = 0;
        view_levels.items[i] = 0;
    }
}

void qcCrowdManager::ReleaseNearDetail()
{
    // The crowd count is at most 512, so a bit per crowd marks the leavers.
    bool leaving[kMaxCrowds] = {};
    bool any = false;
    for (u32 i = 0; i < crowd_count; ++i) {
        // frame_levels holds the maximum over the viewports, so a crowd leaves only when no view
        // had it at level 2.
        leaving[i] = previous_levels.items[i] == 2 && frame_levels.items[i] < 2;
        any = any || leaving[i];
    }
    if (!any) {
        return;
    }
    for (sFlash& slot : flash_slots) {
        if (slot.crowd >= 0 && leaving[slot.crowd]) {
            slot.crowd = -1;
            ++free_cameras;
        }
    }
    for (sFlag& slot : flag_slots) {
        if (slot.crowd >= 0 && leaving[slot.crowd]) {
            slot.crowd = -1;
            ++free_flags;
        }
    }
}

float qcCrowdManager::GetNearestDistanceSquared(const FcVector& p) const
{
    float nearest = FLT_MAX;
    for (u32 i = 0; i < crowd_count; ++i) {
        nearest = std::min(nearest, (crowd_records.items[i].model_placement.transform.translation - p).LengthSquared());
    }
    return nearest;
}

/*
 * Implements a model that logs each bone and morph call as given, then keeps the state a real
 * model could hold, so tests can check both the request and its effect.
 */
#include "tests/support/tsRecordingModel.h"

#include "core/objectfile/FcObjectLoadScope.h"

#include <algorithm>

FC_DEFINE_MODULE(GetRecordingGraphicsModule, "FRecordingGraphics")

FC_DEFINE_CLASS(tsRecordingModel, FiModel, GetRecordingGraphicsModule)
{
    FC_FIELD(radius);
    FC_FIELD(bone_count);
}

void tsRecordingModel::SetBoneTransforms(const FcTransform* transforms, u32 count)
{
    // The count is logged before it is limited: 60 transforms for 50 bones log 60 and store 50.
    bone_calls.push_back(count);
    bones.assign(transforms, transforms + std::min(count, bone_count));
}

void tsRecordingModel::SetMorphWeight(u32 nameCrc, float weight)
{
    morph_calls.emplace_back(nameCrc, weight);
    // A weight for an unknown target stays in the call log but is not stored.
    if (std::find(morph_targets.begin(), morph_targets.end(), nameCrc) == morph_targets.end()) {
        return;
    }
    const float held = std::clamp(weight, 0.0f, 1.0f);
    // Overwriting keeps one entry per target.
    for (auto& stored : morph_weights) {
        if (stored.first == nameCrc) {
            stored.second = held;
            return;
        }
    }
    morph_weights.emplace_back(nameCrc, held);
}

float tsRecordingModel::GetMorphWeight(u32 nameCrc) const
{
    for (const auto& stored : morph_weights) {
        if (stored.first == nameCrc) {
            return stored.second;
        }
    }
    // Outside 0..1, so it cannot be mistaken for a stored weight.
    return -1.0f;
}

void tsRecordingModel::OnUnreferenced()
{
    if (!FcObjectLoadScope::IsAdopted(this)) {
        Destroy();
    }
}

#pragma once

// A model and a render list that record what the scene items hand them,
// behind the graphics interfaces, for the scene tests and fuzz targets (the
// console's models come with the model loader). Free of any test framework.
#include "core/maths/FcTransform.h"
#include "graphics/interfaces/FiModel.h"

#include <utility>
#include <vector>

// "FRecordingGraphics": the module of the recording classes.
FcModule* GetRecordingGraphicsModule();

// A model with a radius, a number of bones and named morph targets, as a
// skinned model keeps them: SetBoneTransforms copies as many transforms as
// both counts allow, SetMorphWeight stores the weight, held to 0..1, of a
// target it has. Every call is recorded too. Shared like a resource: it is
// destroyed when its last reference goes, unless a load that is still open
// made it.
class tsRecordingModel : public FiModel {
    FC_DECLARE_CLASS(tsRecordingModel);

public:
    tsRecordingModel() = default;
    tsRecordingModel(const tsRecordingModel& other) = default;

    float GetRadius() override { return radius; }
    const FcBoundingBox& GetBoundingBox() override { return m_box; }
    void Render(FiRenderContext* context) override {}
    void SetBoneTransforms(const FcTransform* transforms, u32 count) override;
    void SetMorphWeight(u32 nameCrc, float weight) override;
    void GetSurfaces(FsSurfaceListView& view) override { view = FsSurfaceListView{}; }
    void OnUnreferenced() override;

    // The weight stored for a target; -1 for a target the model does not
    // have or that was never set.
    float GetMorphWeight(u32 nameCrc) const;

    float radius = 1.0f;
    u32 bone_count = 0;
    // Not reflected: the model's targets and what the calls left.
    std::vector<u32> morph_targets;
    std::vector<FcTransform> bones;
    std::vector<u32> bone_calls;                       // the count of each SetBoneTransforms
    std::vector<std::pair<u32, float>> morph_calls;    // each SetMorphWeight as given
    std::vector<std::pair<u32, float>> morph_weights;  // stored, by target

private:
    FcBoundingBox m_box;

public:
    void SetBox(const FcBoundingBox& box) { m_box = box; }
};

#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcTransform.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "graphics/xbox/resources/fsVertices.h"

// One morph target of a surface: per vertex of the surface, a position
// offset and a normal offset (8 bytes: two packed normals), and the index of
// its name among the model's morph target names.
struct fsMorphTarget {
    fsVertices vertices;
    u32 morph_index = 0;
};

FiOutputArchive& Write(FiOutputArchive& archive, const fsMorphTarget& target);
FiInputArchive& Read(FiInputArchive& archive, fsMorphTarget& target);

// A skinned and morphed model. Before each of its surfaces is drawn the
// render list asks it to bind that surface's three heaviest morph targets
// (streams 1-3, weights in the morph-weight constant) and its bones.
//
// Read from a file: a morph index beyond the morph target names fails the
// read; a bone count above the palette's 48 is limited to 48.
class fcSoftModelXbox : public fiModelXbox {
    FC_DECLARE_CLASS(fcSoftModelXbox);

public:
    static constexpr u32 kTypeTag = 0x10101;
    static constexpr u32 kMaxBones = 48;

    fcSoftModelXbox() { type_tag = kTypeTag; }
    fcSoftModelXbox(const fcSoftModelXbox& other) = default;

    void PostLoad() override;
    float GetRadius() override { return radius * 3.0f; }
    void SetBoneTransforms(const FcTransform* transforms, u32 count) override;
    void SetMorphWeight(u32 nameCrc, float weight) override;
    void BindMorphTargets(const FiRenderable* surface);

    u8 bone_count = 0;
    FcPOD32Array<u32> morph_target_crcs;
    FcArray<FcArray<fsMorphTarget>> morph_targets;

    FcArray<FcTransform> bone_transforms;
    FcArray<float> morph_weights;
};

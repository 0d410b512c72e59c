/*
 * Loads a model with bones and morph targets and feeds both to the vertex shader. Reading checks
 * the morph indices, PostLoad prepares the weights, and SetBoneTransforms and SetMorphWeight store
 * the current pose. BindMorphTargets runs before a surface is rendered: it picks that surface's
 * heaviest targets, uploads their weights, binds their vertices to streams 1 to 3 and uploads the
 * bones. morph_weights runs parallel to morph_target_crcs, and a target's morph_index points into
 * both.
 */
#include "graphics/xbox/resources/fcSoftModelXbox.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"

namespace {

// The morph targets, checked against the names read before them.
class FtMorphTargets final : public TcValueField<FcArray<FcArray<fsMorphTarget>>, false> {
public:
    using TcValueField::TcValueField;
    const char* TypeName() const override { return "unknown"; }
    void Read(void* object, FiInputArchive& archive) const override
    {
        TcValueField::Read(object, archive);
        const fcSoftModelXbox* model = static_cast<fcSoftModelXbox*>(static_cast<FiObject*>(object));
        for (const FcArray<fsMorphTarget>& surface : model->morph_targets) {
            for (const fsMorphTarget& target : surface) {
                // With 5 names the valid indices are 0 to 4. The first index beyond them fails the
                // archive and ends the check.
                if (target.morph_index >= model->morph_target_crcs.count) {
                    archive.Fail("fcSoftModelXbox morph_targets: a morph_index beyond morph_target_crcs");
                    return;
                }
            }
        }
    }
};

} // namespace

FC_DEFINE_CLASS(fcSoftModelXbox, fiModelXbox, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(bone_count, FtNat8);
    // The names must stay ahead of the targets in this list, because FtMorphTargets compares each
    // index with their count.
    FC_FIELD(morph_target_crcs);
    FC_FIELD_AS(morph_targets, FtMorphTargets);
}

// One field list serves both Read and Write, so names and order cannot differ between the two
// directions.
constexpr auto kMorphTargetFields = [](auto& io, auto& target) {
    io("vertices", target.vertices);
    io("morph_index", target.morph_index);
};

FiOutputArchive& Write(FiOutputArchive& archive, const fsMorphTarget& target)
{
    return FcWriteRecord(archive, "fsMorphTarget", target, kMorphTargetFields);
}

FiInputArchive& Read(FiInputArchive& archive, fsMorphTarget& target)
{
    return FcReadRecord(archive, "fsMorphTarget", target, kMorphTargetFields);
}

void fcSoftModelXbox::PostLoad()
{
    fiModelXbox::PostLoad();
    type_tag |= 0x10000u;
    if (bone_count > kMaxBones) {
        bone_count = kMaxBones;
    }
    // Each name gets a weight of 0, and emptying the list first keeps a repeated PostLoad from
    // doubling it. Users of the weights compare with this list's own count, so a list cut short by
    // a failed Add is not read past its end.
    morph_weights.count = 0;
    morph_weights.SetCapacity(morph_target_crcs.count);
    for (u32 i = 0; i < morph_target_crcs.count; ++i) {
        morph_weights.Add(0.0f);
    }
}

// Brings the array to the model's bone count, then overwrites as many entries as the caller
// supplied. With 20 bones and 5 transforms, entries 5 to 19 keep their earlier pose, or the
// default transform if they were just added. A null pointer overwrites nothing.
void fcSoftModelXbox::SetBoneTransforms(const FcTransform* transforms, u32 count)
{
    const u32 bones = bone_count < kMaxBones ? bone_count : kMaxBones;
    if (bone_transforms.count > bones) {
        bone_transforms.count = bones;
    }
    while (bone_transforms.count < bones) {
        // A failed Add leaves the array short, and BindMorphTargets then uploads no bones.
        if (bone_transforms.Add(FcTransform{}) == nullptr) {
            return;
        }
    }
    const u32 copied = transforms == nullptr ? 0 : (count < bones ? count : bones);
    for (u32 i = 0; i < copied; ++i) {
        bone_transforms.items[i] = transforms[i];
    }
}

// Stores the weight limited to the range 0 to 1, so 1.3 becomes 1. Only the first matching name is
// set, and an unknown name changes nothing.
void fcSoftModelXbox::SetMorphWeight(u32 nameCrc, float weight)
{
    for (u32 i = 0; i < morph_target_crcs.count; ++i) {
        if (morph_target_crcs.items[i] == nameCrc) {
            if (i < morph_weights.count) {
                morph_weights.items[i] = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
            }
            return;
        }
    }
}

void fcSoftModelXbox::BindMorphTargets(const FiRenderable* surface)
{
    fcStreamCache& streams = fcStreamCache::Get();
    const fsMorphTarget* chosen[3] = {};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Only a renderable tagged 0x200 may be cast to fcSurfaceXbox. Anything else gets an index
    // that no array reaches, and so ends with zero weights and released streams.
    const u32 index = (surface != nullptr && (surface->type_tag & 0x200u) != 0)
                          ? IndexOfSurface(static_cast<const fcSurfaceXbox*>(surface))
                          : 0xFFFFFFFFu;
    if (morph_target_crcs.count != 0 && index < morph_targets.count) {
        for (const fsMorphTarget& target : morph_targets.items[index]) {
            const float w = target.morph_index < morph_weights.count ? morph_weights.items[target.morph_index] : 0.0f;
            // A target takes a place only when strictly heavier than its
            // holder: the earlier of equal weights keeps its place.
            for (u32 place = 0; place < 3; ++place) {
                // The places stay sorted from heaviest to lightest: weights 0.2, 0.7, 0.5 and 0.6
                // in turn end as 0.7, 0.6 and 0.5. A weight of 0 never beats the initial zeros, so
                // such a target takes no place.
                if (w > weights[place]) {
                    // Moves from the back so that no entry is overwritten before it has been
                    // passed on; the lightest drops out.
                    for (u32 k = 2; k > place; --k) {
                        weights[k] = weights[k - 1];
                        chosen[k] = chosen[k - 1];
                    }
                    weights[place] = w;
                    chosen[place] = &target;
                    break;
                }
            }
        }
    }
    // Sent even when all are 0, so that an earlier surface's weights do not remain in the slot.
    // The fourth component stays 0, as there are only three places.
    SetVertexConstant(kMorphWeightSlot, weights, 1);
    // Places fill from the front, so an empty first one means that no target was chosen.
    if (chosen[0] == nullptr) {
        for (u32 s = 1; s <= 3; ++s) {
            streams.Unbind(s);
        }
    } else {
        for (u32 place = 0; place < 3; ++place) {
            if (chosen[place] != nullptr) {
                streams.Bind(1 + place, &chosen[place]->vertices);
            }
        }
    }
    // The upload reads bone_count entries, so it waits until the pose holds at least that many.
    if (bone_transforms.count != 0 && bone_transforms.count >= bone_count && bone_count != 0) {
        SetVertexTransforms(kBoneSlot, bone_transforms.items, bone_count);
    }
}

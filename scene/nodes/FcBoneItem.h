#pragma once

#include "core/maths/FcTransform.h"
#include "scene/items/FiSceneItem.h"

// Marks its node as a bone of the skeleton node above it: the slot of the
// skeleton's skin transforms that the bone fills, and the inverse rest
// placement that the skin transform applies before the bone's posed
// placement. The rest placement and length are for users of the skeleton
// (a character); the skeleton node does not read them. Everything comes
// from the object file.
class FcBoneItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcBoneItem);

public:
    FcBoneItem() = default;
    // Copies the four fields, so that a copied skeleton keeps its bones'
    // slots and rest placements.
    FcBoneItem(const FcBoneItem& other) = default;

    FcTransform rest_transform;
    float rest_length = 0.0f;
    FcTransform inverse_rest_transform;
    u8 bone_index = 0;
};

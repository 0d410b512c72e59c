#pragma once

#include "core/maths/FcColour.h"
#include "scene/nodes/FiSceneNode.h"

// A marker in a blade's scene: a spot of the hull where a mini explosion may
// burst, with the paint colour of that spot. The blade proxy takes the
// markers out of the scene when it sets up the blade's visuals.
class qcDamageIncrementExplosion : public FiSceneNode {
    FC_DECLARE_CLASS(qcDamageIncrementExplosion);

public:
    qcDamageIncrementExplosion() = default;
    // The node's copy (its whole subtree) and the colour.
    qcDamageIncrementExplosion(const qcDamageIncrementExplosion& other) = default;

    FcColour colour;
};

// One marker taken out of a blade's scene, with the node that held it.
struct sDamageMarker {
    qcDamageIncrementExplosion* marker = nullptr;
    FiSceneNode* parent = nullptr;
};

// Walks the scene depth first and unlinks up to max markers (the class or
// one derived from it) into out, in the order met; markers past max stay in
// the scene. The caller owns the markers taken. Returns how many were taken.
u32 TakeDamageMarkers(FiSceneNode* root, sDamageMarker* out, u32 max);

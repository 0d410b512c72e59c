#pragma once

#include "core/object/fields/FtVector.h"
#include "scene/nodes/FiSceneNode.h"

// Field type of a vector member: text form three numbers, archive block
// "FcVector" of three Float32.
using FcVectorField = FtVector;

// A scene node with a velocity of its own, which FiSceneNode::GetWorldVelocity
// adds up along the chain of parents (the velocity of a moving blade, say,
// that the effects under it inherit).
class FcVelocityNode : public FiSceneNode {
    FC_DECLARE_CLASS(FcVelocityNode);

public:
    FcVelocityNode() = default;
    FcVelocityNode(const FcVelocityNode& other) = default;

    void SetVelocity(const FcVector& value) override { velocity = value; }
    const FcVector* GetVelocity() const override { return &velocity; }

    FcVector velocity;
};

#pragma once

#include "scene/nodes/FiSceneNode.h"

// The plain scene node: a transform with children and items.
class FcSceneNode : public FiSceneNode {
    FC_DECLARE_CLASS(FcSceneNode);

public:
    FcSceneNode() = default;
    FcSceneNode(const FcSceneNode& other) = default;
};

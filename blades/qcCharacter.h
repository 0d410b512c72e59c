#pragma once

#include "scene/nodes/FiSkeletonNode.h"

// The pilot seated in a blade: a skinned scene node owned by its blade
// proxy, which links it under the blade's model scene. This is its least
// form (the class and the node); the pose data and evaluation come later.
class qcCharacter : public FiSkeletonNode {
    FC_DECLARE_CLASS(qcCharacter);

public:
    qcCharacter() = default;
    qcCharacter(const qcCharacter& other) = default;
};

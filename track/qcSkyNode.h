#pragma once

#include "scene/nodes/FiSceneNode.h"

// The root node of a sky. A track holds several; the one whose
// initial_position is nearest the camera is drawn around the camera.
class qcSkyNode : public FiSceneNode {
    FC_DECLARE_CLASS(qcSkyNode);

public:
    qcSkyNode() = default;
    qcSkyNode(const qcSkyNode& other) = default;

    FcVector initial_position;
};

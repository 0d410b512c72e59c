#pragma once

#include "scene/nodes/FiSceneNode.h"

class SceneBuilder;

// The cameras a blade's avatar scene carries, each on a node of its own under
// root: two head cameras (the one further forward becomes the cockpit view
// when the blade is set up), the chase camera, the bumper camera on the nose
// and the fixed replay cameras the pre-race and replay shots ask for by
// name. lift raises the driving positions of the heavier blades.
void AddBladeCameras(SceneBuilder& b, FiSceneNode* root, float lift);

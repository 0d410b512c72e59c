#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcVector.h"
#include "core/string/FcString.h"

#include <string>

class FiSceneNode;
class SceneBuilder;
class qcCrowdItem;

// Crowd markers beside the stands of a generated track, near centre: an
// upright stand, a sloped one, and one that rides on an animation node.
// Each is added to the scene and to crowds.
void AddCrowdMarkers(SceneBuilder& b, FiSceneNode* root, const FcVector& centre, FcPOD32Array<qcCrowdItem*>& crowds);

// "graphics/sfx/tracks/<track>/crowd_resources.fab": the quads' shader and
// texture, two crowd models, two flag models and the camera-flash flare
// scene. False with error when it cannot be made or written.
bool WriteCrowdResources(const std::string& dir, const char* trackName, FcString& error);

#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcVector.h"
#include "core/string/FcString.h"

#include <string>

class FiSceneNode;
class SceneBuilder;
class qcCommonTrack;
class qcCrowdItem;

// Crowd markers beside the start of a generated track, beyond its walls and
// raised over them, each facing the road: an upright stand on one side, a
// sloped one on the other, and one that rides on an animation node further
// on. Each is added to the scene and to crowds.
void AddCrowdMarkers(SceneBuilder& b, FiSceneNode* root, const qcCommonTrack& track, FcPOD32Array<qcCrowdItem*>& crowds);

// "graphics/sfx/tracks/<track>/crowd_resources.fab": the quads' shader and
// texture, two crowd models, two flag models and the camera-flash flare
// scene. False with error when it cannot be made or written.
bool WriteCrowdResources(const std::string& dir, const char* trackName, FcString& error);

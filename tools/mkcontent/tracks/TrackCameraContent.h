#pragma once

#include "scene/nodes/FiSceneNode.h"

class SceneBuilder;
class qcCommonTrack;

// The track cameras of a client track's scene, placed beside the track at
// even steps around the lap: fixed cameras that zoom in once, dolly cameras
// on keyed paths beside a stretch of track, a tracking camera and a
// cutscene camera on a path over the start, so that the pre-race, replay
// and post-race shots have track cameras to find.
void AddTrackCameras(SceneBuilder& b, FiSceneNode* root, const qcCommonTrack& common);

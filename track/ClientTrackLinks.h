#pragma once

#include "core/containers/FcMap.h"

class FiSceneItem;
class FiSceneNode;
class qcClientTrack;

// Where the client track meets the scene's channels and the camera system:
// kept in one place, so the track's own code reads plainly.

// The first channels item of the scene's own item list reads its driver
// values from the track's table.
void HandDriverTableToScene(FiSceneNode& scene, const FcMap<u32, float>& table);
// A generated camera named "CAM_GeneratedTrack" at the head of the scene's
// items, entered in the camera director's map when a director exists.
// Answers the camera (null when none could be made).
FiSceneItem* AddGeneratedTrackCamera(FiSceneNode& scene);
// Before the track goes: the director's camera map is cleared, its item
// unlinked from the scene, its listener and its track link dropped.
void DetachTrackFromCameras(qcClientTrack& track);

#pragma once

#include "core/CoreTypes.h"
#include "tools/mkcontent/common/ContentFiles.h"

#include <string>

class SceneBuilder;
class FiSceneNode;

// What a race needs to be seen, written after the explosion scenes:
//   graphics/sfx/shadow.fab          the blades' shadow: a soft dark oval
//   graphics/sfx/engine_tube.fab     the engine cones' shared shader: vertex
//                                    colours over a flame and tube texture,
//                                    added to what is behind
//   graphics/sfx/engine_scenes.fab   the scene list the cone model items
//                                    draw from: inner flame, outer flame and
//                                    afterburner flare, each an additive,
//                                    tapering flame (EngineFlameContent.h)
//   graphics/effects_archive.fab     the race's effect scenes: per blade its
//                                    effects, water spray and mini explosion
//                                    scenes; the explosion clouds, the debris
//                                    pieces' scenes and the explosion flare
// False when one could not be written (the reason is on standard error).
bool WriteRaceLookContent(const std::string& dir, tContentWriter write);

// The engine of a blade's avatar: a node behind the hull, turned to face
// backwards, with the engine cone, the cone model item and the engine trail.
void AddBladeEngine(SceneBuilder& b, FiSceneNode* avatar);

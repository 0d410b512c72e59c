#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>

class FiObject;
class FiSceneNode;
class SceneBuilder;

// What the blade effects read:
//   graphics/sfx/smoke_trail.fab           the smoke ribbon's shader (vertex
//                                          colours, alpha blended)
//   graphics/sfx/air_item.fab              the air streaks' shader
//   graphics/sfx/force_field.fab           the contact flash: a translucent
//                                          shield model facing +z and a
//                                          spark emitter
//   graphics/sfx/speed_trail_emitter.fab   the speed streaks' settings
//   particles/visor_water_settings.fab     the visor drops' emitter settings
bool WriteMotionEffectContent(const std::string& dir, tContentWriter write);

// The spray's sheet added to its scene: a translucent model lying on the
// water behind the blade, which thins out and slides back with speed. The
// scene is handed back (null, and the scene destroyed, when memory runs
// out).
FiObject* AddSpraySheet(FiObject* scene);

// A blade avatar's trails: the smoke ribbon on the avatar's root node and
// the speed streaks on a node at its tail.
void AddBladeTrails(SceneBuilder& b, FiSceneNode* avatar);

#pragma once

#include "tools/mkcontent/BladeTemplates.h"

class FiSceneNode;
class SceneBuilder;

#include <string>

// What the blade effects read:
//   graphics/sfx/smoke_trail.fab           the smoke ribbon's shader (vertex
//                                          colours, alpha blended)
//   graphics/sfx/air_item.fab              the air streaks' shader
//   graphics/sfx/force_field.fab           the contact flash: a translucent
//                                          shield model facing +z and a
//                                          spark emitter
//   graphics/sfx/water_effects_scene.fab   the spray: a translucent sheet
//                                          behind the blade and four
//                                          emitters whose control tags hash
//                                          to the spray's CRCs
//   graphics/sfx/water_spray_emitter.fab   the spray emitters' settings
//   graphics/sfx/speed_trail_emitter.fab   the speed streaks' settings
//   particles/visor_water_settings.fab     the visor drops' emitter settings
bool WriteBladeEffectContent(const std::string& dir, tContentWriter write);

// A blade avatar's trails: the smoke ribbon on the avatar's root node and
// the speed streaks on a node at its tail.
void AddBladeTrails(SceneBuilder& b, FiSceneNode* avatar);

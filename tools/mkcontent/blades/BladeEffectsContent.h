#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>
#include <vector>

// The effects a blade carries and the pictures they switch between:
//   particles/player_blade_setup.fab        the blade effects scene: water
//                                           splash, dust, sparks and flakes
//                                           left and right, explosion flame
//                                           and smoke, damage smoke and
//                                           bursts left and right
//   graphics/sfx/water_effects_scene.fab    the spray over water (four
//                                           emitters)
//   graphics/sfx/debris/blade_explosion_flare_scene.fab
//                                           the flare of an exploding blade,
//                                           on the root's first child
//   graphics/sfx/sparks.fab, blue_sparks.fab
//                                           the sparks of a wall or blade
//                                           contact and of a force field
//   audio/player_blade_setup.fab, ai_blade_setup.fab
//                                           the sounds of a player's and of
//                                           an AI player's blade
// Every emitter's control tag hashes to the CRC the blade proxy or the
// spray knows it by.
bool WriteBladeEffectsContent(const std::string& dir, tContentWriter write);

// The files WriteBladeEffectsContent writes, relative to the content folder.
std::vector<std::string> BladeEffectsFileNames();

#pragma once

#include <string>
#include <vector>

// The textures of the screen effects, drawn here:
//   graphics/sfx/vignette.fab          the mask of the speed blur in its alpha:
//                                      clear in the middle, full at the edges
//   graphics/sfx/water_droplet.fab     four drops in its quarters: shape in
//                                      alpha, highlights in colour
//   graphics/fresnel.fab               the water's reflection ramp
//   graphics/sfx/flare_glow_128.fab, flare_random_streaks_128.fab,
//   flare_4point_star_128.fab          the lens flares' pictures
// False when one could not be written (the reason is on standard error).
bool WriteScreenEffectTextures(const std::string& dir);

// The files WriteScreenEffectTextures writes, relative to the content folder.
std::vector<std::string> ScreenEffectFileNames();

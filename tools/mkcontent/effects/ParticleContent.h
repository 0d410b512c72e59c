#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>

// The particle content:
//   particles/emitters/<name>.fab   emitter settings: continuous, burst,
//                                   cone_0, cone_90, cone_360, force_drag
//   particles/fields/<name>.fab     field settings: force, vortex,
//                                   containment, exclusion
//   particles/appearance/<name>.fab renderable settings with their atlases:
//                                   billboard, streak, trail, cornflake,
//                                   flat_trail (the cornflake's also as
//                                   cornflake.xml, which it reads first)
//   particles/atlases/<name>.fab    atlases on their own: smoke, flakes
//   graphics/sfx/particles/<name>.fab  the atlases' generated textures:
//                                   spark, smoke, flake, drop
//   scenes/particles.fab            a scene of emitter and field items
// False when one could not be made or written (the reason is reported).
bool WriteParticleContent(const std::string& dir, tContentWriter write);


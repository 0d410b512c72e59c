#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>

class fcShaderXbox;

// The time-trial ghost's look:
//   graphics/sfx/ghost.fab   the two passes every surface of a ghost's hull
//                            is drawn in: first lit in a pale blue with a
//                            strong luminous part (it seems to shine of
//                            itself), blended over what is behind at 45%
//                            (see-through) and with no face culled (its far
//                            side shows through); then the glow mask alone
//                            (a glow pixel shader adding black), so that the
//                            glow pass brightens it. The ghost's hull model
//                            item reads its glow from the proxy's "glow"
//                            channel (the time trial holds it at 100, which
//                            fills the mask). The ghost's pilot takes a copy
//                            of the passes in the skinned program.
// False when it could not be written (the reason is on standard error).
bool WriteGhostContent(const std::string& dir, tContentWriter write);

// The glow mask pass's brightness: times the channel's 100 it fills the
// mask.
constexpr float kGhostGlowBrightness = 0.01f;

// The ghost passes as the file holds them (the caller destroys them).
fcShaderXbox* MakeGhostShader();

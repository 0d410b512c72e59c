#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>

class fcShaderXbox;

// The time-trial ghost's look:
//   graphics/sfx/ghost.fab   the one pass every surface of a ghost's hull is
//                            drawn in: lit in a pale blue with a strong
//                            luminous part (it seems to shine of itself),
//                            blended over what is behind at 45% (see-through)
//                            and with no face culled (its far side shows
//                            through). The ghost's hull model item reads
//                            its glow from the proxy's "glow" channel.
// False when it could not be written (the reason is on standard error).
bool WriteGhostContent(const std::string& dir, tContentWriter write);

// The ghost pass as the file holds it (the caller destroys it).
fcShaderXbox* MakeGhostShader();

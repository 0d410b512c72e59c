#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"

#include <string>
#include <vector>

class fcModelXbox;
class fcShaderXbox;
class fcSoftModelXbox;

// The drawable content, written after the tracks and blade templates:
//   graphics/models/<track>_track.fab  each track's floor and walls: the
//                                      collision geometry's shape, textured,
//                                      the floor with a second, blended pass
//   blades/<name>/<name>_hull.fab      a rigid hull of several surfaces per
//                                      character, in the character's colours
//   graphics/models/pilot_head.fab     a soft model: four morph targets
//                                      ("smile", "blink", "jaw_open",
//                                      "frown") and skin weights on two bones
//   graphics/models/custom_panel.fab   a panel drawn by programs of its own
//                                      (vertex and pixel program resources)
//   graphics/models/water_plane.fab    a surface marked for the water pass
//   graphics/textures/<format>.fab     a texture in each texel format the
//                                      device reads, with mip chains
// False when one could not be written (the reason is on standard error).
bool WriteDrawableContent(const std::string& dir);

// The files WriteDrawableContent writes, relative to the content folder.
std::vector<std::string> DrawableContentFileNames();

// The soft model as its file holds it (the caller destroys it).
fcSoftModelXbox* MakePilotHead();
// A blade's paint: its body colour, or the trim of its pods.
FcColour BladePaint(unsigned blade, bool trim);
// The hull of blade 0 to 11; null outside that range.
fcModelXbox* MakeBladeHull(unsigned blade);

// A textured, lit shader over a checker of two colours (side texels, cells
// squares a side), multiplied by diffuse.
fcShaderXbox* MakeCheckerShader(const FcColour& diffuse, u32 side, u32 cells, u32 a, u32 b);
// The same pass over a picture of side x side texels (ARGB, row by row).
fcShaderXbox* MakePictureShader(const FcColour& diffuse, u32 side, const std::vector<u32>& argb);
// A model of boxes, each its own surface in its colour.
struct sColouredBox {
    FcVector lo;
    FcVector hi;
    FcColour colour;
};
fcModelXbox* MakeBoxesModel(const std::vector<sColouredBox>& boxes);

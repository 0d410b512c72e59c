#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"

#include <vector>

class fcSoftModelXbox;
class fcShaderXbox;
class qcScenes;

// The look of one engine flame model: a bright core at the nozzle (z 0)
// fading to a see-through tip at z = length, added to what is behind it.
struct sFlameShape {
    float length;     // along +z, in nozzle units
    float radius;     // at the nozzle
    FcColour core;    // colour at the nozzle
    FcColour tip;     // colour toward the tip
    float alpha;      // at the nozzle; falls to 0 at the tip
};

// A shader that adds a square texture of the given texels (ARGB, size x
// size) times the vertex colour to what is behind, both faces drawn. Null
// when memory runs out.
fcShaderXbox* MakeAdditiveTexturedShader(u32 size, const std::vector<u32>& texels);

// The names of a flame model's morph targets, in their order: the cone
// model items weigh each at random every frame, so the flames flicker.
constexpr u32 kFlameMorphTargets = 4;
extern const char* const kFlameMorphNames[kFlameMorphTargets];

// A flame model: three crossed ribbons through the axis (each bright along
// its middle, clear at its edges, tapering to the tip) around a faint
// tapered shell, all in one additive surface over a soft flame texture that
// carries its colours and fading, and four morph targets that narrow it,
// stretch its tip and sway the tip two ways. Null when memory runs out.
fcSoftModelXbox* MakeFlameModel(const sFlameShape& shape);

// The half width of a flame at t (0 the nozzle, 1 the tip) as a part of its
// nozzle radius: full at the nozzle, tapering to a point.
float FlameWidth(float t);
// The alpha of a flame at t as a part of its nozzle alpha: 1 at the nozzle,
// 0 at the tip.
float FlameFade(float t);

// The shared list the engine cone model items draw from, in the order of
// their indices: 0 the inner flame (short, blue-white), 1 the outer flame
// (longer, yellow to orange), 2 the afterburner flare (longest, white-hot
// to orange). Null when memory runs out.
qcScenes* MakeEngineFlameScenes();

// The flames' shapes, in the list's order.
const std::vector<sFlameShape>& EngineFlameShapes();

// How the nozzle node that carries a blade's cones is scaled: the flames'
// nozzle units to the hull's (the engines span about 0.6 of the hull's
// 1.2 width and half its height).
FcVector EngineNozzleScaling();

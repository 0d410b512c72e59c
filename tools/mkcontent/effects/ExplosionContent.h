#pragma once

#include "core/CoreTypes.h"
#include "tools/mkcontent/common/ContentFiles.h"

#include "core/maths/FcVector.h"

#include <cstddef>
#include <string>

// One controlled emitter of an effect scene: its tag's prefix and wanted
// CRC, emitter settings file, appearance kind and file, and its node's
// place.
struct sEmitterSpec {
    const char* prefix;
    u32 crc;
    const char* settings;
    s32 appearance;
    const char* look;
    FcVector place;
};

// A root node with one child node per spec, each holding its controlled
// emitter item, in table order; null when out of memory.
FiObject* MakeEmitterScene(const sEmitterSpec* specs, size_t count);
// Writes the object and destroys it; false (said on standard error) when it
// is null or could not be written.
bool WriteScene(const std::string& dir, const std::string& name, FiObject* scene, tContentWriter write);

// The explosion effects' particle scenes, each a root node with controlled
// emitter items whose control tags hash to the CRCs the effects know:
//   particles/mini_explosion_scene.fab          a damaged blade's small
//                                               explosion (flame, smoke,
//                                               paint and black flakes,
//                                               sparks, clods)
//   graphics/sfx/debris/explosion_cloud.fab     the cloud of a destroyed
//                                               blade (flame, smoke, glow,
//                                               flakes)
//   graphics/sfx/debris/debris_scene_<1..4>.fab a burning piece of debris
//                                               (smoke, fire, flakes)
bool WriteExplosionContent(const std::string& dir, tContentWriter write);

// A tag that starts with prefix and whose CrcOfName is crc: the prefix
// itself when it already hashes there, else the prefix, "_" and ten
// letters chosen by solving the CRC's linear equations.
std::string TagWithCrc(const std::string& prefix, u32 crc);

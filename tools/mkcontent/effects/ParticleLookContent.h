#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>

// "scenes/particle_looks.fab": one emitter item of each particle look
// (billboard, streak, trail, cornflake, flat trail), spaced along x by
// kParticleLookSpacing, each with the appearance settings of its look, so
// that each can be looked at on its own.
constexpr float kParticleLookSpacing = 12.0f;
bool WriteParticleLookContent(const std::string& dir, tContentWriter write);

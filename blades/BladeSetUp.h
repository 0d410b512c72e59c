#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class qcBladeProxy;

// A blade proxy made ready to race for one player. The control method is
// the player's: 0 a human player (qiPlayer::kControlHuman), 1 the
// time-trial ghost, 2 an AI player (qiPlayer::kControlAI).
constexpr u32 kGhostControlMethod = 1;
//
// The set-up scenes of a control method: "audio/player_blade_setup.fab"
// (human and ghost) or "audio/ai_blade_setup.fab" (AI), the sounds the blade
// makes, and "particles/player_blade_setup.fab", its contact and damage
// effects.
const char* GetSoundSetUpFileName(u32 controlMethod);
const char* GetParticleSetUpFileName(u32 controlMethod);

// Loads the proxy of a blade number (0 to 11) and prepares it: its blade
// number; a fixed camera named "CAM_Bumper" becomes a bumper camera; the
// sound set-up scene as the avatar's first child; the avatar's channels
// item (made when the avatar's first item is none) reading the proxy's
// channels, with "glow_channel" driven by the proxy's "glow"; then
// SetUpBladeEffects. Null with error naming the file when the proxy file
// cannot be read; a missing set-up scene leaves the proxy without it.
qcBladeProxy* SetUpBladeProxyVisuals(u32 blade, u32 controlMethod, FcString& error);

// The proxy's damage explosion markers (up to ten) taken out of its scene,
// the controlled emitters of its scene bound to it, and its particle set-up
// scene (the effects archive's next blade scene when one is loaded, else the
// control method's file) bound and hung first under the avatar.
void SetUpBladeEffects(qcBladeProxy& proxy, u32 controlMethod);

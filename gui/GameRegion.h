#pragma once

#include "core/CoreTypes.h"

// The console's game region: 1 North America, 2 Japan, 4 rest of the world.
inline constexpr u32 kRegionNorthAmerica = 1;
inline constexpr u32 kRegionJapan = 2;
inline constexpr u32 kRegionRestOfWorld = 4;

// The platform setting "region" (a name or its code); rest of the world when
// unset or not one of the three, so that the language setting counts.
u32 GetGameRegion();
// Registers "region" with the platform settings.
void RegisterGameRegionSetting();

// The name of the game's text language: "german", "french", "spanish" or
// "italian" by the console's language in regions 2 and 4, else "english";
// "unknown" for a console with no language.
const char* GetLanguageName();

#pragma once

#include "core/CoreTypes.h"

// The GUI texture table: one resource name per GUI texture number. Rows
// 143-154, 155-166 and 167-178 are the frames of the spinning gold, silver
// and bronze medals; row 0 is the fallback of every row that fails.
constexpr u32 kGuiTextureCount = 192;
constexpr u32 kGoldMedalFrames = 143;
constexpr u32 kSilverMedalFrames = 155;
constexpr u32 kBronzeMedalFrames = 167;
constexpr u32 kMedalFrameCount = 12;
constexpr u32 kHighlightTexture = 4;

// The resource name of a row; null past the table.
const char* GetGuiTexturePath(u32 row);

// The preview scenes: slots 0-11 the blades' set-up scenes, 12-23 the
// pilots' looping set-up scenes on their blades.
constexpr u32 kPreviewSlots = 24;
constexpr u32 kBladePreviewSlots = 12;
// The file of a preview slot; null past the table.
const char* GetPreviewFileName(u32 slot);
// The blade (in preview order) and the pilot of a pilot slot's scene.
const char* GetPreviewBladeName(u32 blade);
const char* GetPreviewPilotName(u32 character);
// The blade each character's loop stands on, by character.
const char* GetPilotPreviewBlade(u32 character);

#pragma once

#include "core/CoreTypes.h"
#include "services/resource/FcResourcePtr.h"

class FcFont;

// The four shared fonts of every on-screen text: 0 large, 1 and 2 medium
// (one font, shared by name), 3 small (by language).
struct qsGameFonts {
    static constexpr u32 kCount = 4;

    FcResourcePtr fonts[kCount];

    FcFont* Get(u32 index) const;
};

// The process-wide table; every entry null until the "fonts" stage loads it.
qsGameFonts& GetGameFonts();
// The file of an entry for a language name ("english", "french" ...).
const char* GetGameFontFile(u32 index, const char* language);
// Loads (or finds) each entry's font; the new reference is taken before the
// old one is released. A font that cannot be loaded leaves its entry null.
void LoadGameFonts(qsGameFonts& table);
void ReleaseGameFonts(qsGameFonts& table);
// Draws what each font has queued, then sets it back to opaque white, scale
// 1 and no slant.
void FlushGameFonts(qsGameFonts& table);

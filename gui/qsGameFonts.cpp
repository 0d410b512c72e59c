/*
 * Keeps four shared fonts in one process-wide table. LoadGameFonts picks each entry's file by
 * index and language and stores the loaded resource, FlushGameFonts draws and resets what the
 * entries hold, and ReleaseGameFonts lets the references go. Other code reaches a font through
 * Get, which has to be ready for an empty entry.
 */
#include "gui/qsGameFonts.h"

#include "graphics/twod/FcFont.h"
#include "gui/GameRegion.h"
#include "services/resource/FiResource.h"

#include <cstring>

FcFont* qsGameFonts::Get(u32 index) const
{
    // Null stands both for an index of 4 or more and for an entry not loaded. The cast relies on
    // LoadGameFonts asking for the FcFont class.
    return index < kCount ? static_cast<FcFont*>(fonts[index].Get()) : nullptr;
}

qsGameFonts& GetGameFonts()
{
    static qsGameFonts table;
    return table;
}

const char* GetGameFontFile(u32 index, const char* language)
{
    switch (index) {
    case 0:
        return "graphics/fonts/agency_26.fab";
    case 1:
    case 2:
        return "graphics/fonts/agency_18.fab";
    case 3:
        // The match is exact, so any other name, "english" included, gets the plain file.
        if (std::strcmp(language, "french") == 0) {
            return "graphics/fonts/arial_12_french.fab";
        }
        if (std::strcmp(language, "spanish") == 0) {
            return "graphics/fonts/arial_12_spanish.fab";
        }
        if (std::strcmp(language, "italian") == 0) {
            return "graphics/fonts/arial_12_italian.fab";
        }
        return "graphics/fonts/arial_12.fab";
    default:
        return nullptr;
    }
}

void LoadGameFonts(qsGameFonts& table)
{
    const char* language = GetLanguageName();
    for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
        // The holder takes the new reference before it lets the old one go.
        table.fonts[i] = LoadResource(FcFont::GetStaticClass(), GetGameFontFile(i, language));
    }
}

void ReleaseGameFonts(qsGameFonts& table)
{
    for (FcResourcePtr& font : table.fonts) {
        font.Release();
    }
}

void FlushGameFonts(qsGameFonts& table)
{
    for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
        // Empty entries are skipped, so a flush before loading does nothing.
        if (FcFont* font = table.Get(i)) {
            font->Flush();
            font->colour[0] = 1.0f;
            font->colour[1] = 1.0f;
            font->colour[2] = 1.0f;
            font->colour[3] = 1.0f;
            font->scale = 1.0f;
            font->slant = 0.0f;
            font->letter_spacing = 0.0f;
        }
    }
}

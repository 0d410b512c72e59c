#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class qcClient;
struct qsInGameMenuState;

// One player of the session as the lobby's band shows it: the portrait's
// top-left corner, the name's bottom-left corner and colour, and the voice
// glyph of the online icon font (0: none) with its place and alpha.
struct qsSessionPlayerRow {
    static constexpr u16 kNoGlyph = 0;
    static constexpr u16 kCommunicator = 6;
    static constexpr u16 kMuted = 7;
    static constexpr u16 kNoCommunicator = 8;

    u32 slot = 0;
    u32 character = 0;
    float portrait_x = 0.0f;
    float portrait_y = 0.0f;
    float name_x = 0.0f;
    float name_y = 0.0f;
    bool ready = false;
    FcString name;
    u16 glyph = kNoGlyph;
    float glyph_x = 0.0f;
    float glyph_y = 0.0f;
    float glyph_alpha = 1.0f;
};

// The band and its layout: four players a column from (50, 140), the
// fifth on at x 350.
struct qsSessionPlayerList {
    static constexpr float kBandY = 100.0f;
    static constexpr float kBandHeight = 192.0f;
    static constexpr float kBandAlpha = 0.4f;
    static constexpr float kFirstX = 50.0f;
    static constexpr float kSecondX = 350.0f;
    static constexpr float kTopY = 140.0f;
    static constexpr float kPortraitSize = 30.0f;
    static constexpr u32 kColumn = 4;
};

// The rows of the session's players in slot order, with their voice facts
// in a network game (none in split screen).
FcArray<qsSessionPlayerRow> LayoutSessionPlayerList(const qsInGameMenuState& state, const qcClient& client);
// Draws the band with every row: ready names green, the others yellow.
void DrawSessionPlayerList(qsInGameMenuState& state, qcClient& client);

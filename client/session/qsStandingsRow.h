#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

struct qsDisplayMode;
struct qsRaceResult;

// The screen the standings board and the prompt box are laid out on: the
// display's size and its title-safe rectangle, in pixels.
struct qsBoardScreen {
    float width = 640.0f;
    float height = 480.0f;
    float safe_left = 0.0f;
    float safe_right = 640.0f;
    float safe_top = 0.0f;
    float safe_bottom = 480.0f;

    // The display mode's; a mode without a size takes the fallback size,
    // one without a safe rectangle gets the standard one for its size.
    static qsBoardScreen From(const qsDisplayMode& mode, u32 fallbackWidth, u32 fallbackHeight);
};

// One framed row of the standings board: where its pieces go and the texts
// they show. Made without drawing so the layout and the texts can be
// checked on their own.
struct qsStandingsRow {
    static constexpr float kRowHeight = 46.0f;

    float alpha = 0.0f;
    // The frame's inner rectangle is cx - w/2 .. cx + w/2 by y - 3 .. y + 3.
    float cx = 0.0f;
    float w = 0.0f;
    float y = 0.0f;
    float place_x = 0.0f;
    float portrait_x = 0.0f;
    bool portrait = false;  // the character index names a portrait
    float name_x = 0.0f;
    float best_x = 0.0f;
    float time_x = 0.0f;
    FcString place;
    FcString name;
    FcString best;
    FcString time;

    // The row of a result at a position (1 at the top) with the reveal's
    // opacity. time is the running time passed from row to row (0 before
    // the first); winnerTime the winner's total race time; name the name to
    // show.
    static qsStandingsRow Make(const qsRaceResult& result, u32 position, float alpha, float& time, float winnerTime,
                               const FcString& name, const qsBoardScreen& screen, float boardTop);
    // A row's opacity at height y: faded in under the top of the safe area
    // and out towards the bottom of the screen, clamped to [0, 1].
    static float Opacity(float alpha, float y, const qsBoardScreen& screen);
    // Whether the row shows the profile's name rather than its own: a human
    // row, the only human of a race that is not a network game, and a
    // profile that has been given a name.
    static bool ShowsProfileName(const qsRaceResult& result, u32 humanPlayers, bool profileNamed, bool networkGame);
};

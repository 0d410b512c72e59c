/*
 * Works out the standings board's geometry and texts without drawing anything. A qsBoardScreen is
 * made first from the display mode, and each row is then placed and faded against it. The rows are
 * linked by the running time the caller passes along, so they have to be made from position 1
 * downwards with the same variable.
 */
#include "client/session/qsStandingsRow.h"

#include "client/session/qsRaceResult.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/qsDisplayMode.h"

#include <algorithm>
#include <cstdio>

namespace {

FcString Minutes(float seconds)
{
    char text[32];
    FormatMinutesSeconds(seconds, text, sizeof text);
    return FcString(text);
}

FcString Joined(const char* before, const FcString& middle, const char* after)
{
    char text[64];
    // Longer texts are cut to 63 characters, and the result is terminated either way.
    std::snprintf(text, sizeof text, "%s%s%s", before, middle.GetChars(), after);
    return FcString(text);
}

}  // namespace

qsBoardScreen qsBoardScreen::From(const qsDisplayMode& mode, u32 fallbackWidth, u32 fallbackHeight)
{
    qsDisplayMode sized = mode;
    if (sized.width == 0 || sized.height == 0) {
        sized.width = fallbackWidth;
        sized.height = fallbackHeight;
        // Emptying the horizontal range is enough to make the next test fail the old rectangle,
        // which belonged to no valid size, and have a new one made for the fallback size.
        sized.safe_right = 0;
        sized.safe_left = 0;
    }
    if (sized.safe_right <= sized.safe_left || sized.safe_bottom <= sized.safe_top) {
        sized.SetTitleSafeArea();
    }
    qsBoardScreen screen;
    screen.width = static_cast<float>(sized.width);
    screen.height = static_cast<float>(sized.height);
    screen.safe_left = static_cast<float>(sized.safe_left);
    screen.safe_right = static_cast<float>(sized.safe_right);
    screen.safe_top = static_cast<float>(sized.safe_top);
    screen.safe_bottom = static_cast<float>(sized.safe_bottom);
    return screen;
}

float qsStandingsRow::Opacity(float alpha, float y, const qsBoardScreen& screen)
{
    float a = alpha;
    if (screen.safe_top > y) {
        // In this band the passed alpha plays no part, and a row at y 46 or above it on the screen
        // is fully transparent.
        a = (y - kRowHeight) / screen.safe_top;
    } else if (y > 390.0f) {
        // A safe area reaching the screen's bottom leaves no band to fade
        // in: the row keeps its opacity rather than dividing by zero.
        const float band = screen.height - screen.safe_bottom;
        if (band > 0.0f) {
            // With a height of 480 and safe_bottom at 432 the band is 48, so an opaque row at y
            // 391 gets 1 - 36 / 48 = 0.25.
            a = alpha - (y - 355.0f) / band;
        }
    }
    return std::clamp(a, 0.0f, 1.0f);
}

bool qsStandingsRow::ShowsProfileName(const qsRaceResult& result, u32 humanPlayers, bool profileNamed,
                                      bool networkGame)
{
    return result.control_method == 0 && humanPlayers == 1 && profileNamed && !networkGame;
}

qsStandingsRow qsStandingsRow::Make(const qsRaceResult& result, u32 position, float alpha, float& time,
                                    float winnerTime, const FcString& name, const qsBoardScreen& screen,
                                    float boardTop)
{
    qsStandingsRow row;
    row.cx = screen.width / 2.0f;
    row.w = (screen.safe_right - screen.safe_left) - 50.0f;
    // Positions start at 1, since 0 would wrap the unsigned subtraction. Position 3 lies 112 below
    // boardTop.
    row.y = static_cast<float>(position - 1) * kRowHeight + boardTop + 20.0f;
    row.alpha = Opacity(alpha, row.y, screen);

    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(position));
    row.place = FcString(number);
    // Each column is measured from an earlier one, so moving this one shifts all the rest. On a
    // 640 wide screen that is all safe area, w is 590 and the place, name, best and time columns
    // fall at 50, 207.5, 385 and 498.
    row.place_x = row.cx - row.w / 2.0f + 25.0f;
    row.portrait = result.character < 12;
    row.portrait_x = row.place_x + row.w / 8.0f - 30.0f;
    row.name_x = row.place_x + row.w / 4.0f + 10.0f;
    row.name = name;
    row.best_x = row.name_x + row.w / 4.0f + 30.0f;
    row.best = Joined("( ", Minutes(result.best_lap), " )");
    row.time_x = row.best_x + row.w / 5.0f - 5.0f;
    if (position == 1) {
        row.time = Minutes(result.total_time);
        // The first row starts the running time afresh, whatever the caller passed in.
        time = result.total_time;
    } else {
        // Every later row is at least a hundredth behind the one above, so
        // two blades crossing the line together never read the same gap.
        const float t = std::max(result.total_time, time + 0.01f);
        // The raised time is handed on, so ties spread out: with a winner at 90.00, two more
        // results of 90.00 become 90.01 and 90.02.
        time = t;
        row.time = Joined("+ ", Minutes(t - winnerTime), "");
    }
    return row;
}

// The results bookkeeping, the standings board and the controller prompt
// box drawn over the race picture.
#include "client/session/qcClient.h"

#include "client/session/qcClientPlayer.h"
#include "client/session/qsPromptBox.h"
#include "client/session/qsStandingsRow.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/PromptButtons.h"
#include "gui/qcLoadingScreen.h"
#include "gui/qsGameFonts.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiProgressDatabase.h"
#include "server/race/sLapData.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <algorithm>

namespace {

// Keeps one result per player slot and turns the finished ones into a standings board that fades
// in row by row, and draws a framed prompt box. Results are cleared and refilled from the seated
// players, then overwritten as players finish. Each frame the board's step moves revealed_count
// and reveal_fraction on, the hold test tells whether the board must stay, and drawing orders the
// results again and reads the same two values for each row's opacity. The board must be reset
// before a new showing, since the skip flag, the hold time and the reveal otherwise carry over.
constexpr float kBorder = 30.0f;
// A row's frame is as high as a row's step (6 + 2 x 20 = 46), so that the
// rows stack edge to edge instead of overlapping their rims.
constexpr float kRowBorder = 20.0f;

// Nine pieces of the corner art around the rectangle, standing out the
// border on each side.
void DrawFrame(float x0, float y0, float x1, float y1, float alpha, float borderY = kBorder)
{
    // Without the corner art no frame is drawn, but callers go on to draw their text.
    FiTextureImage* art = qcLoadingScreen::Get().GetCornerArt();
    if (art == nullptr) {
        return;
    }
    // The sides stand out by 30 whatever borderY is; only the height of the rim varies. A row at y
    // = 100 passes 97 and 103 with a border of 20, so ys becomes 77, 97, 103, 123.
    const float xs[4] = {x0 - kBorder, x0, x1, x1 + kBorder};
    const float ys[4] = {y0 - borderY, y0, y1, y1 + borderY};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    DrawCornerArtGrid(art, xs, ys, white, alpha);
}

qsBoardScreen ScreenOf(const qsDisplayMode& mode)
{
    // Without a device the layout is worked out for 640 x 480, so callers always get a usable
    // screen.
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    return qsBoardScreen::From(mode, device != nullptr ? device->GetWidth() : 640,
                               device != nullptr ? device->GetHeight() : 480);
}

}  // namespace

void qcClient::ResetResults()
{
    // Every slot is wiped first, so an empty one keeps no result from an earlier race. An occupied
    // slot has has_result set at once with no times yet; OrderStandings also asks for finished[i],
    // which keeps such a row off the board.
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        qsRaceResult& result = results[i];
        result = qsRaceResult{};
        if (const qcClientPlayer* player = players[i]) {
            result.has_result = true;
            result.control_method = player->control_method;
            result.character = player->profile.character;
            result.name = player->profile.name;
        }
    }
    winner_time = 0.0f;
}

void qcClient::SetResult(const qcClientPlayer& player, bool placed)
{
    if (player.pid >= kPlayerSlots) {
        return;
    }
    qsRaceResult& result = results[player.pid];
    // Only times and place are written. Name, character and control method stay as ResetResults
    // copied them from the profile.
    result.best_lap = player.lap_data.best_lap_time;
    result.total_time = player.lap_data.total_race_time;
    result.has_result = true;
    // Zero means "no place": OrderStandings then lists the row after the placed ones. A position
    // of zero or less is treated the same way, which also keeps the cast to unsigned from
    // producing a huge place.
    result.final_place = placed && player.lap_data.overall_position > 0
                             ? static_cast<u32>(player.lap_data.overall_position)
                             : 0;
}

void qcClient::ResetStandingsBoard(const qsDisplayMode& mode)
{
    // Row 1 is the one fading in from the start; revealed_count names the row in progress, not the
    // number of rows completed.
    revealed_count = 1;
    reveal_fraction = 0.0f;
    board_hold = 0.0f;
    board_skipped = false;
    board_top = ScreenOf(mode).safe_top + 10.0f;
}

// Latches the skip when any occupied local slot presses its button. A later frame without a press
// doesn't clear it; ResetStandingsBoard does.
void qcClient::NoteBoardSkip()
{
    for (const qsLocalPlayer& slot : local_players) {
        if (slot.player != nullptr && qcYoke::IsPositivePressEdge(slot.yoke.menu_a)) {
            board_skipped = true;
        }
    }
}

bool qcClient::HoldStandingsBoard(float dt)
{
    NoteBoardSkip();
    // A skip ends the hold at once, even with rows still to be revealed.
    if (board_skipped) {
        return false;
    }
    qcClientPlayer* racing[kPlayerSlots] = {};
    // Only racers who have finished are waited for. With 4 racing and 2 finished, shown is 2: the
    // hold timer stands still while revealed_count is 1 or 2 and runs from 3. If a third then
    // finishes, the board waits for that row, and the time already held is kept.
    const u32 shown = std::min(GetRacingPlayers(racing), finish_count);
    if (revealed_count <= shown) {
        return true;
    }
    board_hold += dt;
    return board_hold < kBoardHoldSeconds;
}

void qcClient::StepStandingsBoard(float dt)
{
    qcClientPlayer* racing[kPlayerSlots] = {};
    const u32 racers = GetRacingPlayers(racing);
    if (revealed_count <= racers && revealed_count <= finish_count) {
        // A row takes a quarter of a second to fade in, about 15 frames at 60 a second. Overshoot
        // is dropped and one call completes at most one row, so a dt of 0.5 still reveals just
        // one.
        reveal_fraction += 4.0f * dt;
        if (reveal_fraction >= 1.0f) {
            ++revealed_count;
            reveal_fraction = 0.0f;
        }
    }
}

int qcClient::CompareResults(const qsRaceResult& a, const qsRaceResult& b)
{
    if (a.total_time < b.total_time) {
        return -1;
    }
    return a.total_time > b.total_time ? 1 : 0;
}

// Fills rows with the finished results in board order and returns their count; rows needs room for
// kPlayerSlots pointers. The pointers lead into results and standings_lines, so the unplaced ones
// hold only until the next call rewrites those lines.
u32 qcClient::OrderStandings(const qsRaceResult** rows) const
{
    const qsRaceResult* placed[kPlayerSlots] = {};
    u32 placedCount = 0;
    u32 unplacedCount = 0;
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        const qsRaceResult& result = results[i];
        if (!result.has_result || finished[i] == 0) {
            continue;
        }
        if (result.final_place != 0) {
            placed[placedCount++] = &result;
        } else if (unplacedCount < standings_lines.count) {
            // Unplaced results are copied because their place is filled in below; results itself
            // must keep its zero, or the next call would sort them among the placed.
            standings_lines[unplacedCount++] = result;
        }
    }
    // The order comes from total time, not from the value of final_place. The stable sort leaves
    // equal times in slot order, so tied rows don't swap between frames.
    std::stable_sort(placed, placed + placedCount, [](const qsRaceResult* a, const qsRaceResult* b) {
        return CompareResults(*a, *b) < 0;
    });
    u32 n = 0;
    for (u32 i = 0; i < placedCount; ++i) {
        rows[n++] = placed[i];
    }
    // The rows without a place follow, showing their position as place.
    for (u32 i = 0; i < unplacedCount; ++i) {
        qsRaceResult& line = standings_lines[i];
        // After three placed rows n is 3, so the first unplaced row shows 4 and the next 5.
        line.final_place = n + 1;
        rows[n++] = &line;
    }
    return n;
}

// Picks the name in order of preference: the profile's name where the row rules allow it, then the
// character's localised short name for an unnamed pilot, then the name stored with the result. An
// unnamed pilot whose character is out of range gets the empty stored name.
FcString qcClient::GetStandingsName(const qsRaceResult& result) const
{
    const qiProgressDatabase* progress = GetProgressDatabase();
    const char* profile = progress != nullptr ? progress->GetProfileName() : nullptr;
    if (qsStandingsRow::ShowsProfileName(result, static_cast<u32>(CountHumanPlayers()), profile != nullptr,
                                         IsNetworkGame())) {
        return FcString(profile);
    }
    // A pilot the game gave no name is shown by its character's.
    if (result.name.IsEmpty() && result.character < kPortraits) {
        return GetLocalisedStringRegistry().Lookup(FcString("player_short_") + GetPortraitName(result.character));
    }
    return result.name;
}

bool qcClient::ShowsStandingsTitle() const
{
    // The bottom line is left out only while a network race is still in the racing state.
    return !(state == kStateRacing && IsNetworkGame());
}

void qcClient::DrawStandingsBoard(const qsDisplayMode& mode)
{
    // The signed-in players' statistics start with the board; a refused
    // read is asked again on the next frame.
    if (const qiClientOnlineManager* online = GetClientOnlineManager()) {
        if (stats_state == 0 && (online->IsLoggedOn() || online->IsSilentlySignedIn())) {
            BeginOnlineStats();
        }
    }
    const qsBoardScreen screen = ScreenOf(mode);
    BeginScreenBatch(screen.width, screen.height);
    qsGameFonts& fonts = GetGameFonts();
    if (FcFont* small = fonts.Get(3)) {
        small->colour[0] = small->colour[1] = small->colour[2] = small->colour[3] = 1.0f;
    }
    const qsRaceResult* rows[kPlayerSlots] = {};
    const u32 n = OrderStandings(rows);
    float time = 0.0f;
    for (u32 i = 0; i < n; ++i) {
        const u32 position = i + 1;
        if (position > revealed_count) {
            break;
        }
        // Rows before the one in progress are opaque. With revealed_count 3 and reveal_fraction
        // 0.5, rows 1 and 2 draw at 1, row 3 at 0.5, and the loop stops at row 4.
        const float alpha = position < revealed_count ? 1.0f : reveal_fraction;
        DrawStandingsRow(screen, *rows[i], position, alpha, time);
    }
    if (ShowsStandingsTitle()) {
        if (FcFont* small = fonts.Get(3)) {
            const char* key = IsStatsBusy() ? "live_updating_stats" : "hud_continue";
            const FcString title = WithPromptButtons(GetLocalisedStringRegistry().Lookup(FcString(key)));
            small->DrawText(screen.width / 2.0f, screen.safe_bottom - 10.0f, title.GetChars(),
                            FcFont::kAlignCentre | FcFont::kAlignBottom);
        }
    }
    FlushGameFonts(fonts);
    FcPrimitiveBatch::Get().End();
}

void qcClient::DrawStandingsRow(const qsBoardScreen& screen, const qsRaceResult& result, u32 position, float alpha,
                                float& time)
{
    // A board_top that was never set, or isn't positive, falls back to the same offset
    // ResetStandingsBoard uses.
    const float top = board_top > 0.0f ? board_top : screen.safe_top + 10.0f;
    const qsStandingsRow row =
        qsStandingsRow::Make(result, position, alpha, time, winner_time, GetStandingsName(result), screen, top);
    // Tested after Make, so the running time has been handed through even for a row that isn't
    // drawn yet.
    if (row.alpha <= 0.0f) {
        return;
    }
    DrawFrame(row.cx - row.w / 2.0f, row.y - 3.0f, row.cx + row.w / 2.0f, row.y + 3.0f, row.alpha, kRowBorder);
    if (row.portrait) {
        FiTextureImage* portrait = static_cast<FiTextureImage*>(portraits[result.character].Get());
        if (portrait != nullptr) {
            const float white[3] = {1.0f, 1.0f, 1.0f};
            DrawQuad(white, row.portrait_x - 16.0f, row.y - 16.0f, 32.0f, 32.0f, row.alpha, portrait);
        }
    }
    FcFont* font = GetGameFonts().Get(2);
    if (font == nullptr) {
        return;
    }
    font->colour[0] = font->colour[1] = font->colour[2] = 1.0f;
    font->colour[3] = row.alpha;
    const float y = row.y - 2.0f;
    const u32 flags = FcFont::kAlignMiddle;
    font->DrawText(row.place_x, y, row.place.GetChars(), flags);
    font->DrawText(row.name_x, y, row.name.GetChars(), flags);
    font->DrawText(row.best_x, y, row.best.GetChars(), flags);
    font->DrawText(row.time_x, y, row.time.GetChars(), flags);
    font->Flush();
    // The font is shared, so its opacity is put back once the row is flushed; otherwise a
    // half-faded row would dim whatever next draws with it.
    font->colour[3] = 1.0f;
}

void qcClient::DrawControllerPrompt(const qsDisplayMode& mode)
{
    const qsBoardScreen screen = ScreenOf(mode);
    FcFont* font = GetGameFonts().Get(2);
    // The box is sized even without a font, using a line height of 16, so the frame still appears.
    const float lineHeight = font != nullptr ? font->height : 16.0f;
    const qsPromptBox box = qsPromptBox::Make(screen, prompt_lines.count, lineHeight);
    BeginScreenBatch(screen.width, screen.height);
    DrawFrame(box.x0, box.y0, box.x1, box.y1, 1.0f);
    if (font != nullptr) {
        font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
        const float cx = (box.x0 + box.x1) / 2.0f;
        font->DrawText(cx, box.title_y, prompt_title.GetChars(), FcFont::kAlignCentre);
        float y = box.first_line_y;
        // The single message stands in for the lines when there are none, at the height the first
        // line would take.
        if (prompt_lines.count == 0) {
            font->DrawText(cx, y, prompt_message.GetChars(), FcFont::kAlignCentre);
        }
        for (const FcString& line : prompt_lines) {
            font->DrawText(cx, y, line.GetChars(), FcFont::kAlignCentre);
            y += lineHeight;
        }
    }
    FlushGameFonts(GetGameFonts());
    FcPrimitiveBatch::Get().End();
}

// The standings board's bookkeeping and layout without drawing: the rows'
// texts and gaps, their order, the reveal's timing, the name a row shows
// and the prompt box's size.
#include "HudTestSupport.h"
#include "QuietServerConnection.h"

#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qsOverlayPlan.h"
#include "client/session/qsPromptBox.h"
#include "client/session/qsRaceResult.h"
#include "client/session/qsStandingsRow.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "server/race/qiPlayer.h"
#include "server/race/sLapData.h"
#include "tests/support/tsNamedProfileDatabase.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

qsBoardScreen Screen640()
{
    qsDisplayMode mode;
    mode.width = 640;
    mode.height = 480;
    mode.SetTitleSafeArea();
    return qsBoardScreen::From(mode, 0, 0);
}

qsRaceResult Result(const char* name, float total, float best, u32 place, u32 character = 0)
{
    qsRaceResult r;
    r.has_result = true;
    r.name = name;
    r.total_time = total;
    r.best_lap = best;
    r.final_place = place;
    r.character = character;
    return r;
}

// A started client with players on another console (no local slots).
struct tBoardSession {
    qcClient* client = qcClient::Create();
    tQuietServerConnection server;
    tBoardSession()
    {
        client->server = &server;
        client->Start(nullptr);
        client->ConnectToServer(0);
    }
    ~tBoardSession()
    {
        client->server = nullptr;
        client->Stop();
        client->Destroy();
    }
    qcClient* operator->() const { return client; }
    void AddRacer(u8 player, const char* name, u8 controlMethod = 1, u32 character = 0)
    {
        qsPlayerInfo info;
        info.name = name;
        info.character = character;
        client->PlayerAdded(1, 0, player, 0, info, controlMethod, qiPlayer::kStateRacing);
        ASSERT_NE(client->GetPlayer(player), nullptr);
    }
};

}  // namespace

// Rows one after another: the winner's time, then gaps to it, never less
// than a hundredth behind the row above (two blades 0.004 s apart).
TEST(StandingsBoard, RowsShowTheWinnersTimeThenGapsAtLeastAHundredthApart)
{
    const qsBoardScreen screen = Screen640();
    struct sCase {
        float total;
        float best;
        const char* time;
        const char* best_text;
        float running;
    };
    const sCase cases[] = {
        {60.0f, 19.5f, "1:00.00", "( 0:19.50 )", 60.0f},
        {60.004f, 19.75f, "+ 0:00.01", "( 0:19.75 )", 60.01f},
        {60.004f, 20.0f, "+ 0:00.02", "( 0:20.00 )", 60.02f},
        {75.5f, 21.25f, "+ 0:15.50", "( 0:21.25 )", 75.5f},
        {135.25f, 40.0f, "+ 1:15.25", "( 0:40.00 )", 135.25f},
    };
    float running = 0.0f;
    u32 position = 1;
    for (const sCase& c : cases) {
        const qsStandingsRow row = qsStandingsRow::Make(Result("A", c.total, c.best, position, 3), position, 1.0f,
                                                        running, 60.0f, FcString("Name"), screen, 45.0f);
        EXPECT_STREQ(row.time.GetChars(), c.time) << position;
        EXPECT_STREQ(row.best.GetChars(), c.best_text) << position;
        EXPECT_STREQ(row.place.GetChars(), std::to_string(position).c_str());
        EXPECT_STREQ(row.name.GetChars(), "Name");
        EXPECT_NEAR(running, c.running, 1e-4f) << position;
        EXPECT_FLOAT_EQ(row.y, 45.0f + 20.0f + 46.0f * static_cast<float>(position - 1));
        ++position;
    }
}

TEST(StandingsBoard, ARowsPiecesFollowTheSafeAreasWidth)
{
    const qsBoardScreen screen = Screen640();
    // 640 x 480 interlaced: 93% by 85% safe.
    EXPECT_FLOAT_EQ(screen.safe_left, 22.0f);
    EXPECT_FLOAT_EQ(screen.safe_right, 618.0f);
    EXPECT_FLOAT_EQ(screen.safe_top, 35.0f);
    float running = 0.0f;
    const qsStandingsRow row =
        qsStandingsRow::Make(Result("A", 1.0f, 1.0f, 1, 11), 1, 0.5f, running, 0.0f, FcString("A"), screen, 45.0f);
    const float w = 596.0f - 50.0f;
    EXPECT_FLOAT_EQ(row.cx, 320.0f);
    EXPECT_FLOAT_EQ(row.w, w);
    EXPECT_FLOAT_EQ(row.place_x, 320.0f - w / 2.0f + 25.0f);
    EXPECT_FLOAT_EQ(row.portrait_x, row.place_x + w / 8.0f - 30.0f);
    EXPECT_FLOAT_EQ(row.name_x, row.place_x + w / 4.0f + 10.0f);
    EXPECT_FLOAT_EQ(row.best_x, row.name_x + w / 4.0f + 30.0f);
    EXPECT_FLOAT_EQ(row.time_x, row.best_x + w / 5.0f - 5.0f);
    EXPECT_TRUE(row.portrait);
    EXPECT_FLOAT_EQ(row.alpha, 0.5f);
    // A character beyond the twelve has no portrait.
    EXPECT_FALSE(qsStandingsRow::Make(Result("A", 1.0f, 1.0f, 1, 12), 1, 1.0f, running, 0.0f, FcString("A"), screen,
                                      45.0f)
                     .portrait);
}

TEST(StandingsBoard, RowsFadeUnderTheSafeTopAndTowardsTheBottom)
{
    qsBoardScreen screen = Screen640();  // safe top 35, bottom 445
    struct sCase {
        float alpha;
        float y;
        float expected;
    };
    const sCase cases[] = {
        {0.7f, 200.0f, 0.7f},         // inside: the reveal's opacity
        {0.7f, 390.0f, 0.7f},         // the last height left alone
        {1.0f, 391.0f, 0.0f},         // 1 - (391 - 355) / 35 clamps to 0
        {1.0f, 360.0f, 1.0f},         // not past 390: untouched
        {1.0f, 20.0f, 0.0f},          // above the safe top: (20 - 46) / 35 clamps to 0
        {0.2f, 30.0f, 0.0f},
        {1.5f, 100.0f, 1.0f},         // clamped
    };
    for (const sCase& c : cases) {
        EXPECT_NEAR(qsStandingsRow::Opacity(c.alpha, c.y, screen), c.expected, 1e-5f) << c.y;
    }
    // A bigger bottom band fades more slowly: 480 - 400 = 80.
    screen.safe_bottom = 400.0f;
    EXPECT_NEAR(qsStandingsRow::Opacity(1.0f, 395.0f, screen), 1.0f - 40.0f / 80.0f, 1e-5f);
    // A safe area down to the screen's edge leaves the opacity as it is.
    screen.safe_bottom = 480.0f;
    EXPECT_FLOAT_EQ(qsStandingsRow::Opacity(0.6f, 420.0f, screen), 0.6f);
}

TEST(StandingsBoard, PlacedRowsSortByTimeAndUnplacedFinishersFollow)
{
    tBoardSession session;
    session->results[0] = Result("Slow", 80.0f, 20.0f, 3);
    session->results[1] = Result("NoPlace", 50.0f, 20.0f, 0);
    session->results[2] = Result("Fast", 60.0f, 20.0f, 1);
    session->results[3] = Result("NotFinished", 10.0f, 5.0f, 2);
    session->results[4] = Result("Mid", 70.0f, 20.0f, 2);
    session->results[5] = Result("AlsoNoPlace", 40.0f, 20.0f, 0);
    session->results[6] = Result("NoResult", 1.0f, 1.0f, 1);
    session->results[6].has_result = false;
    const u8 finished[8] = {1, 1, 1, 0, 1, 1, 1, 0};
    for (u32 i = 0; i < 8; ++i) {
        session->finished[i] = finished[i];
    }
    const qsRaceResult* rows[qcClient::kPlayerSlots] = {};
    const u32 n = session->OrderStandings(rows);
    const char* names[] = {"Fast", "Mid", "Slow", "NoPlace", "AlsoNoPlace"};
    ASSERT_EQ(n, 5u);
    for (u32 i = 0; i < n; ++i) {
        EXPECT_STREQ(rows[i]->name.GetChars(), names[i]) << i;
    }
    // The unplaced rows take their position as place; the results keep 0.
    EXPECT_EQ(rows[3]->final_place, 4u);
    EXPECT_EQ(rows[4]->final_place, 5u);
    EXPECT_EQ(session->results[1].final_place, 0u);

    const qsRaceResult a = Result("a", 1.0f, 0.0f, 1);
    const qsRaceResult b = Result("b", 2.0f, 0.0f, 1);
    EXPECT_EQ(qcClient::CompareResults(a, b), -1);
    EXPECT_EQ(qcClient::CompareResults(b, a), 1);
    EXPECT_EQ(qcClient::CompareResults(a, a), 0);
}

// One more row every 0.25 s while enough players have finished: with four
// finishers row 4 fades in from 0.75 s and is whole at 1.0 s.
TEST(StandingsBoard, RowsAreRevealedAQuarterSecondApartUpToTheFinishers)
{
    tBoardSession session;
    for (u8 i = 0; i < 6; ++i) {
        session.AddRacer(i, "R");
    }
    session->finish_count = 4;
    session->ResetStandingsBoard(qsDisplayMode{});
    constexpr float kDt = 0.0625f;  // four steps a row, exactly
    struct sCase {
        u32 steps;  // total steps taken so far
        u32 revealed;
        float fraction;
    };
    const sCase cases[] = {
        {0, 1, 0.0f}, {1, 1, 0.25f}, {4, 2, 0.0f}, {12, 4, 0.0f}, {14, 4, 0.5f}, {16, 5, 0.0f}, {40, 5, 0.0f},
    };
    u32 taken = 0;
    for (const sCase& c : cases) {
        for (; taken < c.steps; ++taken) {
            session->StepStandingsBoard(kDt);
        }
        EXPECT_EQ(session->revealed_count, c.revealed) << c.steps;
        EXPECT_FLOAT_EQ(session->reveal_fraction, c.fraction) << c.steps;
    }
    // A fifth finisher lets the next row in.
    session->finish_count = 5;
    for (u32 i = 0; i < 4; ++i) {
        session->StepStandingsBoard(kDt);
    }
    EXPECT_EQ(session->revealed_count, 6u);
    // The board starts over with the next race, under the safe area.
    qsDisplayMode mode;
    mode.width = 640;
    mode.height = 480;
    mode.SetTitleSafeArea();
    session->ResetStandingsBoard(mode);
    EXPECT_EQ(session->revealed_count, 1u);
    EXPECT_FLOAT_EQ(session->board_top, static_cast<float>(mode.safe_top) + 10.0f);
}

// The race's end waits for the board: while rows are still to be shown,
// then three seconds; a local player's A press lets it go at once.
TEST(StandingsBoard, TheEndOfTheRaceWaitsForTheBoardUnlessAIsPressed)
{
    tBoardSession session;
    for (u8 i = 0; i < 3; ++i) {
        session.AddRacer(i, "R");
    }
    session->finish_count = 3;
    session->ResetStandingsBoard(qsDisplayMode{});
    // Rows 1 to 3 are revealing: held however long that takes.
    EXPECT_TRUE(session->HoldStandingsBoard(10.0f));
    session->revealed_count = 4;
    EXPECT_TRUE(session->HoldStandingsBoard(2.5f));
    EXPECT_FALSE(session->HoldStandingsBoard(0.5f));

    session->ResetStandingsBoard(qsDisplayMode{});
    EXPECT_FLOAT_EQ(session->board_hold, 0.0f);
    EXPECT_TRUE(session->HoldStandingsBoard(0.1f));
    session->local_players[0].player = session->GetPlayer(0);
    session->local_players[0].yoke.menu_a.changed = 1;
    session->local_players[0].yoke.menu_a.pressed = 1;
    EXPECT_FALSE(session->HoldStandingsBoard(0.1f));
    session->local_players[0].yoke.menu_a = {};
    EXPECT_FALSE(session->HoldStandingsBoard(0.1f));  // once skipped, for good
    session->local_players[0].player = nullptr;
}

TEST(StandingsBoard, TheOnlyHumanSeesTheProfileNameWhenTheProfileHasOne)
{
    qsRaceResult human = Result("Player 1", 1.0f, 1.0f, 1);
    human.control_method = 0;
    qsRaceResult ai = human;
    ai.control_method = 1;
    struct sCase {
        const qsRaceResult* row;
        u32 humans;
        bool named;
        bool network;
        bool profile;
    };
    const sCase cases[] = {
        {&human, 1, true, false, true},  {&human, 2, true, false, false}, {&human, 1, false, false, false},
        {&human, 1, true, true, false},  {&ai, 1, true, false, false},    {&human, 0, true, false, false},
    };
    for (const sCase& c : cases) {
        EXPECT_EQ(qsStandingsRow::ShowsProfileName(*c.row, c.humans, c.named, c.network), c.profile)
            << c.humans << c.named << c.network;
    }

    // Through the session: one human player on this console.
    tBoardSession session;
    session.AddRacer(0, "Player 1", 0);
    session.AddRacer(1, "Zoz", 1);
    EXPECT_EQ(session->CountHumanPlayers(), 1);
    ASSERT_EQ(GetProgressDatabase(), nullptr);
    EXPECT_STREQ(session->GetStandingsName(human).GetChars(), "Player 1");  // no database
    tsNamedProfileDatabase profile;
    SetProgressDatabase(&profile);
    EXPECT_STREQ(session->GetStandingsName(human).GetChars(), "Player 1");  // unnamed profile
    profile.name = "Maren";
    EXPECT_STREQ(session->GetStandingsName(human).GetChars(), "Maren");
    EXPECT_STREQ(session->GetStandingsName(ai).GetChars(), "Player 1");
    SetProgressDatabase(nullptr);
    // A pilot without a name shows its character's (the key without texts).
    tHudTexts noTexts;
    ai.name = FcString();
    ai.character = 4;
    EXPECT_STREQ(session->GetStandingsName(ai).GetChars(),
                 (std::string("player_short_") + GetPortraitName(4)).c_str());
}

TEST(StandingsBoard, ResultsAreResetAtTheStartAndFilledFromTheLapRecords)
{
    tBoardSession session;
    session.AddRacer(2, "Vidod", 1, 3);
    session->results[5] = Result("Stale", 9.0f, 9.0f, 4);
    session->winner_time = 12.0f;
    session->ResetResults();
    EXPECT_FALSE(session->results[5].has_result);
    EXPECT_FLOAT_EQ(session->winner_time, 0.0f);
    const qsRaceResult& r = session->results[2];
    EXPECT_TRUE(r.has_result);
    EXPECT_EQ(r.control_method, 1u);
    EXPECT_EQ(r.character, 3u);
    EXPECT_STREQ(r.name.GetChars(), "Vidod");
    EXPECT_EQ(r.final_place, 0u);
    EXPECT_FLOAT_EQ(r.total_time, 0.0f);

    qcClientPlayer& player = *session->GetPlayer(2);
    player.lap_data.overall_position = 2;
    player.lap_data.total_race_time = 95.5f;
    player.lap_data.best_lap_time = 30.25f;
    session->SetResult(player, true);
    EXPECT_EQ(r.final_place, 2u);
    EXPECT_FLOAT_EQ(r.total_time, 95.5f);
    EXPECT_FLOAT_EQ(r.best_lap, 30.25f);
    session->SetResult(player, false);
    EXPECT_EQ(r.final_place, 0u);
}

// The board of a race and of a hot lap (a flying start against the clock,
// the AI in the field): the first finisher's time heads it and the rows
// below show their gaps to it. Only the race announces its winner.
TEST(StandingsBoard, AHotLapsRowsShowGapsToTheFirstFinisherAsARacesDo)
{
    const qsBoardScreen screen = Screen640();
    for (const u8 hotLap : {0, 1}) {
        tBoardSession session;
        session.AddRacer(2, "Vidod", 1, 3);
        session.AddRacer(5, "Zoz", 1, 4);
        session->lap_count = 1;
        session->settings.hot_lap = hotLap;
        session->ResetResults();
        const struct {
            u8 player;
            float total;
            float best;
        } finishers[] = {{2, 15.29f, 13.1f}, {5, 15.75f, 14.03f}};
        u8 position = 1;
        for (const auto& f : finishers) {
            sLapData lap;
            lap.lap_count = 1;
            lap.overall_position = position++;
            lap.total_race_time = f.total;
            lap.best_lap_time = f.best;
            lap.last_lap_time = f.best;
            session->SetLapData(f.player, lap);
        }
        EXPECT_EQ(session->hud_message_time > 0.0f, hotLap == 0) << int(hotLap);
        const qsRaceResult* rows[qcClient::kPlayerSlots] = {};
        ASSERT_EQ(session->OrderStandings(rows), 2u) << int(hotLap);
        float running = 0.0f;
        const char* const expected[] = {"0:15.29", "+ 0:00.46"};
        for (u32 i = 0; i < 2; ++i) {
            const qsStandingsRow row = qsStandingsRow::Make(*rows[i], i + 1, 1.0f, running, session->winner_time,
                                                            rows[i]->name, screen, 45.0f);
            EXPECT_STREQ(row.time.GetChars(), expected[i]) << int(hotLap) << " row " << i + 1;
        }
    }
}

TEST(StandingsBoard, ThePromptBoxGrowsALineHeightForEachWrappedLine)
{
    const qsBoardScreen screen = Screen640();
    const float width = (618.0f - 22.0f) * 2.0f / 3.0f;
    for (u32 lines = 0; lines < 4; ++lines) {
        const qsPromptBox box = qsPromptBox::Make(screen, lines, 16.0f);
        EXPECT_FLOAT_EQ(box.y1 - box.y0, 16.0f * static_cast<float>(lines + 1) + 20.0f) << lines;
        EXPECT_FLOAT_EQ(box.x1 - box.x0, width);
        EXPECT_FLOAT_EQ((box.x0 + box.x1) / 2.0f, 320.0f);
        EXPECT_FLOAT_EQ((box.y0 + box.y1) / 2.0f, 240.0f);
        EXPECT_FLOAT_EQ(box.first_line_y - box.title_y, 26.0f);
    }
}

// The board is drawn over a finished race unless a menu, the popup or the
// missing-controller prompt takes its place.
TEST(StandingsBoard, TheOverlayPassDrawsTheBoardOnlyOverAFinishedRace)
{
    tBoardSession session;
    int loadedTrack = 0;
    session->p_track = reinterpret_cast<qcClientTrack*>(&loadedTrack);
    struct sCase {
        u32 state;
        bool paused;
        bool missing;
        bool board;
    };
    const sCase cases[] = {
        {qcClient::kStateFinished, false, false, true},  {qcClient::kStateFinished, false, true, false},
        {qcClient::kStateFinished, true, false, false},  {qcClient::kStateRacing, false, false, false},
        {qcClient::kStateReplay, false, false, false},
    };
    for (const sCase& c : cases) {
        session->state = c.state;
        session->paused = c.paused;
        const qsOverlayPlan plan = qsOverlayPlan::Choose(*session.client, c.missing);
        EXPECT_EQ(plan.standings_board, c.board) << c.state << c.paused << c.missing;
        EXPECT_EQ(plan.controller_prompt, c.missing);
    }
    session->state = qcClient::kStateFinished;
    session->paused = false;
    // The are-you-sure popup shows over the board.
    session->menus = new (std::nothrow) qcInRaceMenus();
    ASSERT_NE(session->menus, nullptr);
    qsPopupMenu popup;
    popup.value1 = 1;
    qsPopupMenu* const kept = session->menus->confirm_menu;
    session->menus->confirm_menu = &popup;
    EXPECT_FALSE(qsOverlayPlan::Choose(*session.client, false).standings_board);
    session->menus->confirm_menu = kept;
    session->p_track = nullptr;
}

// A race of two players on this console (split screen, or both on one
// console of a system-link or online race): the board shows over the race
// only in a network race, once both are in and the winner is known; its
// rows then take the place of both views' information blocks and dials,
// and the views keep only what a finished race shows of them.
TEST(StandingsBoard, OverARunningNetworkRaceTheBoardWaitsForThisConsolesPlayersAndTakesTheirHudsPlace)
{
    tBoardSession session;
    int loadedTrack = 0;
    session->p_track = reinterpret_cast<qcClientTrack*>(&loadedTrack);
    session->state = qcClient::kStateRacing;
    tHudRacer first(0, "Ann");
    tHudRacer second(4, "Bo");
    first.player->pid = 2;
    second.player->pid = 5;
    session->local_players[0].player = first.player;
    session->local_players[1].player = second.player;
    struct sCase {
        bool network;
        bool firstIn;
        bool secondIn;
        bool winnerKnown;
        bool board;
    };
    const sCase cases[] = {
        {true, true, true, true, true},     {true, true, false, true, false}, {true, false, true, true, false},
        {true, true, true, false, false},   {false, true, true, true, false}, {false, true, false, true, false},
    };
    for (const sCase& c : cases) {
        session->settings.online = c.network ? 1 : 0;
        session->finished[2] = c.firstIn ? 1 : 0;
        session->finished[5] = c.secondIn ? 1 : 0;
        session->hud_message_id = c.winnerKnown ? 4 : -1;
        const qsOverlayPlan plan = qsOverlayPlan::Choose(*session.client, false);
        const std::string label = std::to_string(c.network) + std::to_string(c.firstIn) + std::to_string(c.secondIn) +
                                  std::to_string(c.winnerKnown);
        EXPECT_EQ(plan.standings_board, c.board) << label;
        EXPECT_EQ(plan.hud_finished_form, c.board) << label;
        EXPECT_EQ(plan.hud_slots, 0x3u) << label;
    }
    session->local_players[0].player = nullptr;
    session->local_players[1].player = nullptr;
    session->p_track = nullptr;
}

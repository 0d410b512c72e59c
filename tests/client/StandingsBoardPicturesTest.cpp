// The standings board of eight finishers, the missing-controller prompt,
// the pause menu, the intro's instructions and the attract overlay drawn
// headless over a plain picture with the generated art,
// portraits and fonts; compared with the pictures kept in tests/client/reference within
// one step per channel (QV_UPDATE_GOLDEN=1 writes them).
#include "ClientPictureSupport.h"
#include "HudTestSupport.h"
#include "QuietServerConnection.h"

#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"

#include "client/menus/PauseMenu.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/IntroOverlays.h"
#include "cameras/qcCameraDirector.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qsOverlayPlan.h"
#include "client/session/qsViewLayout.h"
#include "core/maths/FcTransform.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"

#include <functional>
#include <memory>
#include <string>

namespace {

class StandingsPictures : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        m_client = qcClient::Create();
        m_client->server = &m_server;
        m_client->Start(nullptr);
    }
    void TearDown() override
    {
        m_client->server = nullptr;
        m_client->Stop();
        m_client->Destroy();
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_content.reset();
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    // A plain two-tone picture, then what draw puts over it.
    platform::PngImage Draw(const std::function<void(const qsDisplayMode&)>& draw)
    {
        platform::PngImage image;
        fcGraphicsDeviceXbox* device = OpenDevice("headless");
        if (device == nullptr) {
            return image;
        }
        SetApplicationGraphicsDevice(device);
        FcPrimitiveBatch::Get();
        qsGameFonts& fonts = GetGameFonts();
        LoadGameFonts(fonts);
        {
            tHudTexts texts("text/english.csv");
            m_client->LoadHudArt();
            qsDisplayMode mode;
            mode.width = device->GetWidth();
            mode.height = device->GetHeight();
            mode.SetTitleSafeArea();
            const float width = static_cast<float>(mode.width);
            const float height = static_cast<float>(mode.height);
            EXPECT_TRUE(device->BeginFrame());
            DrawPlainBackdrop(width, height);
            draw(mode);
            device->EndFrame();
        }
        EXPECT_TRUE(ReadShownPicture(*device, image));
        ReleaseGameFonts(fonts);
        return image;
    }

    void Compare(const platform::PngImage& drawn, const char* name) { CompareWithClientReference(drawn, name); }

    struct sRow {
        const char* name;
        float total;
        float best;
        u32 place;
        u32 character;
    };
    // The first count result slots filled from rows, each finished.
    void FinishRows(const sRow* rows, u32 count, u32 controlMethod)
    {
        for (u32 i = 0; i < count; ++i) {
            qsRaceResult& r = m_client->results[i];
            r.has_result = true;
            r.control_method = controlMethod;
            r.name = rows[i].name;
            r.total_time = rows[i].total;
            r.best_lap = rows[i].best;
            r.final_place = rows[i].place;
            r.character = rows[i].character;
            m_client->finished[i] = 1;
        }
        m_client->finish_count = count;
    }

    std::unique_ptr<ScopedContentVolume> m_content;
    tQuietServerConnection m_server;
    qcClient* m_client = nullptr;
};

}  // namespace

// Eight finishers, the winner first, two crossing 0.004 s apart, one
// without a place last; the last row half revealed.
TEST_F(StandingsPictures, EightFinishers)
{
    const sRow rows[qcClient::kPlayerSlots] = {
        {"Zoz", 252.81f, 49.02f, 2, 4},     {"Sun", 250.37f, 48.55f, 1, 1},    {"Rivu", 266.4f, 51.7f, 5, 10},
        {"Dodov", 252.814f, 49.3f, 3, 2},   {"Verire", 259.0f, 50.12f, 4, 8},  {"Vavezo", 271.95f, 52.0f, 6, 11},
        {"Zizor", 280.5f, 53.25f, 7, 0},    {"Deror", 301.0f, 55.5f, 0, 5},
    };
    FinishRows(rows, qcClient::kPlayerSlots, 1);
    m_client->winner_time = 250.37f;
    m_client->state = qcClient::kStateFinished;
    const platform::PngImage drawn = Draw([this](const qsDisplayMode& mode) {
        m_client->ResetStandingsBoard(mode);
        m_client->revealed_count = 8;
        m_client->reveal_fraction = 0.5f;
        m_client->DrawStandingsBoard(mode);
    });
    Compare(drawn, "standings_eight_finishers.png");
}

// A network race in which this console's one player has crossed the line
// second while others still race: the overlay pass draws the board's rows
// over the view, whose HUD keeps only its big message ("FINISH") and leaves
// the top and the corner, where its information block and dial were, to the
// rows.
TEST_F(StandingsPictures, ANetworkRacerWhoHasFinishedSeesTheBoardNotTheHudUnderIt)
{
    tRingTrack ring(32, 1800.0f, 240.0f);
    tHudRacer winner(1, "Sun");
    tHudRacer local(4, "Zoz");
    winner.player->pid = 0;
    local.player->pid = 1;
    ring.Place(winner, 6, 0.5f);
    ring.Place(local, 5, 0.25f);
    local.Blade().velocity = FcVector{0.0f, 0.0f, 180.0f};
    local.Blade().rpm = 0.7f;
    local.player->profile.human = 1;
    local.player->state = qiPlayer::kStateWinnerShown;
    const sRow rows[2] = {{"Sun", 250.37f, 48.55f, 1, 1}, {"Zoz", 252.81f, 49.02f, 2, 4}};
    FinishRows(rows, 2, 0);
    m_client->winner_time = 250.37f;
    m_client->hud_message_id = 1;
    m_client->settings.online = 1;
    m_client->state = qcClient::kStateRacing;
    int loadedTrack = 0;
    m_client->p_track = reinterpret_cast<qcClientTrack*>(&loadedTrack);
    m_client->local_players[0].player = local.player;
    const qsOverlayPlan plan = qsOverlayPlan::Choose(*m_client, false);
    EXPECT_TRUE(plan.standings_board);
    EXPECT_EQ(plan.hud_slots, 1u);
    EXPECT_TRUE(plan.hud_finished_form);
    // The HUD's textures outlive the frame that draws them.
    std::unique_ptr<qcRaceHud> made;
    const platform::PngImage drawn = Draw([&](const qsDisplayMode& mode) {
        made = std::make_unique<qcRaceHud>();
        qcRaceHud& hud = *made;
        qcRaceHud::Set(&hud);
        hud.BeginRace(3, nullptr, 0, 0);
        qcClientPlayer* players[qcClient::kPlayerSlots] = {winner.player, local.player};
        qcClientPlayer* viewPlayers[qcClient::kLocalSlots] = {local.player};
        // The last lap, then the line: "FINISH" has faded in.
        for (u32 f = 0; f < 8; ++f) {
            local.player->lap_data.lap_count = f < 2 ? 2 : 3;
            hud.Update(players, 0.05f, viewPlayers, 1, 1, 0.0f, -1, FcString());
        }
        qsViewLayout::LayoutLocalViews(m_client->local_players, qcClient::kLocalSlots, mode.width, mode.height,
                                       5000.0f);
        m_client->ResetStandingsBoard(mode);
        m_client->revealed_count = 3;
        m_client->DrawOverlays(mode);
        qcRaceHud::Set(nullptr);
    });
    made.reset();
    m_client->local_players[0].player = nullptr;
    m_client->p_track = nullptr;
    Compare(drawn, "standings_over_finished_network_view.png");
}

TEST_F(StandingsPictures, ControllerPrompt)
{
    tHudTexts texts("text/english.csv");
    LoadGameFonts(GetGameFonts());
    m_client->state = qcClient::kStateRacing;
    m_client->port_map.Set(1, &m_client->local_players[1]);
    m_client->BuildControllerPrompt();
    ReleaseGameFonts(GetGameFonts());
    ASSERT_GE(m_client->prompt_lines.count, 2u);
    const platform::PngImage drawn = Draw([this](const qsDisplayMode& mode) { m_client->DrawControllerPrompt(mode); });
    m_client->port_map.Remove(1);
    Compare(drawn, "controller_prompt.png");
}

// The pause menu, faded in, with "Options" selected.
TEST_F(StandingsPictures, PauseMenu)
{
    const platform::PngImage drawn = Draw([this](const qsDisplayMode&) {
        BuildPauseMenu(0, *m_client->menus->pause_menu, *m_client, nullptr, true);
        ASSERT_NE(m_client->menus->pause_menu->menu, nullptr);
        m_client->menus->pause_menu->menu->fade = 1.0f;
        m_client->menus->Draw(*m_client, true);
    });
    Compare(drawn, "pause_menu.png");
}

// The intro's line over the grid and over the track overview, and the empty
// line of other states.
TEST_F(StandingsPictures, IntroInstructions)
{
    EXPECT_STREQ(IntroInstructionsKey(qcClient::kStateIntro, 6), "replay_track_overview_instructions");
    EXPECT_STREQ(IntroInstructionsKey(qcClient::kStateIntro, 11), "replay_grid_instructions");
    EXPECT_EQ(IntroInstructionsKey(qcClient::kStateReplay, 6), nullptr);
    qcCameraDirector director;
    director.shot_state.list = 11;
    const platform::PngImage grid =
        Draw([](const qsDisplayMode&) { DrawIntroInstructions(qcClient::kStateIntro, true); });
    Compare(grid, "intro_instructions_grid.png");
    director.shot_state.list = 6;
    const platform::PngImage overview =
        Draw([](const qsDisplayMode&) { DrawIntroInstructions(qcClient::kStateIntro, true); });
    Compare(overview, "intro_instructions_overview.png");
}

TEST_F(StandingsPictures, AttractOverlay)
{
    // "press start" blinks: on for the first half second, then off.
    qsAttractBlink blink;
    const struct {
        float dt;
        bool on;
    } steps[] = {{0.3f, true}, {0.3f, false}, {0.4f, false}, {0.2f, true}};
    for (const auto& step : steps) {
        blink.Step(step.dt);
        EXPECT_EQ(blink.on, step.on);
    }
    qsAttractBlink::Shared() = qsAttractBlink{};
    const platform::PngImage shown = Draw([this](const qsDisplayMode& mode) {
        DrawAttractOverlay(mode, static_cast<FiTextureImage*>(m_client->logo.Get()));
    });
    Compare(shown, "attract_overlay.png");
    // Without a logo the texts are still drawn; the blink is off now.
    qsAttractBlink::Shared().on = false;
    const platform::PngImage bare = Draw([](const qsDisplayMode& mode) { DrawAttractOverlay(mode, nullptr); });
    Compare(bare, "attract_overlay_no_logo.png");
    qsAttractBlink::Shared() = qsAttractBlink{};
}

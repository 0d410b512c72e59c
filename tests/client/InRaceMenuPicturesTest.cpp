// The in-race menus drawn headless over a plain picture with the generated
// art and fonts: the split-screen pause menu, the multiplayer options with
// their online items, the post-race menu, the German quit confirmation with
// its wrapped warning, an online notice and the network cable prompt;
// compared with the pictures kept in tests/client/reference within one step
// per channel (QV_UPDATE_GOLDEN=1 writes them).
#include "ClientPictureSupport.h"
#include "HudTestSupport.h"
#include "InRaceMenusTestSupport.h"
#include "QuietServerConnection.h"

#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"

#include "client/menus/PauseMenu.h"
#include "client/menus/PostRaceMenus.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "platform/kernel/Language.h"
#include "platform/settings/PlatformSettings.h"
#include "server/race/qiPlayer.h"
#include "services/resource/FcResourceClass.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

class InRaceMenuPictures : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        client = qcClient::Create();
        client->server = &m_server;
        client->app = &m_app;
        client->Start(nullptr);
        client->ConnectToServer(0);
        Join(0, 4, "Pilot");
        Join(1, 6, "Rider");
    }
    void TearDown() override
    {
        SetClientOnlineManager(nullptr);
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_content.reset();
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
        platform::PlatformSettings::Instance().Unset("language");
    }
    void Join(u8 local, u8 player, const char* name)
    {
        ASSERT_TRUE(client->AddLocalPlayer(true, local, local, name, nullptr, 1));
        qsPlayerInfo info;
        info.name = name;
        client->PlayerAdded(client->own_connection, local, player, local, info, 0, qiPlayer::kStateRacing);
    }
    // The menus are made (in the language's texts) and drawn by draw over
    // the plain picture.
    platform::PngImage Draw(const char* texts, const std::function<void(qcInRaceMenus&)>& draw)
    {
        return DrawOverPlainBackdrop(OpenDevice("headless"), [&] {
            tHudTexts text(texts);
            client->LoadHudArt();
            draw(*client->menus);
        });
    }
    static void FadedIn(qcOverlayMenu* menu)
    {
        ASSERT_NE(menu, nullptr);
        menu->fade = 1.0f;
    }

    std::unique_ptr<ScopedContentVolume> m_content;
    tQuietServerConnection m_server;
    tcApp m_app;
    tcMenuOnline m_online;
    qcClient* client = nullptr;
};

}  // namespace

// Player 2 paused a split-screen race: the title names it.
TEST_F(InRaceMenuPictures, SplitScreenPauseMenu)
{
    const platform::PngImage drawn = Draw("text/english.csv", [this](qcInRaceMenus& menus) {
        BuildPauseMenu(6, *menus.pause_menu, *client, nullptr, true);
        FadedIn(menus.pause_menu->menu);
        menus.Draw(*client, true);
    });
    CompareWithClientReference(drawn, "in_race_pause_split_screen.png");
}

// The multiplayer options of a signed-in player with voice: the mask, the
// friends, appearing offline, the players (dimmed: nobody met yet) and the
// speakers.
TEST_F(InRaceMenuPictures, OptionsWithOnlineItems)
{
    qsOnlinePlayerInfo entry;
    entry.communicator = 1;
    m_online.players.Add(entry);
    m_online.voice = true;
    m_online.masks.Add(FcString("Robot"));
    SetClientOnlineManager(&m_online);
    const platform::PngImage drawn = Draw("text/english.csv", [this](qcInRaceMenus& menus) {
        qsInGameMenuState& state = *menus.menu_state;
        state.owner_player = 4;
        BuildOptionsMenu(state, *client, false, true);
        FadedIn(state.options_menu);
        menus.Draw(*client, true);
    });
    CompareWithClientReference(drawn, "in_race_options_online.png");
}

// The post-race menu, whole and as a leaving guest's one item (exit only).
TEST_F(InRaceMenuPictures, PostRaceMenus)
{
    const struct {
        bool exit_only;
        const char* picture;
    } cases[] = {{false, "in_race_post_race.png"}, {true, "in_race_post_race_exit_only.png"}};
    for (const auto& c : cases) {
        const platform::PngImage drawn = Draw("text/english.csv", [this, &c](qcInRaceMenus& menus) {
            BuildPostRaceMenu(*menus.post_race_menu, true, c.exit_only);
            FadedIn(menus.post_race_menu->menu);
            menus.post_race_open = 1;
            menus.Draw(*client, false);
        });
        CompareWithClientReference(drawn, c.picture);
    }
}

// A saved replay's exit menu: one item, in the title's font, under its title.
TEST_F(InRaceMenuPictures, ReplayExitMenu)
{
    const platform::PngImage drawn = Draw("text/english.csv", [this](qcInRaceMenus& menus) {
        BuildReplayExitMenu(true, *menus.replay_exit_menu);
        FadedIn(menus.replay_exit_menu->menu);
        menus.replay_exit_open = 1;
        menus.Draw(*client, false);
    });
    CompareWithClientReference(drawn, "in_race_replay_exit.png");
}

// The rows of the replay and post-race menus, one item or several, in the
// title's font or the small one: the title, each item, the selection's bar
// and cursor and the hint line each keep to their own band, in that order,
// inside the frame.
TEST_F(InRaceMenuPictures, MenuRowsNeverOverlap)
{
    Draw("text/english.csv", [this](qcInRaceMenus& menus) {
        BuildReplayExitMenu(true, *menus.replay_exit_menu);
        BuildReplaySaveMenu(true, *menus.replay_save_menu);
        qsPopupMenu exitOnly;
        BuildPostRaceMenu(exitOnly, true, true);
        const std::unique_ptr<qcOverlayMenu> exitOnlyMenu(exitOnly.menu);
        exitOnly.menu = nullptr;
        BuildPostRaceMenu(*menus.post_race_menu, true, false);
        const struct {
            const char* what;
            const qcOverlayMenu* menu;
            u32 items;
        } cases[] = {{"replay exit", menus.replay_exit_menu->menu, 1},
                     {"replay save", menus.replay_save_menu->menu, 2},
                     {"post-race, exit only", exitOnlyMenu.get(), 1},
                     {"post-race", menus.post_race_menu->menu, 3}};
        const float titleHeight = GetGameFonts().Get(2)->height;
        const float hintHeight = GetGameFonts().Get(3)->height;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_NE(c.menu, nullptr);
            const qcOverlayMenu& m = *c.menu;
            ASSERT_EQ(m.items.count, c.items);
            const float rowHeight = GetGameFonts().Get(static_cast<u32>(m.font))->height;
            // Top to bottom: each band ends where the next may begin.
            std::vector<std::pair<float, float>> bands = {{m.RowTop(-1), m.RowTop(-1) + titleHeight}};
            for (u32 i = 0; i < m.items.count; ++i) {
                bands.push_back({m.RowTop(static_cast<s32>(i)), m.RowTop(static_cast<s32>(i)) + rowHeight});
            }
            const s32 hint = static_cast<s32>(m.items.count);
            bands.push_back({m.RowTop(hint), m.RowTop(hint) + hintHeight});
            for (size_t b = 1; b < bands.size(); ++b) {
                EXPECT_LE(bands[b - 1].second, bands[b].first) << "band " << b;
            }
            // The cursor (at either end of its bob) stays within the
            // selected row's band and left of its text.
            for (const float p : {0.0f, 1.0f}) {
                float x = 0.0f;
                float y = 0.0f;
                float side = 0.0f;
                m.CursorBox(m.RowTop(static_cast<s32>(m.selected)), p, x, y, side);
                EXPECT_GE(y, bands[m.selected].second);
                EXPECT_LE(y + side, bands[m.selected + 2].first);
                EXPECT_LE(x + side, m.ItemTextX());
            }
            // Inside the frame's panel (half its border round the box).
            const float top = m.centre_y - m.height / 2.0f - m.border / 2.0f;
            const float bottom = m.centre_y + m.height / 2.0f + m.border / 2.0f;
            EXPECT_GE(bands.front().first, top);
            EXPECT_LE(bands.back().second, bottom);
        }
    });
}

// In German the unsaved replay's warning wraps inside the title-safe area.
TEST_F(InRaceMenuPictures, GermanQuitConfirmation)
{
    platform::RegisterKernelSettings();
    platform::PlatformSettings::Instance().Set("language", "german");
    const platform::PngImage drawn = Draw("text/german.csv", [this](qcInRaceMenus& menus) {
        BuildQuitConfirmMenu(true, *menus.confirm_menu, *client, "ingame_no_replay_save");
        FadedIn(menus.confirm_menu->menu);
        menus.Draw(*client, false);
    });
    CompareWithClientReference(drawn, "in_race_quit_german.png");
}

// A friend request's glyph at the top right of the race, at full pulse.
TEST_F(InRaceMenuPictures, OnlineNotice)
{
    const platform::PngImage drawn = Draw("text/english.csv", [this](qcInRaceMenus& menus) {
        menus.menu_state->state = qsInGameMenuState::kNotice;
        menus.menu_state->notice_kind = qsInGameMenuState::kNoticeFriendRequest;
        menus.menu_state->pulse = 1.0f;
        menus.Draw(*client, false);
    });
    CompareWithClientReference(drawn, "in_race_online_notice.png");
}

// The system-link lobby lost its network cable: the prompt over the picture.
TEST_F(InRaceMenuPictures, CablePrompt)
{
    const platform::PngImage drawn = Draw("text/english.csv", [this](qcInRaceMenus& menus) {
        menus.menu_state->OpenCablePrompt();
        FadedIn(menus.menu_state->cable_menu);
        menus.Draw(*client, false);
    });
    CompareWithClientReference(drawn, "in_race_cable_prompt.png");
}

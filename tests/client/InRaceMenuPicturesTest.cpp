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

TEST_F(InRaceMenuPictures, PostRaceMenu)
{
    const platform::PngImage drawn = Draw("text/english.csv", [this](qcInRaceMenus& menus) {
        BuildPostRaceMenu(*menus.post_race_menu, true, false);
        FadedIn(menus.post_race_menu->menu);
        menus.post_race_open = 1;
        menus.Draw(*client, false);
    });
    CompareWithClientReference(drawn, "in_race_post_race.png");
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

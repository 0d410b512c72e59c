// The multiplayer screens drawn headless from the generated content: the
// select screen's four panels in four states, the lobby with five players
// and their voice icons, and the split-screen select's two halves.
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "screens/multiplayer/qcLobbyScreen.h"
#include "screens/race/qcMultiplayerSelectScreen.h"
#include "screens/race/qcMultiplayerSelectScreenPS2.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "tests/screens/MultiplayerTestSupport.h"
#include "tests/screens/ScreenPicturesSupport.h"

namespace {

class MultiplayerPictures : public GuiPicturesTest {
protected:
    void SetUp() override
    {
        GuiPicturesTest::SetUp();
        m_clock.Set(0);
        m_texts = GetLocalisedStringRegistry().map;
        GetLocalisedStringRegistry().Load(FcString("text/english.csv"));
        qcProgress::ClearDefinitions();
        gui = qcGUI::Create();
        gui->unlock_all = true;
        world = std::make_unique<tsMultiplayerWorld>(gui, server, online);
        client = world->client;
        for (u32 c = 0; c < 4; ++c) {
            qcMultiplayerSelectScreen::SetJoinState(c, 0);
        }
    }
    void TearDown() override
    {
        for (u32 c = 0; c < 4; ++c) {
            qcMultiplayerSelectScreen::SetJoinState(c, 0);
        }
        world.reset();
        gui->Destroy();
        GetLocalisedStringRegistry().map = m_texts;
        GuiPicturesTest::TearDown();
    }
    template <typename Screen>
    Screen* Install(u32 slot)
    {
        return InstallForPicture<Screen>(*gui, slot);
    }
    // Frames of the screen's update with the pads read, then one drawn.
    platform::PngImage Draw(qiScreen& screen, u32 frames)
    {
        const float backdrop[3] = {0.08f, 0.1f, 0.16f};
        return DrawScreenPicture(*static_cast<fcGraphicsDeviceXbox*>(m_device), *gui, screen, frames, backdrop,
                                 [this] { world->Pads(); });
    }
    static void Compare(const platform::PngImage& drawn, const char* name) { CompareScreenPicture(drawn, name); }
    // The select screen entered with four pads: port 0 chooses its pilot,
    // port 1 its gears, port 2 is ready and port 3 has not joined.
    qcMultiplayerSelectScreen* EnterFourPanels()
    {
        world->UsePads("0 insert 0\n0 insert 1\n0 insert 2\n0 insert 3\n");
        auto* screen = Install<qcMultiplayerSelectScreen>(qcGUI::kScreenMultiplayerSelect);
        screen->title->show_status = false;
        gui->locked_port = 0;
        qsScreenHandOver::sJoinControllers.Add(0);
        qsScreenHandOver::sJoinPorts.Add(0);
        qsScreenHandOver::sJoinUserIds.Add(0);
        qsScreenHandOver::sJoinListsApplied = false;
        gui->history.count = 0;
        for (const u32 s : {1u, 10u, 5u}) {
            gui->history.Add(s);
        }
        screen->OnEnter(nullptr);
        screen->Update(kPictureStep, 1, 1.0f);
        for (u32 c = 1; c < 3; ++c) {
            screen->OnAccept(static_cast<int>(c), &client->local_players[c]);
            screen->Update(kPictureStep, 1, 1.0f);
        }
        screen->OnAccept(1, &client->local_players[1]);
        screen->OnAccept(2, &client->local_players[2]);
        screen->OnAccept(2, &client->local_players[2]);
        EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(0), 3u);
        EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(1), 4u);
        EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(2), 5u);
        EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(3), 2u);
        return screen;
    }

    // The two-pad split-screen select entered from the main menu's
    // multiplayer road.
    qcMultiplayerSelectScreenPS2* EnterTwoPadSplitScreenSelect()
    {
        world->UsePads("0 insert 0\n0 insert 1\n");
        auto* screen = Install<qcMultiplayerSelectScreenPS2>(qcGUI::kScreenMultiplayerSelectSplit);
        gui->locked_port = 0;
        gui->history.count = 0;
        for (const u32 s : {1u, 6u}) {
            gui->history.Add(s);
        }
        screen->OnEnter(nullptr);
        return screen;
    }

    qcGUI* gui = nullptr;
    qcClient* client = nullptr;
    tsAnsweringServer server;
    tsMultiplayerOnline online;
    std::unique_ptr<tsMultiplayerWorld> world;

private:
    FcMap<u32, FcString> m_texts;
    tcClockScope m_clock;
};

}  // namespace

TEST_F(MultiplayerPictures, SelectScreenWithFourPanelsInFourStates)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = EnterFourPanels();
    Compare(Draw(*screen, 20), "multiplayer_select.png");
}

// The title bar over the top-left panel and the gears toggles over their
// panels leave each pilot's name, at the panel's top right, as the pilot
// menu alone draws it: every pixel of the name's white is white on the
// screen too.
TEST_F(MultiplayerPictures, SelectScreenLeavesEveryPilotNameInSight)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = EnterFourPanels();
    const platform::PngImage whole = Draw(*screen, 20);
    const platform::PngImage menus = DrawWidgetFrame(static_cast<fcGraphicsDeviceXbox*>(m_device), [&] {
        for (qiWidget* widget : screen->widgets) {
            widget->Render(kPictureStep, 1, 1.0f);
        }
    });
    ASSERT_EQ(whole.argb.size(), 640u * 480u);
    ASSERT_EQ(menus.argb.size(), 640u * 480u);
    auto white = [](u32 argb, u32 least) {
        return ((argb >> 16) & 0xFFu) >= least && ((argb >> 8) & 0xFFu) >= least && (argb & 0xFFu) >= least;
    };
    // Ports 0 to 2 have pilot menus: choosing the pilot under the title bar,
    // choosing gears and ready under their toggles.
    for (u32 port = 0; port < 3; ++port) {
        const u32 px = static_cast<u32>(qcMultiplayerSelectScreen::kPanelX[port]);
        const u32 py = static_cast<u32>(qcMultiplayerSelectScreen::kPanelY[port]);
        u32 name = 0;
        u32 covered = 0;
        for (u32 y = py; y < py + 28; ++y) {
            for (u32 x = px + 100; x < px + 268; ++x) {
                if (!white(menus.argb[y * 640 + x], 240)) {
                    continue;
                }
                ++name;
                if (!white(whole.argb[y * 640 + x], 232)) {
                    ++covered;
                }
            }
        }
        EXPECT_GT(name, 40u) << "port " << port << ": no name drawn";
        EXPECT_EQ(covered, 0u) << "port " << port << ": " << covered << " of the name's " << name
                               << " pixels covered";
    }
}

TEST_F(MultiplayerPictures, LobbyWithFivePlayersAndVoiceIcons)
{
    if (!OpenWithMedia()) {
        return;
    }
    client->menus = new qcInRaceMenus();
    world->UsePads("0 insert 0\n0 insert 1\n");
    gui->race_settings.online = 1;
    gui->system_link = true;
    gui->race_settings.name = FcString("dud-azu");
    gui->race_settings.lap_count = 3;
    online.voice_active = true;
    qsOnlinePlayerInfo mine;
    mine.port = 0;
    mine.communicator = 1;
    online.offline.Add(mine);
    const char* names[] = {"ANN", "BOB", "CID", "DEE", "EVE"};
    for (u8 i = 0; i < 5; ++i) {
        qsPlayerInfo info;
        info.name = FcString(names[i]);
        info.character = i * 2u;
        info.communicator1 = i == 3 ? 0 : 1;
        info.online_id[0] = static_cast<u8>(0x40 + i);
        if (i < 2) {
            const u8 id[8] = {info.online_id[0]};
            ASSERT_TRUE(client->AddLocalPlayer(true, i, i, info.name, id, info.character));
            client->GetPlayer(i)->profile.communicator1 = info.communicator1;
        } else {
            client->PlayerAdded(2, 0, i, 0, info, 0, 2);
        }
    }
    client->GetPlayer(0)->state = 2;
    client->GetPlayer(1)->state = 6;
    online.talking_port = 0;
    online.muted = 0x44;
    auto* screen = Install<qcLobbyScreen>(qcGUI::kScreenLobby);
    gui->history.count = 0;
    for (const u32 s : {1u, 10u, 11u, 5u, 7u}) {
        gui->history.Add(s);
    }
    screen->OnEnter(nullptr);
    // One player of the other console still chooses: its name in yellow.
    client->GetPlayer(2)->state = 1;
    client->menus->menu_state->pulse = 1.0f;
    Compare(Draw(*screen, 20), "lobby_five_players.png");
}

TEST_F(MultiplayerPictures, SplitScreenSelectHalves)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = EnterTwoPadSplitScreenSelect();
    // The top player is ready; the bottom one chooses its pilot.
    screen->OnAccept(0, &client->local_players[0]);
    screen->OnAccept(0, &client->local_players[0]);
    EXPECT_TRUE(screen->ShowsWaitingText(0));
    Compare(Draw(*screen, 10), "split_screen_select.png");
}

// A half whose pilot is still locked is drawn blurred and a quarter darker
// through the post-process; the other half stays sharp.
TEST_F(MultiplayerPictures, SplitScreenSelectLockedPilotDimmed)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = EnterTwoPadSplitScreenSelect();
    // The bottom player's pilots are all locked.
    qcTapeMenuWidget& bottom = *screen->player_menus[1];
    ASSERT_GT(bottom.GetCount(), 0u);
    for (qsTapeMenuEntry& entry : bottom.entries) {
        entry.state = qsTapeMenuEntry::kHidden;
    }
    Compare(Draw(*screen, 10), "split_screen_select_locked.png");
}

// The disconnected screen: its caption by whether the server had been
// reached, the way back (the multiplayer menu when in the history, else the
// main menu, at once), the in-race menus it closes and the film it queues.
#include "client/app/qcClientApp.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "screens/multiplayer/qcDisconnectedScreen.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps the low byte of each 16-bit character, which is enough for the plain ASCII captions set
// here; other text would be garbled. A null character pointer gives an empty string.
std::string Narrow(const FcUnicodeString& text)
{
    std::string out;
    for (const u16* c = text.GetChars(); c != nullptr && *c != 0; ++c) {
        out += static_cast<char>(*c);
    }
    return out;
}

class DisconnectedScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
        // The registry is shared by the whole process, so its map is kept here and put back in
        // TearDown. Emptying it first leaves just the three texts below for the screen to find.
        m_saved = text.map;
        text.map.Clear();
        text.Set(FcString("multi_disconnected"), FcString("Lost the host"));
        text.Set(FcString("multi_invalid_session_id"), FcString("Never reached"));
        text.Set(FcString("multi_disconnected_sub"), FcString("Back to the menus"));
        gui = qcGUI::Create();
        screen = qcDisconnectedScreen::Create();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(gui->SetScreen(qcDisconnectedScreen::kScreenIndex, screen));
        app = qcClientApp::Create();
        app->client = qcClient::Create();
        app->client->menus = new qcInRaceMenus();
        qcScreenBase::SetClientApp(app);
    }
    void TearDown() override
    {
        // The shared pointer goes before the application it names, and the GUI holding the screen
        // goes after both.
        qcScreenBase::SetClientApp(nullptr);
        app->client->Destroy();
        app->client = nullptr;
        app->Destroy();
        gui->Destroy();
        GetLocalisedStringRegistry().map = m_saved;
        // A static that outlives the client destroyed above; left at 1 it would change the caption
        // in a later test.
        qcClient::sConnectedToServer = 0;
    }
    // Replaces the history, oldest screen first, so {1, 10, 11, 16} leaves 16 on top. It writes
    // the array directly and does not touch current_screen, which a test must set itself if it
    // matters.
    void History(std::initializer_list<u32> screens)
    {
        gui->history.count = 0;
        for (const u32 s : screens) {
            gui->history.Add(s);
        }
    }

    qcGUI* gui = nullptr;
    qcDisconnectedScreen* screen = nullptr;
    qcClientApp* app = nullptr;
    FcMap<u32, FcString> m_saved;
};

}  // namespace

TEST_F(DisconnectedScreen, CaptionHintsAndFilmOnEntry)
{
    ASSERT_EQ(screen->widgets.count, 2u);
    ASSERT_NE(screen->menu, nullptr);
    ASSERT_EQ(screen->menu->GetCount(), 1u);
    const struct {
        u8 connected;
        const char* caption;
    } cases[] = {{1, "Lost the host"}, {0, "Never reached"}};
    // The same screen is entered twice, so the second pass also shows that the caption is
    // replaced: "Lost the host" has to give way to "Never reached".
    for (const auto& c : cases) {
        qcClient::sConnectedToServer = c.connected;
        // Put back before each entry, so that finding kStateStarted afterwards proves this OnEnter
        // changed it and not the previous pass.
        app->client->state = qcClient::kStateFrontEnd;
        screen->OnEnter(gui->video_queue);
        EXPECT_EQ(app->client->state, qcClient::kStateStarted);
        const qsTapeMenuEntry* entry = screen->menu->RingEntryFromNewest(0);
        EXPECT_EQ(Narrow(entry->title), c.caption);
        EXPECT_EQ(Narrow(entry->sub_title), "Back to the menus");
        EXPECT_EQ(Narrow(screen->menu->text), c.caption);
        EXPECT_STREQ(screen->menu->hint_accept.GetChars(), "gui_select");
        EXPECT_TRUE(screen->menu->hint_back.IsEmpty());
        ASSERT_NE(gui->video_queue->count, 0u);
        EXPECT_STREQ(gui->video_queue->Oldest().name.GetChars(), "videos/multiplay");
    }
}

TEST_F(DisconnectedScreen, OnlyOpenOptionsOrListsAreClosed)
{
    // A reference to the live menu state that OnEnter reaches through the client application, so
    // each case is set up and checked in place.
    qsInGameMenuState& state = *app->client->menus->menu_state;
    const struct {
        u32 before;
        u32 after;
    } cases[] = {{qsInGameMenuState::kIdle, qsInGameMenuState::kIdle},
                 {qsInGameMenuState::kNotice, qsInGameMenuState::kNotice},
                 {qsInGameMenuState::kOptions, qsInGameMenuState::kClosing},
                 {qsInGameMenuState::kFriendsList, qsInGameMenuState::kClosing},
                 {qsInGameMenuState::kCablePrompt, qsInGameMenuState::kClosing}};
    for (const auto& c : cases) {
        state.state = c.before;
        // Starts at 1 so that the 0 expected below must have been written by OnEnter. It is
        // checked just for the states that move to kClosing.
        state.close_to_idle = 1;
        screen->OnEnter(gui->video_queue);
        EXPECT_EQ(state.state, c.after) << c.before;
        if (c.after == qsInGameMenuState::kClosing) {
            EXPECT_EQ(state.close_to_idle, 0u);
        }
    }
}

TEST_F(DisconnectedScreen, AOrBGoesBackAtOnce)
{
    // In these histories 10 is the multiplayer menu and 1 the main menu. From {1, 10, 11, 16} both
    // buttons drop 16 and 11 and stop at 10; {1, 5, 16} has no 10, so they go down to 1.
    const struct {
        std::initializer_list<u32> history;
        bool accept;
        s32 top;
    } cases[] = {
        {{1, 10, 11, 16}, true, 10}, {{1, 10, 11, 16}, false, 10}, {{1, 5, 16}, true, 1}, {{1, 5, 16}, false, 1}};
    for (const auto& c : cases) {
        History(c.history);
        // History() fills in just the numbers, so the screen is made current by hand; the check
        // after the press then shows that the GUI has left it within the same call, with no update
        // in between.
        gui->current_screen = screen;
        if (c.accept) {
            EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
        } else {
            EXPECT_TRUE(screen->OnBack(0, nullptr));
        }
        EXPECT_EQ(gui->GetTopScreen(), c.top);
        EXPECT_NE(gui->current_screen, screen);
    }
    // Directions do nothing; the entry's own action wants the multiplayer
    // menu only.
    History({1, 16});
    EXPECT_FALSE(screen->OnDirection(qcGUI::kLeft, 0, nullptr));
    // Returns true although nothing is popped: {1, 16} holds no 10, and unlike OnAccept and OnBack
    // this call does not fall back to 1, so 16 stays on top.
    EXPECT_TRUE(screen->ReturnToMultiplayerMenu());
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenDisconnected);
}

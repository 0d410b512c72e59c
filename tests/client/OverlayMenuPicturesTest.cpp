// The online lists drawn headless over a plain picture with the generated
// art and fonts: the friends list showing a friend's game invitation (the
// title's glyph tells of the other friend's request), and the feedback
// list about a player of another console; compared with the pictures kept
// in tests/client/reference within one step per channel
// (QV_UPDATE_GOLDEN=1 writes them).
#include "ClientPictureSupport.h"
#include "OverlayMenusTestSupport.h"

#include "tests/graphics/GraphicsTestSupport.h"

#include "client/menus/SessionPlayerList.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcTextWatch.h"
#include "services/resource/FcResourceClass.h"

#include <array>
#include <functional>
#include <vector>

namespace {

class OverlayMenuPictures : public ConsoleDeviceTest, protected tcSignedInConsole {
protected:
    void SetUp() override
    {
        m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        m_gui = qcGUI::Create();
        m_gui->race_settings.online = 1;
        app.gui = m_gui;
        app.front_end = true;
        m_savedInSession = qsInGameMenuState::s_inSession;
        qsInGameMenuState::s_inSession = [] { return true; };
        SetClientOnlineManager(&online);
        SignIn();
        client = qcClient::Create();
        client->server = &m_server;
        client->app = &app;
        client->Start(nullptr);
        client->ConnectToServer(0);
        SeatOverlayPlayers(*client);
    }
    void TearDown() override
    {
        qsInGameMenuState::s_inSession = m_savedInSession;
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        SetClientOnlineManager(nullptr);
        m_gui->Destroy();
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_content.reset();
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }
    // The menus are made in English and drawn by draw over the plain
    // picture, faded in.
    platform::PngImage Draw(const std::function<void(qsInGameMenuState&)>& make, bool throughFrame = false)
    {
        return DrawOverPlainBackdrop(OpenDevice("headless"), [&] {
            tHudTexts text("text/english.csv");
            client->LoadHudArt();
            qsInGameMenuState& state = *client->menus->menu_state;
            state.owner_port = 0;
            state.owner_player = kAdaPlayer;
            BuildOptionsMenu(state, *client, true, true);
            make(state);
            if (state.list_menu != nullptr) {
                state.list_menu->fade = 1.0f;
            }
            if (throughFrame) {
                // The frame's own overlay pass, as the front end runs it.
                client->DrawOverlays(qsDisplayMode{});
            } else {
                DrawOnlineOverlay(state, *client);
            }
            state.CloseMenus(true);
        });
    }

    std::unique_ptr<ScopedContentVolume> m_content;
    tQuietServerConnection m_server;
    tcOverlayApp app;
    qcGUI* m_gui = nullptr;
    qcClient* client = nullptr;
    bool (*m_savedInSession)() = nullptr;
};

}  // namespace

// Eve asks to be a friend; Max, chosen, invites Ada to his game.
TEST_F(OverlayMenuPictures, FriendsWithARequestAndAnInvitation)
{
    SetFriendState(0, 0x80000000u);
    SetFriendState(1, 0x08000000u | 0x10u | 0x1u);
    const platform::PngImage drawn = Draw([this](qsInGameMenuState& state) {
        state.Update(*client, 0.0f);
        state.OpenFriendsList(*client);
        state.list_menu->SetItemValue(1, 0);
        state.list_menu->items[0].player_id = kMax;
        RebuildFriendActions(state, *client, 0, *state.list_menu);
        state.Update(*client, 0.0f);
        EXPECT_EQ(MenuItemIds(state.list_menu), (std::vector<s32>{0, 6, 8, 11, 2, 9, 10}));
    });
    CompareWithClientReference(drawn, "overlay_friends_request_invitation.png");
}

namespace {

// The boxes of the online icons' glyphs drawn (characters below a blank).
class tcIconBoxes final : public FcTextWatch {
public:
    void Drawn(const FcFont&, const u16* text, float left, float top, float right, float bottom, float) override
    {
        if (text != nullptr && text[0] != 0 && text[0] < 0x20 && text[1] == 0) {
            boxes.push_back({left, top, right, bottom});
        }
    }
    std::vector<std::array<float, 4>> boxes;
};

}  // namespace

// The chosen friend's row is highlighted whole, and its presence icon (an
// invitation's) stands inside that row, not below it.
TEST_F(OverlayMenuPictures, TheFriendsIconStandsInsideItsRow)
{
    SetFriendState(1, 0x08000000u | 0x10u | 0x1u);
    tcIconBoxes icons;
    float rowTop = 0.0f;
    float rowBottom = 0.0f;
    const platform::PngImage drawn = Draw([&](qsInGameMenuState& state) {
        state.Update(*client, 0.0f);
        state.OpenFriendsList(*client);
        state.list_menu->SetItemValue(1, 0);
        state.list_menu->items[0].player_id = kMax;
        state.list_menu->selected = 0;
        state.list_menu->SelectionBar(state.list_menu->RowTop(0), 0, rowTop, rowBottom);
        EXPECT_LE(rowBottom, state.list_menu->RowTop(1));
        FcTextWatch::Set(&icons);
    });
    FcTextWatch::Set(nullptr);
    if (drawn.argb.empty()) {
        GTEST_SKIP() << "no headless device";
    }
    ASSERT_FALSE(icons.boxes.empty());
    for (const std::array<float, 4>& box : icons.boxes) {
        if (box[3] < rowTop) {
            continue;  // the title's notice glyph
        }
        EXPECT_GE(box[1], rowTop - 6.0f) << "glyph from " << box[1] << " to " << box[3];
        EXPECT_LE(box[3], rowBottom) << "glyph from " << box[1] << " to " << box[3] << ", bar to " << rowBottom;
    }
}

// A guest's lobby (client state 3) in the front end: the frame's overlay
// pass draws the friends list as it does on the host.
TEST_F(OverlayMenuPictures, GuestLobbyFrameDrawsTheFriendsList)
{
    SetFriendState(0, 0x80000000u);
    SetFriendState(1, 0x08000000u | 0x10u | 0x1u);
    client->state = qiClientConnection::kStateWaiting;
    client->local_server = false;
    const platform::PngImage drawn = Draw(
        [this](qsInGameMenuState& state) {
            state.Update(*client, 0.0f);
            state.OpenFriendsList(*client);
            state.list_menu->SetItemValue(1, 0);
            state.list_menu->items[0].player_id = kMax;
            RebuildFriendActions(state, *client, 0, *state.list_menu);
            state.Update(*client, 0.0f);
        },
        true);
    client->state = qiClientConnection::kStateLobby;
    CompareWithClientReference(drawn, "overlay_friends_request_invitation.png");
}

// The session player panel lays its rows out over the whole display: a
// viewport a view left behind is set back first.
TEST_F(OverlayMenuPictures, SessionPlayerPanelSetsTheWholeDisplay)
{
    FsViewport after;
    FsViewport whole;
    Draw([&](qsInGameMenuState& state) {
        FiGraphicsDevice* device = GetApplicationGraphicsDevice();
        ASSERT_NE(device, nullptr);
        whole.width = static_cast<s32>(device->GetWidth());
        whole.height = static_cast<s32>(device->GetHeight());
        FsViewport corner;
        corner.x = 10;
        corner.y = 20;
        corner.width = 100;
        corner.height = 50;
        device->SetViewport(corner);
        DrawSessionPlayerList(state, *client);
        after = device->GetViewport();
    });
    EXPECT_EQ(after.x, 0);
    EXPECT_EQ(after.y, 0);
    EXPECT_EQ(after.width, whole.width);
    EXPECT_EQ(after.height, whole.height);
}

// The feedback about Remy, a player of another console.
TEST_F(OverlayMenuPictures, FeedbackList)
{
    const platform::PngImage drawn = Draw([this](qsInGameMenuState& state) {
        state.OpenPlayersList(*client);
        state.OpenFeedbackList(*client, kRemy);
        EXPECT_EQ(MenuItemIds(state.list_menu), (std::vector<s32>{0, 1, 2, 3, 5, 4, 6, 7}));
    });
    CompareWithClientReference(drawn, "overlay_feedback_list.png");
}

// The client session's least form: construction, connection, its art and
// its stop.
#include "ClientAppTestSupport.h"

#include "client/menus/qcInRaceMenus.h"
#include "client/session/qcClient.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "server/race/qcServer.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "services/resource/FcResourceClass.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Owns one session for a scope. The destructor drops the server pointer first because tests create
// and destroy servers themselves, so Stop has no server to reach by then. operator-> hands out the
// pointer unchecked, which is why tests assert on client.client before using it.
struct tClient {
    qcClient* client = qcClient::Create();
    ~tClient()
    {
        if (client != nullptr) {
            client->server = nullptr;
            client->Stop();
            client->Destroy();
        }
    }
    qcClient* operator->() const { return client; }
};

bool AllZero(const void* bytes, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(ClientSession, NewSessionHasFreeZeroSlotsAndItsDefaults)
{
    tClient client;
    ASSERT_NE(client.client, nullptr);
    EXPECT_EQ(client->state, qiClientConnection::kStateFrontEnd);
    EXPECT_EQ(client->pending_state, qiClientConnection::kStateRacing);
    EXPECT_EQ(client->hud_message_id, -1);
    EXPECT_EQ(client->replay_menu_port, -1);
    EXPECT_EQ(client->countdown_display, -1.0f);
    EXPECT_TRUE(client->unsaved_recording);
    // 0.4 has no exact binary form, so this comparison allows a few units of rounding; -1.0f and
    // 0.0f are exact and use plain equality.
    EXPECT_FLOAT_EQ(client->replay_sample_rate, 0.4f);
    EXPECT_FALSE(client->video_capture_enabled);
    EXPECT_EQ(client->standings_lines.count, 8u);
    EXPECT_EQ(client->send_list.capacity, 4u);
    EXPECT_TRUE(client->replay_overlay.minimised);
    EXPECT_EQ(client->replay_overlay.selected, 2u);
    // Each slot's controls and view were set up, then every slot zeroed.
    for (const qsLocalPlayer& slot : client->local_players) {
        EXPECT_EQ(slot.kind, qsLocalPlayer::kFree);
        EXPECT_EQ(slot.view.width, 0u);
        EXPECT_EQ(slot.view.aspect, 0.0f);
        EXPECT_EQ(slot.controller, nullptr);
        // The raw bytes cover the whole throttle state at once, while steer below is checked by
        // its value alone.
        EXPECT_TRUE(AllZero(&slot.yoke.throttle, sizeof slot.yoke.throttle));
        EXPECT_EQ(slot.yoke.steer.value, 0.0f);
    }
    // The reflected fields, in order.
    const char* fields[] = {"replay_sample_rate", "p_track",     "hud_enabled",          "replay_controls_enabled",
                            "vis_enabled",        "post_enabled", "video_capture_enabled"};
    const FiClass* c = qcClient::GetStaticClass();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetName().GetChars(), "qcClient");
    u32 i = 0;
    // The bound on i keeps fields[i] inside the array, and the count after the loop catches a list
    // that ends before the seventh name.
    for (const FcFieldDescriptor* field = c->GetFields(); field != nullptr && i < 7; field = field->GetNext(), ++i) {
        EXPECT_STREQ(field->GetName(), fields[i]);
    }
    EXPECT_EQ(i, 7u);
}

TEST(ClientSession, ConnectingTellsALocalServerFromARemoteOne)
{
    tClient client;
    ASSERT_NE(client.client, nullptr);
    qcServer* server = qcServer::Create();
    ASSERT_NE(server, nullptr);
    server->Reset();
    // The session needs its server before Start and ConnectToServer. Start moves it from the front
    // end to kStateStarted, and connecting moves it on to the lobby.
    client->server = server;
    ASSERT_TRUE(client->Start(nullptr));
    EXPECT_EQ(client->state, qiClientConnection::kStateStarted);
    // The argument is the connection number: 0 here is the place where server->GetConnection(0)
    // finds this session, and the 1 passed further down comes back in own_connection.
    client->ConnectToServer(0);
    EXPECT_TRUE(client->local_server);
    EXPECT_EQ(client->state, qiClientConnection::kStateLobby);
    EXPECT_TRUE(IsConnectionEstablished());
    EXPECT_EQ(qcClient::sConnectedToServer, 1);
    // A join that starts connecting to a session clears the flag the
    // disconnected screen reads: a session never reached is no lost link.
    SetConnectionEstablished(false);
    EXPECT_EQ(qcClient::sConnectedToServer, 0);
    // Clearing the flag does not undo the connection; the server still holds the session in place
    // 0.
    EXPECT_EQ(server->GetConnection(0), client.client);
    server->Shutdown();
    server->Destroy();

    qcRemoteServerConnection* remote = qcRemoteServerConnection::Create();
    ASSERT_NE(remote, nullptr);
    // This replaces the pointer to the server just destroyed, before the session uses it again.
    // Connecting then works out local_server afresh, so it turns from true to false.
    client->server = remote;
    client->ConnectToServer(1);
    EXPECT_FALSE(client->local_server);
    EXPECT_EQ(client->own_connection, 1u);
    client->server = nullptr;
    remote->Destroy();
}

TEST(ClientSession, HudArtLoadsOnceAndAStopWithoutATrackSendsNothing)
{
    ScratchFolder scratch("client-session-art");
    ScopedAppSettings settings(scratch.Path());
    ScopedContentVolume content(GeneratedContentFolder());
    {
        // The inner block ends the session before the purge at the end of the test, so its hold on
        // the art is over when unreferenced textures are dropped.
        tClient client;
        ASSERT_NE(client.client, nullptr);
        // The load count is static and shared by all sessions in the process, so the test compares
        // with its starting value instead of with 1.
        const u32 before = qcClient::GetHudArtLoadCount();
        client->LoadHudArt();
        EXPECT_EQ(qcClient::GetHudArtLoadCount(), before + 1);
        EXPECT_TRUE(client->resources_loaded);
        // Region "world": the second logo.
        ASSERT_NE(client->logo.Get(), nullptr);
        EXPECT_STREQ(client->logo.Get()->GetName().GetChars(), "graphics/gui/quintavale_eu_logo.fab");
        ASSERT_NE(client->menus, nullptr);
        EXPECT_NE(client->menus->pause_menu, nullptr);
        qcInRaceMenus* menus = client->menus;
        // A second load must be a no-op: the count stays at before + 1, and the menus pointer is
        // unchanged, so pointers to the menus taken earlier remain good.
        client->LoadHudArt();
        EXPECT_EQ(qcClient::GetHudArtLoadCount(), before + 1);
        EXPECT_EQ(client->menus, menus);

        // Never loaded a track: stopping asks nothing of a server.
        qcServer* server = qcServer::Create();
        ASSERT_NE(server, nullptr);
        server->Reset();
        client->server = server;
        ASSERT_TRUE(client->Start(nullptr));
        // No "input.ini" in the content: an empty default controller set.
        EXPECT_NE(client->input, nullptr);
        // Stop runs here with the server still set, unlike in tClient's destructor, so the
        // connection count below shows what it did to a real server.
        client->Stop();
        EXPECT_EQ(client->input, nullptr);
        EXPECT_EQ(server->GetConnectionCount(), 0u);
        EXPECT_FALSE(client->started);
        // Cleared before the server is destroyed, so the session is not left with a dangling
        // pointer.
        client->server = nullptr;
        server->Destroy();
    }
    FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
}

// Each of the four ports waits for the slot it is given; a second slot for
// a port replaces the first, and no slot changes nothing.
TEST(ClientSession, MapControllerPortKeepsOneWaitingSlotPerPort)
{
    tClient client;
    const struct Case {
        u32 port;
        u32 slot;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}};
    // Ports 2 and 3 take slots 3 and 2, so a map that confused the port number with the slot
    // number would fail.
    for (const Case& c : cases) {
        client->MapControllerPort(c.port, &client->local_players[c.slot]);
    }
    ASSERT_EQ(client->port_map.GetCount(), 4u);
    for (const Case& c : cases) {
        // Find returns a pointer to the stored slot pointer, or null for a port without an entry,
        // hence the check before the dereference.
        qsLocalPlayer* const* found = client->port_map.Find(c.port);
        ASSERT_NE(found, nullptr) << c.port;
        EXPECT_EQ(*found, &client->local_players[c.slot]) << c.port;
    }
    // Port 2 moves from slot 3 to slot 1, which port 1 also holds: one slot may wait on two ports,
    // and the count stays at 4.
    client->MapControllerPort(2, &client->local_players[1]);
    client->MapControllerPort(1, nullptr);
    EXPECT_EQ(client->port_map.GetCount(), 4u);
    EXPECT_EQ(*client->port_map.Find(2), &client->local_players[1]);
    EXPECT_EQ(*client->port_map.Find(1), &client->local_players[1]);
    client->port_map.Clear();
}

// A session of eight places: a console whose players would make a ninth has
// the ones that do not fit refused, told to it alone, and the places of
// players who leave are free again; a ninth player who waited through a race
// is refused when the lobby comes back.
#include "tests/server/ServerTestSupport.h"

#include <string>

namespace {

class FullSessionTest : public RaceServerTest {
protected:
    // A console at the connection offering human players with these local
    // indexes, as its client session asks.
    void Offer(u8 connection, RecordingConsole& console, std::initializer_list<u8> locals, bool connect = true)
    {
        qcServer::ScopedRequestSource from(*server, connection);
        if (connect) {
            server->ConnectClient(connection, &console);
        }
        for (const u8 local : locals) {
            qsPlayerInfo info;
            info.character = local;
            server->AddPlayer(connection, local, local, info);
        }
    }
    u32 PlayersOf(u8 connection) const
    {
        u32 n = 0;
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = server->GetPlayer(i);
            n += player != nullptr && player->cid == connection ? 1 : 0;
        }
        return n;
    }
};

}  // namespace

TEST_F(FullSessionTest, PlayersBeyondTheEighthAreRefusedToTheirConsoleAlone)
{
    for (u8 local = 0; local < 4; ++local) {
        AddHostPlayer(local, local);
    }
    RecordingConsole first;
    Offer(1, first, {0, 1, 2});
    ASSERT_EQ(server->GetPlayerCount(), 7u);
    host.Clear();
    first.Clear();

    // Two pads of a third console: the first takes the last place, the
    // second is refused.
    RecordingConsole third;
    Offer(2, third, {0, 1});
    EXPECT_EQ(server->GetPlayerCount(), 8u);
    EXPECT_EQ(PlayersOf(2), 1u);
    ASSERT_NE(server->GetPlayer(7), nullptr);
    EXPECT_EQ(server->GetPlayer(7)->cid, 2u);
    EXPECT_EQ(third.Count("PlayerAdded 7 owner 2 local 0"), 1u);
    EXPECT_EQ(third.Count("PlayerRejected 1"), 1u);
    for (const RecordingConsole* other : {&host, &first}) {
        EXPECT_FALSE(other->Saw("PlayerRejected"));
        EXPECT_EQ(other->Count("PlayerAdded"), 1u);
    }

    // Full: what a console offers now is refused, and nobody else hears of
    // it.
    host.Clear();
    first.Clear();
    third.Clear();
    Offer(1, first, {3}, false);
    EXPECT_EQ(first.lines, (std::vector<std::string>{"PlayerRejected 3"}));
    EXPECT_TRUE(host.lines.empty());
    EXPECT_TRUE(third.lines.empty());
    EXPECT_EQ(server->GetPlayerCount(), 8u);

    // The refused console takes its player back: the place is free again.
    {
        qcServer::ScopedRequestSource from(*server, 2);
        server->RemovePlayer(7);
    }
    EXPECT_EQ(server->GetPlayerCount(), 7u);
    EXPECT_TRUE(host.Saw("PlayerRemoved 7"));
    Offer(1, first, {3}, false);
    EXPECT_EQ(PlayersOf(1), 4u);
    EXPECT_EQ(server->GetPlayerCount(), 8u);
}

TEST_F(FullSessionTest, ANinthPlayerWhoWaitedThroughARaceIsRefusedInTheLobby)
{
    // Eight humans race (the host's console offers them all here).
    StartHostRace(8, Event("oval", 8));
    ASSERT_EQ(server->GetPlayerCount(), 8u);
    RecordingConsole late;
    Offer(1, late, {0});
    EXPECT_EQ(server->GetWaitingPlayerCount(), 1u);
    EXPECT_FALSE(late.Saw("PlayerRejected"));

    host.Clear();
    server->FinishRemainingPlayers();
    server->EndRaceWithResults();
    server->ReturnToLobby();
    EXPECT_EQ(server->GetWaitingPlayerCount(), 0u);
    EXPECT_EQ(late.Count("PlayerRejected 0"), 1u);
    EXPECT_FALSE(host.Saw("PlayerRejected"));
    EXPECT_FALSE(host.Saw("PlayerAdded"));
    EXPECT_EQ(server->GetPlayerCount(), 8u);
    EXPECT_EQ(PlayersOf(1), 0u);
}

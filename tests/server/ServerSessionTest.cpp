// The race server's session and its requests: the event, the AI fill, the
// grid, the countdown, the consoles' requests and what a console may ask.
#include "tests/server/ServerTestSupport.h"

#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "server/race/qcBladeDisplayMap.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

// A second console, at connection 1, with one ready player of its own.
struct RemoteConsole {
    // The server keeps this object's address from ConnectClient on (GetConnection hands the same
    // pointer back), so a RemoteConsole must stay where it is while it is connected.
    RecordingConsole console;

    // Connects first and adds the player second, both as connection 1. The server picks the
    // player's index: with one host player already there it is 1, which is why the tests use 1 for
    // this console's player.
    void Join(qcServer& server, u32 character = 1)
    {
        // Until the end of the block the server takes requests as coming from connection 1.
        // Requests made outside such a block count as the host's, whatever connection number their
        // arguments carry.
        qcServer::ScopedRequestSource from(server, 1);
        server.ConnectClient(1, &console);
        qsPlayerInfo info;
        info.character = character;
        server.AddPlayer(1, 0, 0, info);
    }
    // Takes the player's index in the server's table, not the console's local number. It has to be
    // a player this console owns, since a request for somebody else's player changes nothing.
    void Ready(qcServer& server, u8 player)
    {
        qcServer::ScopedRequestSource from(server, 1);
        server.SetPlayerState(player, qiPlayer::kStateReady);
    }
    // Sends the one reply the server's present state waits for and does nothing in other states,
    // so a test calls it once for loading and again before the start.
    void Answer(qcServer& server)
    {
        qcServer::ScopedRequestSource from(server, 1);
        if (server.GetState() == qcServer::kStateLoading) {
            server.TrackLoaded(1);
        } else if (server.GetState() == qcServer::kStatePreStart) {
            server.ReadyToStart(1);
        }
    }
};

}  // namespace

// A session of the host's console and a second console (connection 1), each
// with one ready player.
class TwoConsoleTest : public RaceServerTest {
protected:
    // The host's player must be added first: the tests count on it having index 0 and the remote
    // console's player index 1.
    void JoinBothReady()
    {
        AddHostPlayer(0);
        server->SetPlayerState(0, qiPlayer::kStateReady);
        remote.Join(*server, 1);
        remote.Ready(*server, 1);
    }
    // Asks for the event and answers for both consoles up to the grid.
    void LoadToGrid(const qsRaceSettings& settings)
    {
        // A failed ASSERT ends only this helper and not the calling test, whose later checks then
        // run against a session that is not on the grid.
        ASSERT_TRUE(server->LoadTrack(settings));
        // LoadTrack alone does not leave the lobby. The change to loading comes with the next
        // Step, once the players allow it.
        Step();
        ASSERT_EQ(server->GetState(), qcServer::kStateLoading);
        // Both consoles have to report before the Step below can move on to the pre-start state;
        // with one report missing the server goes on waiting until its time-out.
        server->TrackLoaded(0);
        remote.Answer(*server);
        Step();
        ASSERT_EQ(server->GetState(), qcServer::kStatePreStart);
    }

    RemoteConsole remote;
};

// The lap length gives a lap time, and the race length over that time gives the laps. A part of a
// lap comes out as a whole one here: 60 s over 31.58 s is 1.9 and gives 2. A race shorter than a
// lap, even one of zero seconds, still has one lap, while a lap length of zero or less gives 0.
TEST(RaceServerLapCount, FromRaceLengthAndLapLength)
{
    struct Case {
        u32 race_length;
        float lap_length;
        u32 laps;
    } cases[] = {
        {240, 100.0f, 8},   // 240 / 31.58 = 7.6
        {240, 24.0f, 32},   // 240 / 7.58 = 31.7
        {60, 100.0f, 2},
        {10, 100.0f, 1},
        {0, 100.0f, 1},
        {240, 0.0f, 0},     // no lap to divide by
        {240, -5.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qcServer::LapCountFor(c.race_length, c.lap_length), c.laps)
            << c.race_length << " s on " << c.lap_length;
    }
}

// With neither laps nor length in the event, the server puts in its default race length and then
// works out the laps from the AI track length of the track it has just loaded. That is why the
// settings are read back only after LoadTrack.
TEST_F(RaceServerTest, EventWithoutLapsOrLengthTakesTheTracksOwn)
{
    AddHostPlayer();
    qsRaceSettings settings = Event("oval", 1, 0);
    ASSERT_TRUE(server->LoadTrack(settings)) << server->GetLastError().GetChars();
    EXPECT_EQ(server->GetSettings().race_length, qcServer::kDefaultRaceLength);
    const float length = qcCommonTrack::GetCurrent()->ai_track_length;
    // The 240 here is the default race length written out, so a change of kDefaultRaceLength has
    // to be made here as well.
    EXPECT_EQ(server->GetSettings().lap_count, qcServer::LapCountFor(240, length));
    EXPECT_EQ(server->GetTrackName(), FcString("oval"));
    // The loaded track points back at the server that runs it.
    EXPECT_EQ(server->p_track->race_server, server);
}

TEST_F(RaceServerTest, MissingTrackStaysInTheLobby)
{
    AddHostPlayer();
    // The player is ready, so nothing but the missing track can keep the session in the lobby.
    server->SetPlayerState(0, qiPlayer::kStateReady);
    EXPECT_FALSE(server->LoadTrack(Event("nosuch", 4)));
    // The track name is used for both the folder and the file, and the error has to carry the
    // whole path it was looked for under.
    EXPECT_NE(std::string(server->GetLastError().GetChars()).find("tracks/nosuch/nosuch.fab"), std::string::npos)
        << server->GetLastError().GetChars();
    EXPECT_TRUE(server->GetTrackName().IsEmpty());
    EXPECT_EQ(server->p_track, nullptr);
    // Several steps, because both the AI fill and the change to loading happen in a Step and not
    // in LoadTrack. The event asks for four players, yet no AI player may appear without a track.
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    EXPECT_EQ(server->GetState(), qcServer::kStateLobby);
    EXPECT_FALSE(host.Saw("LoadTrack"));
    EXPECT_FALSE(host.Saw("PlayerAdded 1"));
    // A name that climbs out of its folder is refused even though a track called oval exists.
    EXPECT_FALSE(server->LoadTrack(Event("../oval", 4)));
}

// Once the session is loading, a second LoadTrack returns false and leaves the first track's name
// in place, so consoles already loading the oval are not left with another event.
TEST_F(RaceServerTest, LoadTrackOutsideTheLobbyIsRefused)
{
    AddHostPlayer();
    server->SetPlayerState(0, qiPlayer::kStateReady);
    ASSERT_TRUE(server->LoadTrack(Event("oval", 1)));
    Step();
    ASSERT_EQ(server->GetState(), qcServer::kStateLoading);
    EXPECT_FALSE(server->LoadTrack(Event("strip", 1)));
    EXPECT_EQ(server->GetTrackName(), FcString("oval"));
}

TEST_F(RaceServerTest, StripRaisesFourSwitchesAndACircuitLowersTwo)
{
    AddHostPlayer();
    FcSwitchSet& switches = GetDefaultSwitchSet();
    // This bit stands for a switch raised earlier by something else. It must still be set after
    // both loads, which shows that the server changes single bits and does not write whole words.
    switches.words[0] = 0x100000;
    switches.words[1] = 0;
    ASSERT_TRUE(server->LoadTrack(Event("strip", 1)));
    // The strip adds 0x800000 and 0x200000 to the first word and 0x20 and 0x100 to the second,
    // four switches in all.
    EXPECT_EQ(switches.words[0], 0x100000u | 0x800000u | 0x200000u);
    EXPECT_EQ(switches.words[1], 0x20u | 0x100u);
    EXPECT_TRUE(server->IsSpecialRaceMode());

    server->LeaveRace(0);  // back to the lobby, the track unloaded
    ASSERT_EQ(server->GetState(), qcServer::kStateLobby);
    // The state alone proves little here, because no Step has run since LoadTrack. The empty track
    // pointer is what shows that LeaveRace unloaded the strip.
    ASSERT_EQ(server->p_track, nullptr);
    ASSERT_TRUE(server->LoadTrack(Event("oval", 1)));
    // The circuit takes down 0x800000 and 0x20, the two that go with the strip, and leaves
    // 0x200000 and 0x100 raised.
    EXPECT_EQ(switches.words[0], 0x100000u | 0x200000u);
    EXPECT_EQ(switches.words[1], 0x100u);
    EXPECT_FALSE(server->IsSpecialRaceMode());
}

TEST_F(RaceServerTest, AIFillAddsDistinctCharactersAsAIOfConnectionPlusOne)
{
    AddHostPlayer(5);
    server->SetPlayerState(0, qiPlayer::kStateReady);
    ASSERT_TRUE(server->LoadTrack(Event("oval", 4)));
    // Cleared between LoadTrack and Step, so the recording holds just what the Step sends: the AI
    // players and then the order to load.
    host.Clear();
    Step();
    EXPECT_EQ(server->GetPlayerCount(), 4u);
    EXPECT_EQ(server->GetAICount(), 3u);
    // Starts with the host's own character. A set drops duplicates, so a size of 4 at the end
    // means that the three AI characters differ from each other and from the host's.
    std::set<u32> characters{5};
    for (u32 i = 1; i < 4; ++i) {
        const qcServerPlayer* player = server->GetPlayer(i);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->control_method, qiPlayer::kControlAI);
        // The AI players belong to connection 0 on the server, although the message to the console
        // below names another owner.
        EXPECT_EQ(player->cid, 0);
        EXPECT_EQ(player->profile.human, 0);
        characters.insert(player->profile.character);
        // An AI player's name is the localised short name of its pilot, looked up by a key made
        // from the character.
        EXPECT_EQ(player->profile.name,
                  GetLocalisedStringRegistry().Lookup(FcString("player_short_") +
                                                      GetPilotName(player->profile.character)));
        char line[96];
        // The owner sent for an AI player is the receiving console's connection plus one: 1 for
        // the host here, 2 for a console at connection 1. No console therefore takes an AI player
        // for one of its own.
        std::snprintf(line, sizeof line, "PlayerAdded %u owner 1 local %u port 0 character %u human 0 control 2 state 2",
                      i, i, player->profile.character);
        EXPECT_TRUE(host.Saw(line)) << line;
    }
    EXPECT_EQ(characters.size(), 4u) << "the AI takes characters nobody flies";
    // The order to load comes last, after every player of the field has been announced.
    EXPECT_EQ(host.lines.back(), "LoadTrack oval 1");
    EXPECT_EQ(server->GetState(), qcServer::kStateLoading);
}

// The AI fill picks its characters from the blade display map. With an empty map there is nobody
// to pick, and the fill has to give up instead of looking for a fifth player for ever.
TEST_F(RaceServerTest, AIFillWithoutCandidatesStops)
{
    AddHostPlayer();
    qcBladeDisplayMap& map = GetBladeDisplayMap();
    map.Clear();
    server->FillWithAIPlayers(5);
    // The map is shared by the whole process, so a newly built one replaces the emptied one before
    // later tests need it.
    map = qcBladeDisplayMap();
    EXPECT_EQ(server->GetAICount(), 0u);
    EXPECT_EQ(server->GetPlayerCount(), 1u);
    EXPECT_FALSE(host.Saw("PlayerAdded 1"));
}

TEST_F(RaceServerTest, AIFillStopsWhenThePlacesRunOut)
{
    AddHostPlayer();
    // Twenty are asked for but the session has eight places. The host's player holds one, so the
    // fill ends with seven AI players.
    server->FillWithAIPlayers(20);
    EXPECT_EQ(server->GetPlayerCount(), 8u);
    EXPECT_EQ(server->GetAICount(), 7u);
    EXPECT_FALSE(server->AddAIPlayer(3)) << "every place is taken";
    EXPECT_EQ(server->GetPlayerCount(), 8u);
}

// A human who joins a full lobby takes an AI player's place, and is turned away only when all
// eight are human. The eighth place is given to an AI player by hand to set up the first case.
TEST_F(RaceServerTest, SevenHumansAndOneAIThenANewHumanReplacesTheAI)
{
    for (u8 local = 0; local < 7; ++local) {
        AddHostPlayer(local, local);
    }
    qsPlayerInfo ai;
    ai.character = 9;
    ai.human = 0;
    server->AddPlayer(0, 7, 0, ai);
    ASSERT_EQ(server->GetPlayerCount(), 8u);
    ASSERT_EQ(server->GetPlayer(7)->control_method, qiPlayer::kControlAI);
    EXPECT_EQ(server->GetAICount(), 1u);

    host.Clear();
    AddHostPlayer(10, 3);
    ASSERT_GE(host.lines.size(), 2u);
    // The AI player must be removed before the human is added, because both messages use index 7
    // and a console would otherwise have two players in one place.
    EXPECT_EQ(host.lines[0], "PlayerRemoved 7");
    // Local number 3 already belongs to one of the seven humans. That does not stop the new
    // player, who gets an index of his own.
    EXPECT_EQ(host.lines[1], "PlayerAdded 7 owner 0 local 3 port 0 character 10 human 1 control 0 state 1");
    EXPECT_EQ(server->GetPlayer(7)->control_method, qiPlayer::kControlHuman);

    host.Clear();
    AddHostPlayer(11, 4);
    // No AI player is left to give way. The console gets a single message with the local number it
    // asked for, and the field is unchanged.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"PlayerRejected 4"}));
    EXPECT_EQ(server->GetPlayerCount(), 8u);
}

// Until a track is chosen the lobby has none: a console must not take
// index 0 (a real track) for it. The lap count's own message (an index past
// the track table, 28 from the race set-up) passes its value and leaves the
// chosen track the lobby's, which a console joining later is told.
TEST_F(RaceServerTest, TheLobbyHasNoTrackUntilOneIsChosenAndTheLapCountKeepsIt)
{
    EXPECT_EQ(server->GetLobbyTrack(), qcServer::kNoLobbyTrack);
    RecordingConsole remote;
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->ConnectClient(1, &remote);
    }
    // The value for no track goes out as 65535, so a console that joins before a choice hears
    // plainly that there is none.
    EXPECT_TRUE(remote.Saw("SetLobbyTrack 65535 0"));
    // A lap count message that arrives before any choice must not turn into a choice.
    server->SetLobbyTrack(28, 2);
    EXPECT_EQ(server->GetLobbyTrack(), qcServer::kNoLobbyTrack);
    host.Clear();
    server->SetLobbyTrack(26, 0);
    EXPECT_EQ(server->GetLobbyTrack(), 26u);
    EXPECT_TRUE(host.Saw("SetLobbyTrack 26 0"));
    // None of these is taken as a track, not even 0xFFFF, which equals the value for no track and
    // so cannot undo a choice. Each is still passed on to the consoles with its number as sent.
    for (const u32 index : {27u, 28u, 0xFFFFu}) {
        server->SetLobbyTrack(index, 3);
        EXPECT_EQ(server->GetLobbyTrack(), 26u) << index;
        EXPECT_TRUE(host.Saw("SetLobbyTrack " + std::to_string(index) + " 3")) << index;
    }
    RecordingConsole later;
    {
        qcServer::ScopedRequestSource from(*server, 2);
        server->ConnectClient(2, &later);
    }
    // The late console gets the two halves kept apart: track 26 from the last real choice and the
    // value 3 from the messages that followed it.
    EXPECT_TRUE(later.Saw("SetLobbyTrack 26 3"));
    // A generated road (the oval) has its own lobby index after the lap
    // count's: the lobby takes it and tells every console, one joining
    // later too.
    server->SetLobbyTrack(qcServer::kLobbyRoads, 0);
    EXPECT_EQ(server->GetLobbyTrack(), qcServer::kLobbyRoads);
    EXPECT_TRUE(later.Saw("SetLobbyTrack " + std::to_string(qcServer::kLobbyRoads) + " 0"));
    RecordingConsole third;
    {
        qcServer::ScopedRequestSource from(*server, 3);
        server->ConnectClient(3, &third);
    }
    EXPECT_TRUE(third.Saw("SetLobbyTrack " + std::to_string(qcServer::kLobbyRoads) + " 0"));
}

// A human without a name gets the localised word for player and his index plus one, so index 0
// becomes number 1. A name given by the console is kept.
TEST_F(RaceServerTest, UnnamedHumanIsNamedByPlace)
{
    AddHostPlayer();
    AddHostPlayer(1, 1);
    qsPlayerInfo named;
    named.name = "ace";
    server->AddPlayer(0, 2, 0, named);
    EXPECT_EQ(server->GetPlayer(0)->profile.name, GetLocalisedStringRegistry().Lookup("gui_player") + " 1");
    EXPECT_EQ(server->GetPlayer(1)->profile.name, GetLocalisedStringRegistry().Lookup("gui_player") + " 2");
    EXPECT_EQ(server->GetPlayer(2)->profile.name, FcString("ace"));
    // The console has to be told the name the server made up, not the empty one it sent.
    EXPECT_EQ(host.names[1], std::string(server->GetPlayer(1)->profile.name.GetChars()));
}

TEST_F(RaceServerTest, JoiningConsoleIsToldWhoIsThereAndThatTheAIIsAI)
{
    AddHostPlayer(2);
    qsPlayerInfo ai;
    ai.character = 6;
    ai.human = 0;
    server->AddPlayer(0, 1, 0, ai);
    server->SetLobbyTrack(4, 77);

    RecordingConsole remote;
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->ConnectClient(1, &remote);
    }
    // The whole list is compared because the order counts: the connections already there, then the
    // lobby's track, then the players by index. The AI player is shown with owner 2, one more than
    // this console's own connection.
    EXPECT_EQ(remote.lines, (std::vector<std::string>{
                                "ConnectionAdded 0",
                                "SetLobbyTrack 4 77",
                                "PlayerAdded 0 owner 0 local 0 port 0 character 2 human 1 control 0 state 1",
                                "PlayerAdded 1 owner 2 local 0 port 0 character 6 human 0 control 2 state 2",
                            }));
    EXPECT_TRUE(host.Saw("ConnectionAdded 1"));
    EXPECT_EQ(server->GetConnectionCount(), 2u);

    // A second console for a taken index is not taken.
    RecordingConsole other;
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->ConnectClient(1, &other);
    }
    // The refused console is told nothing, and the pointer check below shows that the first one
    // keeps the connection.
    EXPECT_TRUE(other.lines.empty());
    EXPECT_EQ(server->GetConnection(1), &remote);
}

// The server judges a request by the connection it comes from. Each call in the first block names
// a player, console, index or character that connection 1 may not use, and the checks after it
// show that nothing has moved.
TEST_F(RaceServerTest, RequestsActOnlyOnWhatTheAskingConsoleOwns)
{
    AddHostPlayer(0);
    RemoteConsole remote;
    remote.Join(*server, 1);
    ASSERT_EQ(server->GetPlayerCount(), 2u);
    ASSERT_EQ(server->GetPlayer(1)->cid, 1);
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->RemovePlayer(0);
        qsPlayerInfo info;
        info.character = 7;
        server->SetPlayerInfo(0, info);
        server->SetPlayerState(0, qiPlayer::kStateSpectator);
        // Reports the track loaded on the host's behalf. If this were taken, the server could
        // leave loading while the host is still busy, so the host's connection state is checked
        // below.
        server->TrackLoaded(0);
        // Indices beyond the tables.
        server->RemovePlayer(200);
        // With eight places, 8 is the first index past the table.
        server->SetPlayerState(8, qiPlayer::kStateReady);
        // These two requests are for the console's own player and its own connection, so it is the
        // character number 50 that gets them refused and not the owner.
        info.character = 50;
        server->SetPlayerInfo(1, info);
        server->AddPlayer(1, 1, 0, info);
        // Someone else's console.
        server->AddPlayer(0, 1, 0, qsPlayerInfo());
    }
    EXPECT_EQ(server->GetPlayerCount(), 2u);
    EXPECT_EQ(server->GetPlayer(0)->profile.character, 0u);
    EXPECT_EQ(server->GetPlayer(0)->state, qiPlayer::kStateLobby);
    EXPECT_EQ(server->GetPlayer(1)->profile.character, 1u);
    EXPECT_NE(host.state, qiClientConnection::kStateLoadReported);

    // Its own player it may change and remove.
    {
        // The same call as before with a valid character goes through, which shows that the
        // refusals above were not a block on the console as a whole.
        qcServer::ScopedRequestSource from(*server, 1);
        qsPlayerInfo info;
        info.character = 8;
        server->SetPlayerInfo(1, info);
        EXPECT_EQ(server->GetPlayer(1)->profile.character, 8u);
        server->RemovePlayer(1);
    }
    EXPECT_EQ(server->GetPlayerCount(), 1u);
}

TEST_F(TwoConsoleTest, GridPlacesStartWithTheLastAndGoRound)
{
    JoinBothReady();
    LoadToGrid(Event("oval", 4));
    // With four players the first placement gets the last place, 3, and the rest follow from the
    // front: placement k gets place (k + 3) mod 4.
    EXPECT_EQ(remote.console.grid_places, (std::vector<u32>{3, 0, 1, 2}));
    EXPECT_FALSE(host.Saw("PlaceOnGrid")) << "the host's console learns the grid from RaceInitialised";
    EXPECT_TRUE(host.Saw("RaceInitialised 4 blades 4 positions"));
    EXPECT_TRUE(remote.console.Saw("RaceInitialised 4 blades 4 positions"));
    for (u32 i = 0; i < 4; ++i) {
        const qcBladeSim* blade = server->GetPlayer(i)->blade;
        ASSERT_NE(blade, nullptr);
        EXPECT_NE(blade->state_flags & qcBladeSim::kHeld, 0u) << "held on the grid";
        EXPECT_EQ(blade->track, server->p_track);
        EXPECT_EQ(blade->player, server->GetPlayer(i));
        EXPECT_EQ(server->GetPlayer(i)->lap, -1) << "a circuit's lap starts at -1";
    }
    // Players 0 and 1 are the humans, so index 2 is the first AI player. Its blade both thinks and
    // drives for itself, while a human's blade carries neither flag.
    EXPECT_EQ(server->GetPlayer(2)->blade->ai_flags, qcBladeSim::kAIThinks | qcBladeSim::kAIDrives);
    EXPECT_EQ(server->GetPlayer(0)->blade->ai_flags, 0u);
}

TEST_F(TwoConsoleTest, EightPlayersAtSkillOneGiveFourStartFlags)
{
    JoinBothReady();
    qsRaceSettings settings = Event("oval", 8);
    settings.ai_skill = 1.0f;  // skill 0.5
    LoadToGrid(settings);
    ASSERT_EQ(remote.console.start_flags.size(), 8u);
    // With eight on the grid and a skill of 0.5 the first four placements carry the flag, which
    // agrees with 8 x 0.5 = 4.
    EXPECT_EQ(remote.console.start_flags, (std::vector<bool>{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(remote.console.grid_places, (std::vector<u32>{7, 0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(RaceServerTest, CountdownTicksThenZeroOnce)
{
    StartHostRace(1, Event("oval", 1));
    EXPECT_TRUE(host.Saw("StartRace"));
    EXPECT_EQ(host.state, qiClientConnection::kStateRacing);
    // The bound turns a countdown that never ends into a failed check instead of a test that
    // hangs.
    for (int i = 0; i < 420 && server->IsCountdownRunning(); ++i) {
        Step();
    }
    EXPECT_FALSE(server->IsCountdownRunning());
    EXPECT_FALSE(server->IsCountdownOpen());
    ASSERT_GE(host.countdowns.size(), 300u);
    EXPECT_EQ(host.countdowns.back(), 0.0f);
    // The zero is the signal to go, so it must reach the console once and as the last value.
    EXPECT_EQ(std::count(host.countdowns.begin(), host.countdowns.end(), 0.0f), 1);
    // The values before the zero rise, so the countdown counts up. The last entry is left out
    // because the zero would break the order.
    EXPECT_TRUE(std::is_sorted(host.countdowns.begin(), host.countdowns.end() - 1));
    // The value before the zero has reached 1.2, the end of the count. The small margin is for the
    // rounding of floats added step by step.
    EXPECT_GE(host.countdowns[host.countdowns.size() - 2], 1.2f - 1e-5f);
    EXPECT_EQ(server->GetPlayer(0)->blade->state_flags & qcBladeSim::kHeld, 0u) << "released";
}

// A time trial and a hot lap skip the long count: a single Step after racing begins sends 1.2 and
// 0 together, and the blades are launched instead of waiting on the grid.
TEST_F(RaceServerTest, LaunchModesCountDownAtOnceAndLaunchTheBlades)
{
    for (const bool hotLap : {false, true}) {
        if (hotLap) {
            // The second pass needs a new session. The reset server no longer has the host's
            // console, so it is connected again, and the recording is cleared so that the first
            // pass's countdowns do not fail the check for an empty list.
            server->Shutdown();
            server->Reset();
            server->ConnectClient(0, &host);
            host.Clear();
        }
        AddHostPlayer();
        server->SetPlayerState(0, qiPlayer::kStateReady);
        qsRaceSettings settings = Event("oval", 1);
        settings.time_trial = hotLap ? 0 : 1;
        settings.hot_lap = hotLap ? 1 : 0;
        ASSERT_TRUE(server->LoadTrack(settings));
        ASSERT_TRUE(StepUntil(qcServer::kStateRacing));
        // Reaching the racing state sends no countdown yet; both values come with the Step after
        // it.
        EXPECT_TRUE(host.countdowns.empty());
        Step();
        EXPECT_EQ(host.countdowns, (std::vector<float>{1.2f, 0.0f}));
        EXPECT_FALSE(server->IsCountdownRunning());
        const qcBladeSim* blade = server->GetPlayer(0)->blade;
        ASSERT_NE(blade, nullptr);
        // Launched at 266.7 units a second from rest (a step of the track
        // without throttle since).
        EXPECT_GT(blade->velocity.Length(), 100.0f);
    }
}

TEST_F(TwoConsoleTest, ConsoleThatNeverLoadsIsDroppedAfterTheTimeOut)
{
    JoinBothReady();
    // The time-out is cut to two seconds. Sixty steps of 0.0333 s make 1.998 s, just inside it,
    // and ten more make 2.331 s, well past it.
    server->ready_timeout = 2.0f;
    ASSERT_TRUE(server->LoadTrack(Event("oval", 2)));
    Step();
    // The host reports and the second console does not, so the silent one is the only thing the
    // server waits for.
    server->TrackLoaded(0);
    for (int i = 0; i < 60; ++i) {
        Step(0.0333f);
    }
    EXPECT_EQ(server->GetState(), qcServer::kStateLoading) << "still waiting within the time-out";
    EXPECT_FALSE(host.Saw("ConnectionRemoved"));
    for (int i = 0; i < 10; ++i) {
        Step(0.0333f);
    }
    EXPECT_TRUE(host.Saw("ConnectionRemoved 1"));
    EXPECT_EQ(server->GetConnection(1), nullptr);
    // The dropped console takes its player with it. After that the host's report is enough and the
    // session goes on to the grid.
    EXPECT_TRUE(host.Saw("PlayerRemoved 1"));
    EXPECT_TRUE(StepUntil(qcServer::kStatePreStart, 5));
}

// A player who has not yet said ready does not hold up the load, and neither does a spectator. A
// player whose state is still racing does, even with the track already loaded.
TEST_F(RaceServerTest, LobbyWaitsForRacersButNotForSpectators)
{
    AddHostPlayer(0, 0);
    AddHostPlayer(1, 1);
    ASSERT_TRUE(server->LoadTrack(Event("oval", 2)));
    server->SetPlayerState(1, qiPlayer::kStateSpectator);
    Step();
    EXPECT_EQ(server->GetState(), qcServer::kStateLoading) << "players in the lobby and spectators load at once";
    server->LeaveRace(0);
    ASSERT_EQ(server->GetState(), qcServer::kStateLobby);
    ASSERT_TRUE(server->LoadTrack(Event("oval", 2)));
    server->SetPlayerState(0, qiPlayer::kStateRacing);
    Step();
    EXPECT_EQ(server->GetState(), qcServer::kStateLobby) << "a racing player holds the lobby";
}

TEST_F(RaceServerTest, RetiringPlayerZeroEndsTheRaceOthersWatch)
{
    StartHostRace(2, Event("oval", 2));
    host.Clear();
    server->RetirePlayer(1);
    // Comparing the whole list shows that player 1's retirement sends one change of state and no
    // results. His blade goes but the race runs on.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"PlayerStateChanged 1 6"}));
    EXPECT_EQ(server->GetPlayer(1)->blade, nullptr);
    EXPECT_EQ(server->GetState(), qcServer::kStateRacing);
    // Player 0 is the last one racing here, and his retirement brings the results at once, without
    // a Step.
    server->RetirePlayer(0);
    EXPECT_TRUE(host.Saw("RaceResults 0"));
    EXPECT_EQ(server->GetState(), qcServer::kStateResults);
    EXPECT_EQ(server->GetPlayer(0)->state, qiPlayer::kStateRaceOver);
    EXPECT_EQ(server->GetAICount(), 0u);
}

TEST_F(TwoConsoleTest, EndingOrAbortingForEverybodyComesOnlyFromTheHost)
{
    JoinBothReady();
    LoadToGrid(Event("oval", 2));
    remote.Answer(*server);
    server->ReadyToStart(0);
    Step();
    ASSERT_EQ(server->GetState(), qcServer::kStateRacing);
    // The segment is noted before the requests. No Step runs until it is compared, so only an
    // accepted respawn could change it.
    const u32 start = server->GetPlayer(1)->blade->segment->index;
    {
        qcServer::ScopedRequestSource from(*server, 1);
        // Ending the race is tried with the console's own number and with the host's, since the
        // number in the call must not stand in for the real source of the request.
        server->EndRace(1);
        server->EndRace(0);
        server->AbortRace(1);
        server->RetirePlayer(0);
        // The respawn is refused although player 1 is this console's own; the same call made by
        // the host does move a blade.
        server->RespawnPlayerSegmentsAway(1, 5);
    }
    EXPECT_EQ(server->GetState(), qcServer::kStateRacing);
    EXPECT_EQ(server->GetPlayer(1)->blade->segment->index, start);
    EXPECT_FALSE(remote.console.Saw("RaceResults"));
    EXPECT_FALSE(remote.console.Saw("ReturnToLobby"));

    // Its own leaving sends only itself back.
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->LeaveRace(1);
    }
    EXPECT_TRUE(remote.console.Saw("ReturnToLobby"));
    EXPECT_FALSE(host.Saw("ReturnToLobby"));

    // Outside the block the request is the host's again. It succeeds with the same argument 1 that
    // failed above, and it sends everybody back to the lobby.
    server->AbortRace(1);
    EXPECT_EQ(server->GetState(), qcServer::kStateLobby);
    EXPECT_TRUE(host.Saw("ReturnToLobby"));
    EXPECT_EQ(server->p_track, nullptr);
    EXPECT_EQ(server->GetPlayerCount(), 2u) << "the humans stay";
}

// With no track loaded there is no race to take down, so the host's leaving concerns the host
// alone and the other console must not be sent anywhere.
TEST_F(RaceServerTest, LeaveRaceFromTheHostWithoutATrackTellsOnlyTheHost)
{
    RemoteConsole remote;
    remote.Join(*server, 1);
    server->LeaveRace(0);
    EXPECT_TRUE(host.Saw("ReturnToLobby"));
    EXPECT_FALSE(remote.console.Saw("ReturnToLobby"));
    EXPECT_EQ(server->GetState(), qcServer::kStateLobby);
}

TEST_F(RaceServerTest, RespawnBySegmentsIsBoundedByTheRing)
{
    StartHostRace(1, Event("oval", 1));
    qcBladeSim* blade = server->GetPlayer(0)->blade;
    const u32 ring = qcCommonTrack::GetCurrent()->segments.count;
    // The ring has to be longer than the six segments used below, or going six on could end on the
    // starting segment.
    ASSERT_GT(ring, 10u);
    const u32 start = blade->segment->index;
    server->RespawnPlayerSegmentsAway(0, 6);
    const u32 six = blade->segment->index;
    EXPECT_NE(six, start);
    // The place reached by going back is kept as the reference for the second round trip, and is
    // not itself compared with the start.
    server->RespawnPlayerSegmentsAway(0, -6);
    const u32 back = blade->segment->index;
    // A thousand whole rings are added to the same six. The server has to reduce the distance by
    // the ring's length, so the blade lands where the plain six took it.
    server->RespawnPlayerSegmentsAway(0, 6 + static_cast<s32>(ring) * 1000);
    EXPECT_EQ(blade->segment->index, six) << "whole laps come round to the same segment";
    server->RespawnPlayerSegmentsAway(0, -6);
    EXPECT_EQ(blade->segment->index, back);
    // The extreme distances test the arithmetic: adding them to the present segment must neither
    // overflow nor give an index outside the ring. Where the blade lands is not checked.
    server->RespawnPlayerSegmentsAway(0, INT_MIN);
    server->RespawnPlayerSegmentsAway(0, INT_MAX);
    // The ring's length is the first index past its last segment. After this and the largest
    // value, the valid respawn on segment 3 shows that the blade can still be placed.
    server->RespawnPlayerAtSegment(0, ring);
    server->RespawnPlayerAtSegment(0, 0xFFFFFFFFu);
    server->RespawnPlayerAtSegment(0, 3);
    EXPECT_LE(blade->segment->index, 3u);
}

// A pause belongs to the player who set it, not to his console. Both players sit at the host's
// console here, and still only player 0 can lift what player 0 began.
TEST_F(RaceServerTest, SecondPlayerOfTheConsoleCannotLiftAnotherPlayersPause)
{
    StartHostRace(2, Event("oval", 2));
    Step();
    host.Clear();
    server->TogglePause(0);
    EXPECT_TRUE(server->paused);
    const float time = server->GetServerTime();
    Step();
    EXPECT_EQ(server->GetServerTime(), time) << "the server time stands still";
    server->TogglePause(1);
    EXPECT_TRUE(server->paused);
    server->TogglePause(0);
    EXPECT_FALSE(server->paused);
    // There are two messages for three requests: player 1's attempt sends nothing. The second
    // number in each is the player who paused.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"SetPaused 1 0", "SetPaused 0 0"}));
}

TEST_F(RaceServerTest, InputsDriveTheBladeWhileRacingAndAreNeutralOnceFinished)
{
    StartHostRace(1, Event("oval", 1));
    FcArray<qsPlayerInput> inputs;
    qsPlayerInput input;
    input.player = 0;
    input.yoke.throttle.Update(1.0f);
    input.yoke.steer.Update(-0.25f);
    inputs.Add(input);
    // The entry for a player who does not exist travels in the same list and has to be skipped
    // without disturbing player 0's input.
    input.player = 9;  // no such player
    inputs.Add(input);
    server->SendInputs(inputs, 0.0f);
    qcBladeSim* blade = server->GetPlayer(0)->blade;
    EXPECT_EQ(blade->yoke.throttle.value, 1.0f);
    EXPECT_EQ(blade->yoke.steer.value, -0.25f);

    // Finished: neutral controls.
    server->GetPlayer(0)->final_place = 1;
    server->GetPlayer(0)->finished = 1;
    server->UpdateStandings();
    ASSERT_EQ(server->GetState(), qcServer::kStateFinished);
    // The same full throttle is sent again, so the zeros below come from the server replacing it
    // and not from a change in the input.
    server->SendInputs(inputs, 0.0f);
    EXPECT_EQ(blade->yoke.throttle.value, 0.0f);
    EXPECT_EQ(blade->yoke.steer.value, 0.0f);
}

// After the end of a time trial the blades stay on the track with no player attached, and the
// server must go on stepping and sending keyframes without reaching for one.
TEST_F(RaceServerTest, BladesWithoutPlayersAfterTheEndAreLeftAlone)
{
    AddHostPlayer();
    server->SetPlayerState(0, qiPlayer::kStateReady);
    qsRaceSettings settings = Event("oval", 3);
    settings.time_trial = 1;
    ASSERT_TRUE(server->LoadTrack(settings));
    ASSERT_TRUE(StepUntil(qcServer::kStateRacing));
    server->EndRace(0);
    EXPECT_EQ(server->GetState(), qcServer::kStateRacing) << "a time trial stays on the track";
    ASSERT_EQ(server->p_track->blades.count, 3u);
    for (const qcBladeSim* blade : server->p_track->blades) {
        EXPECT_EQ(blade->player, nullptr);
    }
    host.keyframes = 0;
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    EXPECT_EQ(host.keyframes, 120u);
    // One keyframe still goes out each step, but a blade without a player has no entry in it, so
    // it lists none although three are on the track.
    EXPECT_EQ(host.last_keyframe_blades, 0u);
    server->LeaveRace(0);
    EXPECT_EQ(server->GetState(), qcServer::kStateLobby);
    EXPECT_EQ(server->GetPlayerCount(), 1u) << "the AI players are gone";
    EXPECT_EQ(server->GetAICount(), 0u);
}

TEST_F(RaceServerTest, VoiceIsRelayedAmongConsolesOfTheSameKind)
{
    RecordingConsole remote;
    RecordingConsole third;
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->ConnectClient(1, &remote);
    }
    {
        qcServer::ScopedRequestSource from(*server, 2);
        server->ConnectClient(2, &third);
    }
    // The consoles are sorted into their kinds in a Step. It has to run before the voice requests,
    // and the recordings are cleared after it so that the lists below hold voice messages only.
    Step();  // both remote consoles own no player: idle
    host.Clear();
    remote.Clear();
    third.Clear();
    qsVoicePacketList packets;
    packets.packets.Add(qsVoicePacket());
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->SendVoiceData(1, packets);
        // The second argument is the console the mute is meant for. Connection 2 receives the
        // sender and the remaining values but not its own number.
        server->SendVoiceMute(1, 2, 4, 5, true);
        server->SendCommunicatorState(1, 0, true);
        // Connection 1 may not speak as connection 2, so the list below holds one voice message
        // and not two.
        server->SendVoiceData(2, packets);  // not its own
    }
    EXPECT_EQ(third.lines, (std::vector<std::string>{"ReceiveVoiceData 1 1", "SetVoiceMute 1 4 5 1",
                                                     "SetCommunicatorState 1 0 1"}));
    // The communicator state goes to every other console, the host included, while voice and mute
    // reach only connection 2. The sender gets nothing back.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"SetCommunicatorState 1 0 1"}));
    EXPECT_TRUE(remote.lines.empty());
}

TEST_F(RaceServerTest, ApplyInfoSwapsTheBladeOnlyForAnotherCharacter)
{
    AddHostPlayer(2);
    server->SetPlayerState(0, qiPlayer::kStateReady);
    ASSERT_TRUE(server->LoadTrack(Event("oval", 1)));
    ASSERT_TRUE(StepUntil(qcServer::kStateRacing));
    for (int i = 0; i < 400; ++i) {
        Step();
    }
    qcServerPlayer* player = server->GetPlayer(0);
    qcBladeSim* before = player->blade;
    qsPlayerInfo info = player->profile;
    // Sending the same profile again must keep the very same blade; a needless swap would leave
    // other holders of the blade with an old pointer.
    server->SetPlayerInfo(0, info);
    EXPECT_EQ(player->blade, before);

    // Position and speed are copied by value before the swap, because the old blade must not be
    // read once another has taken its place.
    const FcVector position = before->position;
    const FcVector velocity = before->velocity;
    info.character = 7;
    server->SetPlayerInfo(0, info);
    qcBladeSim* after = player->blade;
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->player, player);
    EXPECT_EQ(after->track, server->p_track);
    EXPECT_EQ(after->position.x, position.x);
    EXPECT_EQ(after->position.y, position.y);
    EXPECT_EQ(after->position.z, position.z);
    // Only the size of the velocity is compared. The margin is a thousandth of the speed plus a
    // fixed 0.001, which keeps the check usable for a blade that stands still.
    EXPECT_NEAR(after->velocity.Length(), velocity.Length(), 1e-3f * velocity.Length() + 1e-3f);
    EXPECT_EQ(player->profile.character, 7u);
    EXPECT_TRUE(host.Saw("PlayerInfoChanged 0 character 7"));
}

// A player and its blade point at each other, but the track holds the blade. Destroying a player
// may clear the blade's pointer only if it points at that same player, and must never take the
// blade off the track.
TEST_F(RaceServerTest, DestroyingAPlayerLeavesItsBladeOnTheTrack)
{
    // One human in an event for two, so player 1 is an AI player with a blade of its own on the
    // grid.
    StartHostRace(1, Event("oval", 2), qcServer::kStatePreStart);
    qcServerPlayer* copy = static_cast<qcServerPlayer*>(server->GetPlayer(1)->Clone());
    ASSERT_NE(copy, nullptr);
    qcBladeSim* blade = server->GetPlayer(1)->blade;
    EXPECT_EQ(copy->blade, blade) << "a copy shares the blade";
    copy->Destroy();
    EXPECT_EQ(blade->player, server->GetPlayer(1)) << "only the player the blade knows lets it go";
    qcServerPlayer* loose = qcServerPlayer::Create();
    ASSERT_NE(loose, nullptr);
    // The session's player lets go first, so that the loose player is the only one the blade knows
    // when it is destroyed.
    server->GetPlayer(1)->AttachBlade(nullptr);
    loose->AttachBlade(blade);
    loose->Destroy();
    EXPECT_EQ(blade->player, nullptr);
    EXPECT_EQ(blade->track, server->p_track);
}

// A track file whose server part has no grid places is refused: the session
// stays in the lobby and nothing divides by the grid's size.
TEST_F(RaceServerTest, TrackWithoutGridPlacesIsRefused)
{
    // Only the bytes leave the block below. The oval they were made from is released at its end,
    // before the session loads a track of its own.
    std::vector<u8> bytes;
    {
        LoadedDemoTrack oval;
        oval.Load("oval");
        ASSERT_NE(oval.ServerTrack(), nullptr) << oval.Error();
        qcServerTrack* track = oval.ServerTrack();
        const u32 places = track->grid_places.count;
        // Only the count is set to zero while the file is written. It is put back afterwards, so
        // the oval is released with the number of places it was loaded with.
        track->grid_places.count = 0;
        qcTrackContainer* container = qcTrackContainer::Create();
        container->p_server_track = track;
        container->p_common_track = oval.Track();
        container->p_first_segment = oval.Track()->segments[0];
        FcMemoryOutputFile out;
        EXPECT_TRUE(WriteBinaryObject(&out, container, qcTrackContainer::GetStaticClass()));
        bytes.assign(out.GetData(), out.GetData() + out.GetSize());
        track->grid_places.count = places;
        container->Destroy();
    }
    // Declared before the volume, so the folder is destroyed after the volume that is mounted on
    // it.
    const ScratchFolder scratch("nogrid-track");
    scratch.Write("tracks/nogrid/nogrid.fab", bytes.data(), bytes.size());
    const ScopedContentVolume volume(scratch.Path());
    ASSERT_TRUE(volume.Mounted());

    AddHostPlayer();
    server->SetPlayerState(0, qiPlayer::kStateReady);
    EXPECT_FALSE(server->LoadTrack(Event("nogrid", 2)));
    EXPECT_NE(std::string(server->GetLastError().GetChars()).find("no grid places"), std::string::npos)
        << server->GetLastError().GetChars();
    EXPECT_EQ(server->p_track, nullptr);
    // The grid check comes after the common track has become the current one, so a refusal has to
    // undo that too, or the lobby would be left with half a track.
    EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr) << "the common track is released again";
    Step();
    EXPECT_EQ(server->GetState(), qcServer::kStateLobby);
    EXPECT_FALSE(host.Saw("LoadTrack"));
}

// The track "dezuze" has no floor to put a blade back on from segment 176
// to 216: a respawn asked for there goes to segment 175, one asked for
// elsewhere stays where it was asked. The ridgeway's lap (over 216
// segments) under that name stands in for the track; under its own name
// the same segments respawn where asked.
TEST_F(RaceServerTest, OnDezuzeARespawnOnSegments176To216GoesTo175)
{
    const std::string ridgeway = GeneratedContentFolder() + "/tracks/ridgeway/ridgeway.fab";
    std::ifstream in(ridgeway, std::ios::binary);
    // The extra brackets around the first argument are needed: without them the line would declare
    // a function and not a vector.
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << ridgeway;
    ScratchFolder scratch("dezuze");
    // The same bytes are written under both names, so a difference between the two tracks'
    // respawns can come only from the name.
    scratch.Write("tracks/dezuze/dezuze.fab", bytes.data(), bytes.size());
    scratch.Write("tracks/ridgeway/ridgeway.fab", bytes.data(), bytes.size());
    ScopedContentVolume volume(scratch.Path());
    ASSERT_TRUE(volume.Mounted());

    // The rows test both ends of the range from each side: 175 and 217 stay as asked, 176 and 216
    // go to 175. The two ridgeway rows repeat the ends under a name without the rule.
    struct Case {
        const char* track;
        u32 asked;
        u32 respawned;
    } cases[] = {
        {"dezuze", 100, 100}, {"dezuze", 175, 175}, {"dezuze", 176, 175}, {"dezuze", 200, 175},
        {"dezuze", 216, 175}, {"dezuze", 217, 217}, {"ridgeway", 176, 176}, {"ridgeway", 216, 216},
    };
    const char* loaded = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.track) + " segment " + std::to_string(c.asked));
        // The rows are grouped by track, so each track is loaded once and the race goes on through
        // its rows.
        if (std::string(loaded) != c.track) {
            // LoadTrack is refused outside the lobby, so the running race is aborted before the
            // next track.
            if (server->GetState() != qcServer::kStateLobby) {
                server->AbortRace(0);
            }
            ASSERT_EQ(server->GetState(), qcServer::kStateLobby);
            // The host's player stays through an abort. Adding one every time would bring a second
            // human into the race.
            if (server->GetPlayerCount() == 0) {
                AddHostPlayer();
            }
            server->SetPlayerState(0, qiPlayer::kStateReady);
            ASSERT_TRUE(server->LoadTrack(Event(c.track, 1))) << server->GetLastError().GetChars();
            // The host's console answers as its client would.
            for (u32 i = 0; i < 2000 && server->GetState() != qcServer::kStateRacing; ++i) {
                if (server->GetState() == qcServer::kStateLoading) {
                    server->TrackLoaded(0);
                } else if (server->GetState() == qcServer::kStatePreStart) {
                    server->ReadyToStart(0);
                }
                Step();
            }
            ASSERT_EQ(server->GetState(), qcServer::kStateRacing);
            // Segment 217 is asked for below and has to exist, or its row would test an index
            // outside the ring instead.
            ASSERT_GT(qcCommonTrack::GetCurrent()->segments.count, 217u);
            loaded = c.track;
        }
        // Fetched for each row, because a new track brings a new blade and the old pointer no
        // longer counts.
        qcBladeSim* blade = server->GetPlayer(0)->blade;
        ASSERT_NE(blade, nullptr);
        server->RespawnPlayerAtSegment(0, c.asked);
        ASSERT_NE(blade->segment, nullptr);
        EXPECT_EQ(blade->segment->index, c.respawned);
    }
}

// Consoles that come or ask during a race: nobody takes a racer's place or
// joins a race without a blade, and the results give every racer a place.
TEST_F(RaceServerTest, RequestsDuringARaceLeaveTheFieldAndItsPlacesWhole)
{
    qsRaceSettings event = Event("oval", 6);
    event.fill_with_ai = 1;
    // The console at 1 is there before the event but has no player yet.
    RecordingConsole early;
    {
        qcServer::ScopedRequestSource from(*server, 1);
        server->ConnectClient(1, &early);
    }
    StartHostRace(1, event);
    ASSERT_EQ(server->GetPlayerCount(), 6u);

    // Its player comes as a spectator and stays one.
    {
        qcServer::ScopedRequestSource from(*server, 1);
        qsPlayerInfo info;
        info.character = 3;
        // Players 0 to 5 are in the race, so this one gets index 6. He has no blade, and neither a
        // ready state nor a start report may turn him into a racer.
        server->AddPlayer(1, 0, 0, info);
        server->SetPlayerState(6, qiPlayer::kStateReady);
        server->ReadyToStart(1);
    }
    ASSERT_NE(server->GetPlayer(6), nullptr);
    EXPECT_EQ(server->GetPlayer(6)->state, qiPlayer::kStateSpectator);

    // A console that connects now: its players wait, even with room left.
    RecordingConsole late;
    {
        qcServer::ScopedRequestSource from(*server, 2);
        server->ConnectClient(2, &late);
        // A console that connects during a race is marked as late. Its players are kept on a
        // waiting list, while those of the console that was there before come in as spectators.
        EXPECT_TRUE(server->IsLateConnection(2));
        qsPlayerInfo info;
        info.character = 4;
        server->AddPlayer(2, 0, 0, info);
        info.name = "renamed";
        // The same local number asked for again changes the waiting entry instead of adding one.
        // With the AI player below turned down, three requests leave one player waiting.
        server->AddPlayer(2, 0, 0, info);
        info.human = 0;
        server->AddPlayer(2, 1, 0, info);
        server->ReadyToStart(2);
    }
    EXPECT_EQ(server->GetPlayerCount(), 7u);
    EXPECT_EQ(server->GetWaitingPlayerCount(), 1u);

    // A full field: another human waits instead of taking an AI racer's place.
    {
        qcServer::ScopedRequestSource from(*server, 1);
        qsPlayerInfo info;
        info.character = 5;
        // This takes the eighth and last place. The AI racers keep theirs, unlike in the lobby,
        // where a new human would push one out.
        server->AddPlayer(1, 1, 0, info);
    }
    EXPECT_EQ(server->GetPlayerCount(), 8u);
    {
        qcServer::ScopedRequestSource from(*server, 2);
        qsPlayerInfo info;
        info.character = 6;
        server->AddPlayer(2, 2, 0, info);
    }
    EXPECT_EQ(server->GetWaitingPlayerCount(), 2u);
    // The host's console owns the AI players but cannot take them out.
    u8 ai = 0;
    // Finds the first AI player by looking, so the requests below do not depend on the order in
    // which the field was filled.
    while (ai < qcServer::kMaxPlayers && server->GetPlayer(ai)->control_method == qiPlayer::kControlHuman) {
        ++ai;
    }
    ASSERT_LT(ai, qcServer::kMaxPlayers);
    // These come from the host, who owns the AI players. Still the removal, the change into a
    // human and the switch to spectator are all refused while the race runs, since each would
    // leave a gap in the field.
    server->RemovePlayer(ai);
    qsPlayerInfo human;
    human.character = 7;
    server->SetPlayerInfo(ai, human);
    server->SetPlayerState(ai, qiPlayer::kStateSpectator);
    ASSERT_NE(server->GetPlayer(ai), nullptr);
    EXPECT_EQ(server->GetPlayer(ai)->control_method, qiPlayer::kControlAI);
    EXPECT_NE(server->GetPlayer(ai)->blade, nullptr);
    EXPECT_EQ(server->GetPlayer(ai)->state, qiPlayer::kStateRacing);

    host.Clear();
    // The players still on the track are given their places first, so the results sent next have
    // no racer without one.
    server->FinishRemainingPlayers();
    server->EndRaceWithResults();
    ASSERT_TRUE(host.Saw("RaceResults"));
    std::vector<int> places;
    // The results have to be the last message recorded. The numbers after its name are the places,
    // read until the line ends.
    std::istringstream results(host.lines.back().substr(std::string("RaceResults").size()));
    for (int place = 0; results >> place;) {
        places.push_back(place);
    }
    std::sort(places.begin(), places.end());
    // Sorted, because only the set matters: six racers share the places 1 to 6 with no gap and no
    // repeat, and the two spectators are not in the results.
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Back in the lobby the waiting players come in, as their console asked.
    server->ReturnToLobby();
    EXPECT_FALSE(server->IsLateConnection(2));
    EXPECT_EQ(server->GetWaitingPlayerCount(), 0u);
    u32 fromLate = 0;
    // All eight places were taken during the race, so the two waiting players can get in only
    // because the return to the lobby makes room.
    for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
        const qcServerPlayer* player = server->GetPlayer(i);
        if (player != nullptr && player->cid == 2) {
            fromLate += 1;
            // The renamed player has character 4, which shows that the later request's name was
            // kept with the entry. The other one is the player with local number 2, who asked for
            // character 6.
            EXPECT_EQ(player->profile.character, player->profile.name == FcString("renamed") ? 4u : 6u);
        }
    }
    EXPECT_EQ(fromLate, 2u);
}

// The lobby and the session's player band: the entries by console and
// sign-in, the AI switch, the guest's waiting hints, the track line, the
// way back in a network game, and the band's rows (colours, columns, voice
// glyphs).
#include "client/menus/SessionPlayerList.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "screens/multiplayer/qcLobbyScreen.h"
#include "tests/screens/MultiplayerTestSupport.h"
#include "tests/widgets/NavTestSupport.h"

namespace {

// Puts a lobby screen on the fixture's GUI and lets a test arrange the rest by hand: who sits in
// which slot (Seat), whether this console serves the game (client->local_server) and whether the
// game is networked (race_settings.online). A test changes these first, then calls OnEnter for the
// entries or Update for the waiting hint, and reads the outcome from the tape menu, the history or
// the calls the answering server recorded. The player band is laid out from the same client,
// without going through the screen.
class Lobby : public MultiplayerTest {
protected:
    void SetUp() override
    {
        MultiplayerTest::SetUp();
        client->menus = new qcInRaceMenus();
        screen = Install<qcLobbyScreen>(qcLobbyScreen::kScreenIndex);
        ASSERT_NE(screen, nullptr);
        // The lobby is 7, on top of the select screen 5. The tests that leave it look for what
        // happened to this list.
        History({1, 10, 5, 7});
    }
    // A player of console `owner` in slot `slot` (this console's joins its
    // local slot), in the given state.
    qcClientPlayer* Seat(u8 owner, u8 slot, u32 state, const char* name, u8 local = 255)
    {
        qsPlayerInfo info;
        info.name = FcString(name);
        // The remainder keeps the character within 0 to 11 whatever the slot: slot 4 gives 4, slot
        // 13 would give 1.
        info.character = slot % 12;
        // 255 stands for "not a player of this console"; another value is the local index to join
        // with.
        if (local != 255) {
            FcString shown;
            const u8 id[8] = {};
            // owner and slot are not passed on here: the local index goes in twice, and slot has
            // done its work by choosing the character. The state is no argument either, so it is
            // set on the player afterwards.
            EXPECT_TRUE(client->AddLocalPlayer(true, local, local, info.name, id, info.character));
            qcClientPlayer* added = client->local_players[local].player;
            if (added != nullptr) {
                added->state = state;
            }
            // Can be null when the join gave no player, so callers assert on it before using it.
            return added;
        }
        // Another console's player arrives as the network would report it, state included, and is
        // then looked up by its slot.
        client->PlayerAdded(owner, 0, slot, 0, info, 0, state);
        return client->GetPlayer(slot);
    }
    // The ring counts back from the newest entry, so the loop starts at count - 1, the oldest:
    // three entries are read as 2, 1, 0 and come out in the order they were added. An empty menu
    // gives an empty list, since the test comes before the decrement takes effect.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> out;
        for (u32 i = screen->menu->GetCount(); i-- > 0;) {
            out.push_back(Narrow(screen->menu->RingEntryFromNewest(i)->title));
        }
        return out;
    }
    // The n-th entry in the order of adding: with three entries, n = 0 reads ring position 2. n
    // has to be below the count, or the unsigned subtraction wraps.
    const qsTapeMenuEntry& Added(u32 n) const { return *screen->menu->RingEntryFromNewest(screen->menu->GetCount() - 1 - n); }

    qcLobbyScreen* screen = nullptr;
};

}  // namespace

TEST_F(Lobby, EntriesByConsoleAndSignIn)
{
    // The first three titles depend on serving the game. The friends entry needs either a network
    // game or a signed-in player, which is why the second and third cases end alike, and it is
    // what remains for a guest.
    const struct {
        bool local_server;
        u8 network;
        bool logged_on;
        std::vector<std::string> titles;
    } cases[] = {
        {true, 0, false, {"lobby_track_select", "lobby_start_race", "lobby_ai"}},
        {true, 0, true, {"lobby_track_select", "lobby_start_race", "lobby_ai", "lobby_friends_and_players"}},
        {true, 1, false, {"lobby_track_select", "lobby_start_race", "lobby_ai", "lobby_friends_and_players"}},
        {false, 1, false, {"lobby_friends_and_players"}},
    };
    for (const auto& c : cases) {
        client->local_server = c.local_server;
        gui->race_settings.online = c.network;
        online.logged_on = c.logged_on;
        // Entering builds the entries anew. The lists are compared whole, so one left over from
        // the case before would fail the next.
        screen->OnEnter(nullptr);
        EXPECT_EQ(Titles(), c.titles);
    }
    // The pictures and the start entry's state by track.
    client->local_server = true;
    gui->race_settings.online = 0;
    online.logged_on = false;
    // With no track chosen the start entry is shaded, and accepting it below answers 1, the error
    // sound.
    gui->race_settings.name = FcString();
    screen->OnEnter(nullptr);
    EXPECT_EQ(Added(0).icon, 23u);
    EXPECT_EQ(Added(1).icon, 67u);
    EXPECT_EQ(Added(1).state, qsTapeMenuEntry::kShaded);
    EXPECT_EQ(Added(2).icon, 65u);
    EXPECT_EQ(Narrow(Added(2).sub_title), "lobby_ai_sub_on");
    // Start cannot be chosen without a track.
    screen->menu->ScrollTo(1);
    EXPECT_EQ(screen->OnAccept(0, &client->local_players[0]), 1);
    gui->race_settings.name = FcString("dud-azu");
    // The start entry's state is looked at after entering again, once the track has its name.
    screen->OnEnter(nullptr);
    EXPECT_EQ(Added(1).state, qsTapeMenuEntry::kPlain);
    // Split screen: no waiting hint.
    screen->Update(0.0f, qcGUI::kShown, 1.0f);
    EXPECT_TRUE(screen->menu->hint_extra.IsEmpty());
}

TEST_F(Lobby, TheAISwitchedTwiceLeavesTheFillAsItWas)
{
    client->local_server = true;
    // Set to something other than 8, so that the 8 expected after the first press must come from
    // the switch.
    gui->race_settings.wanted_players = 2;
    screen->OnEnter(nullptr);
    const u8 fill = gui->race_settings.fill_with_ai;
    EXPECT_EQ(fill, 0);
    // The flag and the texts run in opposite directions: fill_with_ai 1 goes with lobby_ai_sub_off
    // and picture 38, and 0 with lobby_ai_sub_on and picture 65. The first press takes 0 to 1, the
    // second takes it back.
    const struct {
        u8 fill;
        u32 picture;
        const char* sub;
    } expected[] = {{1, 38, "lobby_ai_sub_off"}, {0, 65, "lobby_ai_sub_on"}};
    for (const auto& e : expected) {
        screen->menu->ScrollTo(2);
        // The handler answers false: the error sound.
        EXPECT_EQ(screen->OnAccept(0, &client->local_players[0]), 1);
        EXPECT_EQ(gui->race_settings.fill_with_ai, e.fill);
        // Unlike the flag, the player count does not return to its earlier 2 on the second press.
        EXPECT_EQ(gui->race_settings.wanted_players, 8u);
        EXPECT_EQ(Added(2).icon, e.picture);
        EXPECT_EQ(Narrow(Added(2).sub_title), e.sub);
        // The menu keeps the shown sub title apart from the entry's own, so both must follow the
        // switch.
        EXPECT_EQ(Narrow(screen->menu->sub_text), e.sub);
    }
    EXPECT_EQ(gui->race_settings.fill_with_ai, fill);
}

TEST_F(Lobby, AGuestSeesWhatItWaitsFor)
{
    UsePads("0 insert 0\n");
    client->local_server = false;
    gui->race_settings.online = 1;
    gui->system_link = true;
    // Makes connection 1 this console's, so that the host seated on connection 0 belongs to
    // another one.
    client->own_connection = 1;
    Seat(0, 0, 2, "Host");
    qcClientPlayer* mine = Seat(1, 1, 2, "Guest", 0);
    ASSERT_NE(mine, nullptr);
    screen->OnEnter(nullptr);
    // The host's state weighs first: 3 or 4 means a race is on, whatever the guest's state. With
    // the guest in 2, a host also in 2 is waited for itself, while a host in 6 or 1 gives the
    // players' hint.
    const struct {
        u32 host_state;
        u32 guest_state;
        const char* hint;
    } cases[] = {
        {2, 2, "lobby_waiting_for_host"},
        {6, 2, "lobby_waiting_for_players"},
        {1, 2, "lobby_waiting_for_players"},
        {3, 6, "lobby_waiting_for_race_end"},
        {4, 1, "lobby_waiting_for_race_end"},
    };
    for (const auto& c : cases) {
        client->GetPlayer(0)->state = c.host_state;
        mine->state = c.guest_state;
        // No time passes, yet the hint is worked out again from the states just written.
        screen->Update(0.0f, qcGUI::kShown, 1.0f);
        EXPECT_EQ(std::string(screen->menu->hint_extra.GetChars()), c.hint) << c.host_state << " " << c.guest_state;
    }
    // The host's own console, everybody in the lobby: nobody to wait for
    // (it starts the race); the guests' waits stay.
    client->local_server = true;
    // The same two players with this console serving. With both in state 2 the hint is empty,
    // where the guest above was told to wait for the host.
    const struct {
        u32 guest_state;
        const char* hint;
    } hosting[] = {{2, ""}, {1, "lobby_waiting_for_players"}};
    for (const auto& c : hosting) {
        client->GetPlayer(0)->state = 2;
        mine->state = c.guest_state;
        screen->Update(0.0f, qcGUI::kShown, 1.0f);
        EXPECT_EQ(std::string(screen->menu->hint_extra.GetChars()), c.hint) << c.guest_state;
    }
    client->local_server = false;
    // Back: state 1 for each added local player, then the select screen.
    server.calls.clear();
    EXPECT_TRUE(screen->OnBack(0, &client->local_players[0]));
    // One call, for the seated local player; the host's player, from another console, gets none.
    EXPECT_EQ(server.calls, (std::vector<tsAnsweringServer::sCall>{{"state", mine->pid, 1}}));
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10, 5}));
}

TEST_F(Lobby, ANetworkGameWithoutLocalPlayersGoesToTheMultiplayerMenu)
{
    // Nobody has been seated, so the first update finds a network game with no local player.
    gui->race_settings.online = 1;
    screen->OnEnter(nullptr);
    screen->Update(0.0f, qcGUI::kShown, 1.0f);
    // The menu is pushed on top rather than gone back to: 7 stays in the history and 10 stands in
    // it twice.
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10, 5, 7, 10}));
}

TEST_F(Lobby, AOneLineTrackNameIsDrawnSevenPixelsLower)
{
    // A hints line far below the 576 high screen, so that the block is never raised to clear it.
    constexpr float kNoHints = 1000.0f;
    tcNavFonts fonts;
    FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
    text.Set(FcString("online_optimatch_track"), FcString("Track"));
    // The track's name is looked up as "track_" and its id: "short" below finds this text.
    text.Set(FcString("track_short"), FcString("Azu"));
    text.Set(FcString("track_long"), FcString("The Long Winding Canyon Of The North"));
    const FcFont* font = GetGameFonts().Get(3);
    ASSERT_NE(font, nullptr);
    gui->race_settings.lap_count = 3;
    gui->race_settings.name = FcString("short");
    const qcLobbyScreen::sTrackLines one = screen->LayoutTrackText(456.0f, 576.0f, kNoHints);
    gui->race_settings.name = FcString("long");
    const qcLobbyScreen::sTrackLines two = screen->LayoutTrackText(456.0f, 576.0f, kNoHints);
    ASSERT_EQ(one.lines.count, 1u);
    ASSERT_GE(two.lines.count, 2u);
    // With a font 20 high, 3.8 lines take 76: two lines start at 456 - 76 = 380, a single one at
    // 387.
    EXPECT_FLOAT_EQ(one.first_y, 456.0f - 3.8f * font->height + 7.0f);
    EXPECT_FLOAT_EQ(two.first_y, 456.0f - 3.8f * font->height);
    EXPECT_EQ(std::string(one.laps.GetChars()), "laps : 3");
    // No laps and no track both fall back to lobby_unselected, which has no text registered here
    // and so appears as its key.
    gui->race_settings.lap_count = 0;
    gui->race_settings.name = FcString();
    const qcLobbyScreen::sTrackLines none = screen->LayoutTrackText(456.0f, 576.0f, kNoHints);
    EXPECT_EQ(std::string(none.lines[0].GetChars()), "Track : lobby_unselected");
    EXPECT_EQ(std::string(none.laps.GetChars()), "laps : lobby_unselected");
}

// A font smaller than the layout was made for puts the laps on the hints'
// line ("Waiting for the host" over them): the block rises just clear of
// it, its lines as far apart as before.
TEST_F(Lobby, TheTrackAndLapsStandAboveTheHintsLine)
{
    tcNavFonts fonts;
    GetLocalisedStringRegistry().Set(FcString("track_long"), FcString("The Long Winding Canyon Of The North"));
    gui->race_settings.lap_count = 3;
    for (const char* track : {"short", "long"}) {
        gui->race_settings.name = FcString(track);
        const qcLobbyScreen::sTrackLines free = screen->LayoutTrackText(456.0f, 576.0f, 1000.0f);
        // laps_y + line_step is where the block ends. Taking 10 off makes the hints overlap it by
        // 10: a block ending at 450 meets hints at 440 and must rise by 10. Adding 20 further down
        // puts the hints at 460, clear of it.
        const float hints = free.laps_y + free.line_step - 10.0f;
        const qcLobbyScreen::sTrackLines raised = screen->LayoutTrackText(456.0f, 576.0f, hints);
        EXPECT_FLOAT_EQ(raised.laps_y + raised.line_step, hints) << track;
        // The whole block moves, so the distance from the first line to the laps is unchanged.
        EXPECT_FLOAT_EQ(raised.laps_y - raised.first_y, free.laps_y - free.first_y) << track;
        // Already clear: left where it stands.
        const qcLobbyScreen::sTrackLines clear = screen->LayoutTrackText(456.0f, 576.0f, hints + 20.0f);
        EXPECT_FLOAT_EQ(clear.first_y, free.first_y) << track;
    }
}

TEST_F(Lobby, ThePlayerBandsRows)
{
    qsInGameMenuState& state = *client->menus->menu_state;
    client->own_connection = 0;
    UsePads("0 insert 0\n0 insert 1\n");
    // Two of this console, three of console 2.
    qcClientPlayer* a = Seat(0, 0, 2, "Ann", 0);
    qcClientPlayer* b = Seat(0, 1, 1, "Bob", 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Seat(2, 2, 2, "Cid");
    Seat(2, 3, 1, "Dee");
    qcClientPlayer* e = Seat(2, 4, 2, "Eve");
    ASSERT_NE(e, nullptr);
    // Split screen: names and portraits, no glyphs; ready green.
    FcArray<qsSessionPlayerRow> rows = LayoutSessionPlayerList(state, *client);
    ASSERT_EQ(rows.count, 5u);
    const FcFont* nameFont = GetGameFonts().Get(1);
    const float lineHeight = nameFont != nullptr ? nameFont->height : 10.0f;
    // Four rows fill a column. With a line height of 10 the rows are 18 apart, at 140, 158, 176
    // and 194; the fifth starts again at 140 in the column at 350.
    for (u32 i = 0; i < 5; ++i) {
        const qsSessionPlayerRow& row = rows[i];
        const float column = i < 4 ? 50.0f : 350.0f;
        const float top = 140.0f + static_cast<float>(i % 4) * (6.0f + lineHeight + 2.0f);
        EXPECT_EQ(row.portrait_x, column) << i;
        EXPECT_EQ(row.portrait_y, top - 28.0f) << i;
        EXPECT_EQ(row.name_x, column + 38.0f) << i;
        EXPECT_EQ(row.name_y, top) << i;
        EXPECT_EQ(row.glyph, qsSessionPlayerRow::kNoGlyph) << i;
    }
    // Ready is state 2. Bob and Dee were seated in state 1.
    EXPECT_EQ((std::vector<bool>{rows[0].ready, rows[1].ready, rows[2].ready, rows[3].ready, rows[4].ready}),
              (std::vector<bool>{true, false, true, false, true}));
    // A network game: the voice glyphs.
    gui->race_settings.online = 1;
    gui->system_link = true;
    online.voice_active = true;
    qsOnlinePlayerInfo mine;
    mine.port = 0;
    mine.communicator = 1;
    // Copied from the first entry, communicator included, so the empty glyph expected for this
    // player comes from the guest flag and not from a lacking communicator.
    qsOnlinePlayerInfo guest = mine;
    guest.port = 1;
    guest.guest = 1;
    online.offline.Add(mine);
    online.offline.Add(guest);
    a->profile.communicator1 = 1;
    online.talking_port = 0;
    // The talking player's glyph takes its alpha from the pulse; the others stay at 1.
    state.pulse = 0.25f;
    client->GetPlayer(2)->profile.communicator1 = 1;
    client->GetPlayer(3)->profile.communicator1 = 0;
    e->profile.communicator1 = 1;
    // The mute is matched by online id, so Eve gets the same first byte as the muted id.
    e->profile.online_id[0] = 0x42;
    online.muted = 0x42;
    rows = LayoutSessionPlayerList(state, *client);
    ASSERT_EQ(rows.count, 5u);
    const struct {
        u16 glyph;
        float alpha;
    } expected[] = {
        {qsSessionPlayerRow::kCommunicator, 0.25f},   // talking on this console
        {qsSessionPlayerRow::kNoGlyph, 1.0f},         // a signed-in guest
        {qsSessionPlayerRow::kCommunicator, 1.0f},    // silent
        {qsSessionPlayerRow::kNoCommunicator, 1.0f},  // no communicator
        {qsSessionPlayerRow::kMuted, 1.0f},           // muted, whatever its communicator
    };
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i].glyph, expected[i].glyph) << i;
        EXPECT_EQ(rows[i].glyph_alpha, expected[i].alpha) << i;
    }
    // Without a communicator Eve would otherwise get the glyph Dee has; the mute is decided first.
    e->profile.communicator1 = 0;
    rows = LayoutSessionPlayerList(state, *client);
    EXPECT_EQ(rows[4].glyph, qsSessionPlayerRow::kMuted);
}

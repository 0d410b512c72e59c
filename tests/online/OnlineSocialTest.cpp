/*
 * Checks what the online manager does around a signed-in player: friends, invitations, presence,
 * mutes, feedback and the ring of recent players. Most tests begin with a fixture that signs Ada
 * in and lets one friend enumeration complete, then call the manager and compare the scripted
 * library's log with the exact calls expected. Calls fall into two kinds: those that must reach
 * the service, and those the manager has to refuse or handle by itself, where the log stays empty.
 * Service answers are taken in only when frames run, so queued results have to be followed by
 * frames before the state is read.
 */
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::online;

namespace {

// The copy stops one byte short of the name field, leaving its last byte as the record initialised
// it. The default title counts as the running game, since joining such a friend succeeds; another
// title makes it a friend in another game.
FriendRecord Friend(u64 id, const char* name, u32 state = 0, u32 title = 0x4D530064, u8 session = 0)
{
    FriendRecord record;
    record.user_id = id;
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    record.state = state;
    record.title_id = title;
    record.session_id[7] = session;
    return record;
}

// Ada signed in on port 0 with two friends whose first enumeration
// answers at once.
struct tcFriends : tcScriptedManager {
    // Friends and the enumeration's answers must be in place before SignIn, because completing the
    // sign-in starts the enumeration. EXPECT is used since gtest's ASSERT macros return and cannot
    // be used in a constructor.
    tcFriends()
    {
        Start();
        // Eve's state includes 0x4, which the friend list drops: 0x80000005 comes out as
        // 0x80000001. Max plays title 0x1234, the one friend in a different game.
        lib->friends[0] = {Friend(21, "Eve", 0x1 | 0x4 | 0x80000000u), Friend(22, "Max", 0x2, 0x1234, 9)};
        lib->QueueTask("enum", {kResultsReady, 0});
        EXPECT_TRUE(SignIn({"Ada"}));
        // Two frames complete the sign-in; the third leaves room for the enumeration it started.
        Frames(3);
    }
};

// Only a non-null address: no qcClient lives there, so nothing may read through it. Being static,
// it stays valid for the whole run.
qcClient* FakeClient()
{
    static int anything = 0;
    return reinterpret_cast<qcClient*>(&anything);
}

// The query is a plain function pointer with no room for test data, so its answer travels through
// this variable.
bool s_systemLinkRace = false;

bool SystemLinkQuery(const qcClient*)
{
    return s_systemLinkRace;
}

// Makes the manager's client race a system-link race (or not) for a test.
struct tcRaceKind {
    // The answer and the query are set before the client, so the manager never holds the fake
    // client without a query that ignores it.
    explicit tcRaceKind(qcClientOnlineManagerXbox& manager, bool systemLink)
    {
        s_systemLinkRace = systemLink;
        qiClientOnlineManager::SetSystemLinkQuery(&SystemLinkQuery);
        manager.SetClient(FakeClient());
    }
    // Removes the query but leaves the fake client in the manager; the test has to detach that
    // itself.
    ~tcRaceKind() { qiClientOnlineManager::SetSystemLinkQuery(nullptr); }
};

} // namespace

TEST(OnlineFriends, AOneShotEnumerationSetsChangedOnceAndFinishes)
{
    tcFriends t;
    const qcOnlineFriends::sPort& port = t.manager.friends.ports[0];
    // The fixture's frames already ran the enumeration through, so the port is idle again, with
    // one finished update and one explicit finish call.
    EXPECT_EQ(port.enum_state, qcOnlineFriends::kIdle);
    EXPECT_EQ(t.manager.friends.finished_updates, 1u);
    EXPECT_EQ(t.lib->LogOf("FinishFriendEnumeration").size(), 1u);

    FcArray<qsOnlinePlayerInfo> list;
    ASSERT_TRUE(t.manager.GetFriendList(0, &list));
    ASSERT_EQ(list.count, 2u);
    EXPECT_STREQ(list[0].name.GetChars(), "Eve");
    // Only the flags the game reads are kept.
    EXPECT_EQ(list[0].flags, 0x1u | 0x80000000u);
    EXPECT_EQ(list[1].port, 0x1234u);  // the title in the port word
    // A second call without new results answers false and leaves the list.
    EXPECT_FALSE(t.manager.GetFriendList(0, &list));
    EXPECT_EQ(list.count, 2u);
    // An empty list is filled again all the same.
    FcArray<qsOnlinePlayerInfo> empty;
    EXPECT_TRUE(t.manager.GetFriendList(0, &empty));
    EXPECT_EQ(empty.count, 2u);
    EXPECT_FALSE(t.manager.GetFriendList(4, &empty));
}

TEST(OnlineFriends, AFailingEnumerationIsRestartedOnceInTheFrame)
{
    // Both rows start twice and differ only in how the second start is answered.
    const struct {
        const char* what;
        Code restart;
        u32 state_after;
    } cases[] = {
        {"the restart runs", 0, qcOnlineFriends::kEnumerating},
        {"the restart fails: idle", kFailure, qcOnlineFriends::kIdle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tcScriptedManager t;
        t.Start();
        // The first start succeeds, its task fails when polled, and that triggers the restart,
        // which takes the second queued start code: 0 leaves the port enumerating, kFailure leaves
        // it idle.
        t.lib->QueueTask("enum", {kFailure});
        t.lib->QueueStart("enum", 0);
        t.lib->QueueStart("enum", c.restart);
        ASSERT_TRUE(t.SignIn({"Ada"}));
        t.Frames(3);
        EXPECT_EQ(t.manager.friends.ports[0].enum_state, c.state_after);
        // Started at sign-in, then once again: never a third time.
        EXPECT_EQ(t.lib->LogOf("StartFriendEnumeration").size(), 2u);
    }
}

TEST(OnlineFriends, AGuestPortHasNoFriendListAndNoServiceMuteList)
{
    tcScriptedManager t;
    t.Start();
    FcArray<qsOnlinePlayerInfo> entries;
    entries.Add(tcScriptedManager::Entry("Ada", 0));
    // The same account again as guest 1. The port is signed in, but its friend and mute services
    // stay inactive, so being signed in does not imply having lists.
    entries.Add(tcScriptedManager::Entry("Ada", 1, 1));
    t.lib->QueueTask("signin", {0, kConnected});
    ASSERT_TRUE(t.manager.Logon(entries));
    t.Frames(3);
    ASSERT_TRUE(t.manager.IsLoggedOn());
    EXPECT_TRUE(t.manager.friends.ports[0].active);
    EXPECT_FALSE(t.manager.friends.ports[1].active);
    EXPECT_EQ(t.manager.friends.active_ports, 1u);
    EXPECT_TRUE(t.manager.mute_lists.ports[0].active);
    EXPECT_FALSE(t.manager.mute_lists.ports[1].active);
    // One read for two signed-in ports: the guest's port asked for none.
    EXPECT_EQ(t.lib->LogOf("StartMuteRead").size(), 1u);
}

TEST(OnlineFriends, AnswersSendBlockAcceptOrDeclineForFriendsOnly)
{
    tcFriends t;
    const u64 eve = 21;
    const u64 stranger = 99;
    const u64 none = 0;
    // Block outranks accept: both rows with block send 2. Without it, accepting sends 1 and
    // declining 0.
    const struct {
        bool accept, block;
        const char* line;
    } answers[] = {
        {true, true, "AnswerFriendRequest 0 21 2"},
        {true, false, "AnswerFriendRequest 0 21 1"},
        {false, false, "AnswerFriendRequest 0 21 0"},
        {false, true, "AnswerFriendRequest 0 21 2"},
    };
    for (const auto& a : answers) {
        // Emptied for each row so the comparison also proves that nothing else was sent.
        t.lib->log.clear();
        EXPECT_TRUE(t.manager.AnswerFriendRequest(0, &eve, a.accept, a.block));
        EXPECT_EQ(t.lib->log, std::vector<std::string>{a.line});
    }
    t.lib->log.clear();
    EXPECT_TRUE(t.manager.AnswerGameInvite(0, &eve, true, false));
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"AnswerInvite 0 21 1"});
    // Not a friend, no id, another port, a port out of range: no call.
    t.lib->log.clear();
    EXPECT_FALSE(t.manager.AnswerFriendRequest(0, &stranger, true, false));
    EXPECT_FALSE(t.manager.AnswerGameInvite(0, &none, true, false));
    // Port 1 has no friends because nobody is signed in there; port 7 does not exist. Both are
    // turned away before the library is called.
    EXPECT_FALSE(t.manager.RemoveFriend(1, &eve));
    EXPECT_FALSE(t.manager.RemoveFriend(7, &eve));
    EXPECT_TRUE(t.lib->log.empty());
    // A record beyond the port's count is never looked at.
    t.manager.friends.ports[0].buffer[5] = Friend(55, "Old");
    const u64 old = 55;
    EXPECT_FALSE(t.manager.RemoveFriend(0, &old));
    EXPECT_TRUE(t.manager.RemoveFriend(0, &eve));
    // The library's refusal of the start is passed on as the method's own result.
    t.lib->QueueStart("friend-remove", kFailure);
    EXPECT_FALSE(t.manager.RemoveFriend(0, &eve));
    // A request is meant for someone not yet on the list, so a stranger's id is accepted here;
    // only id 0 is refused.
    EXPECT_TRUE(t.manager.RequestFriend(0, &stranger));
    EXPECT_FALSE(t.manager.RequestFriend(0, &none));
}

TEST(OnlineFriends, InvitationsNeedAnExplicitSignInAndIdsAndSendTheRecordsFilled)
{
    tcFriends t;
    FcArray<qsOnlinePlayerInfo> players;
    EXPECT_FALSE(t.manager.SendGameInvite(0, players));  // no ids
    qsOnlinePlayerInfo p;
    p.user_id = 99;  // not a friend
    players.Add(p);
    p.user_id = 0;
    players.Add(p);
    p.user_id = 22;
    players.Add(p);
    t.lib->log.clear();
    EXPECT_TRUE(t.manager.SendGameInvite(0, players));
    // Ids 99, 0 and 22 went in. The stranger and the empty id are skipped, leaving one record, and
    // the count sent is 1 and not 3.
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"SendInvite 0 0000000000000000 1 22"});
    EXPECT_EQ(t.lib->last_invited, 1u);
    t.lib->QueueStart("revoke", kFailure);
    EXPECT_FALSE(t.manager.RevokeGameInvite(0, players));
    // Unlike the refusals that arrive later through the update, a call refused on the spot does
    // store its error.
    EXPECT_EQ(t.manager.last_error, kFailure);

    // A silent sign-in holds no logon task: no invitations.
    tcScriptedManager silent;
    // Clears the setting bit that would turn the silent sign-in off.
    silent.lib->config_value = 0;
    silent.Start();
    silent.lib->QueueTask("silent", {0, kConnected});
    ASSERT_TRUE(silent.manager.BeginSilentSignIn());
    silent.Frames(2);
    ASSERT_TRUE(silent.manager.IsSilentlySignedIn());
    EXPECT_FALSE(silent.manager.SendGameInvite(0, players));
}

// The service's refusals of calls sent earlier come through the update, per
// port and oldest first, for the player's notice: none stores an error or
// ends the sign-in. Only the newest eight of a port wait; a port out of
// range is dropped; signing out forgets them.
TEST(OnlineFriends, RefusalsArriveThroughTheUpdateAndStoreNoError)
{
    tcFriends t;
    // Sorted by port this gives port 0 an invite and then a removal, port 2 a mute, and port 7
    // nothing, as it is out of range.
    t.lib->refusals.push_back({0, eSocialCall::kInvite, kFailure});
    t.lib->refusals.push_back({2, eSocialCall::kMuteAdd, kServersTooBusy});
    t.lib->refusals.push_back({0, eSocialCall::kFriendRemove, CodeOf(0x80155104)});
    t.lib->refusals.push_back({7, eSocialCall::kRevoke, kFailure});
    // The refusals still wait in the library; the manager takes them over in its next frame.
    EXPECT_EQ(t.manager.TakeRefusedCall(0), 0u);
    t.Frames(1);
    EXPECT_EQ(t.manager.TakeRefusedCall(0), qiClientOnlineManager::kRefusedInvite);
    EXPECT_EQ(t.manager.TakeRefusedCall(2), qiClientOnlineManager::kRefusedMute);
    EXPECT_EQ(t.manager.TakeRefusedCall(0), qiClientOnlineManager::kRefusedFriendRemove);
    for (u8 port : {0, 1, 2, 3, 4, 7}) {
        // Each take removed its entry, so every port now answers 0, the out-of-range ones
        // included. The cast makes gtest print a number instead of a character.
        EXPECT_EQ(t.manager.TakeRefusedCall(port), 0u) << int(port);
    }
    EXPECT_EQ(t.manager.last_error, 0);
    EXPECT_TRUE(t.manager.GetErrorText().IsEmpty());
    EXPECT_TRUE(t.manager.IsLoggedOn());

    // Ten refusals for one port: the two oldest are friend requests and the other eight unmutes.
    // With room for eight, the requests are pushed out and only unmutes are read back.
    for (int i = 0; i < 10; ++i) {
        t.lib->refusals.push_back({1, i < 2 ? eSocialCall::kFriendRequest : eSocialCall::kMuteRemove, kFailure});
    }
    t.Frames(1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t.manager.TakeRefusedCall(1), qiClientOnlineManager::kRefusedUnmute) << i;
    }
    EXPECT_EQ(t.manager.TakeRefusedCall(1), 0u);

    t.lib->refusals.push_back({3, eSocialCall::kInviteAnswer, kFailure});
    // Moves the refusal into the manager first, so that it is Logoff that forgets it.
    t.Frames(1);
    EXPECT_TRUE(t.manager.Logoff());
    EXPECT_EQ(t.manager.TakeRefusedCall(3), 0u);
}

TEST(OnlineFriends, JoiningAFriendInAnotherGameAnswersFalseWithItsName)
{
    tcFriends t;
    t.lib->title_names[0x1234] = u"Other Game";
    const u64 eve = 21;
    const u64 max = 22;
    FcUnicodeString title;
    u64 session = 0;
    // Eve plays this game, so the join is accepted and the title name stays empty.
    EXPECT_TRUE(t.manager.JoinFriendGame(0, &eve, &title, &session));
    EXPECT_EQ(title.GetLength(), 0u);
    t.lib->log.clear();
    EXPECT_FALSE(t.manager.JoinFriendGame(0, &max, &title, &session));
    EXPECT_EQ(title, FcUnicodeString(u"Other Game"));
    // The remedy exists although last_error is 0: it comes from the refused join, not from an
    // error code, so neither can be deduced from the other.
    EXPECT_TRUE(t.manager.HasErrorRemedy());
    EXPECT_EQ(t.manager.last_error, 0);
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"JoinOtherTitle 0 22 00001234"});

    FcArray<qsOnlinePlayerInfo> list;
    ASSERT_TRUE(t.manager.GetFriendList(0, &list));
    // A marker value that shows whether GetTitleName wrote to the string.
    FcUnicodeString name(u"kept");
    t.manager.GetTitleName(&list[1], &name);
    EXPECT_EQ(name, FcUnicodeString(u"Other Game"));
    // With no title in the port word the lookup leaves the caller's string untouched.
    list[1].port = 0;
    name = FcUnicodeString(u"kept");
    t.manager.GetTitleName(&list[1], &name);
    EXPECT_EQ(name, FcUnicodeString(u"kept"));
}

TEST(OnlinePresence, PublishedOnlyOnAChangeAndAppearingOfflineOnPortsZeroToThree)
{
    tcFriends t;
    EXPECT_EQ(t.lib->LogOf("PublishPresence").size(), 1u);
    // Further frames with the same state must not publish again; the one entry dates from the
    // sign-in.
    t.Frames(5);
    EXPECT_EQ(t.lib->LogOf("PublishPresence").size(), 1u);
    t.manager.SetAppearOffline(0, true);
    t.Frames(2);
    // Appearing offline publishes one more entry, going from 1 to 0. The outer parentheses keep
    // the macro from splitting the braced list at its comma.
    EXPECT_EQ(t.lib->LogOf("PublishPresence"),
              (std::vector<std::string>{"PublishPresence 0 00000001 0000000000000000",
                                        "PublishPresence 0 00000000 0000000000000000"}));
    EXPECT_TRUE(t.manager.IsAppearingOffline(0));
    t.manager.SetAppearOffline(4, true);
    EXPECT_FALSE(t.manager.IsAppearingOffline(4));
    // The low byte of this port is 255, so that port is checked as well: an out-of-range number
    // must not mark anything.
    t.manager.SetAppearOffline(0xFFFFFFFFu, true);
    EXPECT_FALSE(t.manager.IsAppearingOffline(255));
}

TEST(OnlineMutes, SystemLinkMutesInSystemLinkRacesServiceMutesOtherwise)
{
    tcFriends t;
    // The second field marks a guest's entry: 31 is a plain mute, while 32 has it set and does not
    // count against the player with that id.
    t.lib->mutes[0] = {MuteEntry{31, 0}, MuteEntry{32, 1}};
    t.lib->QueueTask("muteread", {kDone});
    // Forces a fresh read: the port is flagged and its earlier task closed, so RefreshMuteList can
    // start the one queued above, and the next frame collects it.
    t.manager.mute_lists.ports[0].refresh = true;
    t.manager.mute_lists.ports[0].task.Close();
    ASSERT_TRUE(t.manager.RefreshMuteList(0));
    t.Frames(1);
    const u64 a = 31, guest = 32, b = 33;
    {
        // The braces end this race kind before the next begins; otherwise its destructor would
        // remove the query the second one had installed.
        tcRaceKind online(t.manager, false);
        EXPECT_TRUE(t.manager.IsPlayerMuted(0, &a));
        EXPECT_FALSE(t.manager.IsPlayerMuted(0, &guest));  // a guest's entry
        t.lib->log.clear();
        // The mute goes to the service, and the list is flagged for another read to pick it up.
        EXPECT_TRUE(t.manager.MutePlayer(0, &b));
        EXPECT_EQ(t.lib->log, std::vector<std::string>{"AddMute 0 33"});
        EXPECT_TRUE(t.manager.mute_lists.ports[0].refresh);
        EXPECT_FALSE(t.manager.MutePlayer(4, &b));
    }
    {
        tcRaceKind systemLink(t.manager, true);
        t.lib->log.clear();
        // 33 was just muted through the service, but a system-link race looks only at its own
        // list, which is still empty.
        EXPECT_FALSE(t.manager.IsPlayerMuted(0, &b));
        EXPECT_TRUE(t.manager.MutePlayer(0, &b));
        // Muting again succeeds without adding a second entry, so one unmute is enough to undo
        // both.
        EXPECT_TRUE(t.manager.MutePlayer(0, &b));
        EXPECT_EQ(t.manager.system_link_mutes[0].size(), 1u);  // once
        EXPECT_TRUE(t.manager.IsPlayerMuted(0, &b));
        EXPECT_TRUE(t.manager.UnmutePlayer(0, &b));
        EXPECT_FALSE(t.manager.UnmutePlayer(0, &b));
        // The whole exchange stayed local; system-link mutes make no service call.
        EXPECT_TRUE(t.lib->log.empty());
    }
    // Takes the fake client away before the manager is destroyed, as there is no real object
    // behind it.
    t.manager.SetClient(nullptr);
}

TEST(OnlineMutes, ClosesThatNeverHearAnAnswerAreBounded)
{
    tcFriends t;
    // The results arrive, but the finish keeps answering 0, so the port is still enumerating when
    // Logoff is called.
    t.lib->QueueTask("enum", {kResultsReady});  // never finishes
    t.lib->QueueTask("enum-finish", {0});
    ASSERT_TRUE(t.manager.StartFriendUpdates(0));
    t.Frames(2);
    EXPECT_EQ(t.manager.friends.ports[0].enum_state, qcOnlineFriends::kEnumerating);
    // Services that never answer their close: Logoff returns all the same.
    ASSERT_TRUE(t.manager.Logoff());
    EXPECT_FALSE(t.manager.friends.HasHandle());
    EXPECT_FALSE(t.manager.mute_lists.HasHandle());
    // Even unanswered closes must release their handles. If the wait had no limit, the test would
    // hang in Logoff.
    EXPECT_EQ(t.lib->OpenTasks(), 0);
}

TEST(OnlineFeedback, RefusedWhileOneRunsAndKindsMapToTheServiceCodes)
{
    tcFriends t;
    const u64 id = 21;
    // Indexed by the game's kind: kind 0 sends 5, kind 2 sends 1 and kind 6 sends 0. The order
    // differs, so the kind cannot be passed through as it is.
    const u32 codes[7] = {5, 6, 1, 2, 3, 4, 0};
    for (u32 kind = 0; kind < 7; ++kind) {
        t.lib->QueueTask("feedback", {0, kDone});
        t.lib->log.clear();
        EXPECT_EQ(t.manager.SendFeedback(0, &id, kind), 0);
        EXPECT_EQ(t.lib->log, std::vector<std::string>{"SendFeedback 0 21 " + std::to_string(codes[kind])});
        // SendFeedback answers 0 for success and non-zero for a refusal, the reverse of the bool
        // methods.
        EXPECT_NE(t.manager.SendFeedback(0, &id, kind), 0);  // one runs
        EXPECT_FALSE(t.manager.CanSendFeedback());
        // Two polls finish the task; without them the next kind would be refused too.
        t.Frames(2);
        EXPECT_TRUE(t.manager.CanSendFeedback());
    }
}

TEST(OnlineRecentPlayers, TheRingKeepsEighteenInOrderAndReleasesWhatItDrops)
{
    // The ring works without Start, a library or a sign-in.
    qcClientOnlineManagerXbox manager;
    for (u64 id = 1; id <= 19; ++id) {
        // The record dies at the end of each pass, so the ring must keep its own copy of it.
        qsRecentPlayer p{id, FcString(("p" + std::to_string(id)).c_str())};
        manager.AddRecentPlayer(&p);
    }
    qsRecentPlayerRing* ring = manager.GetRecentPlayers();
    EXPECT_EQ(ring->count, 18u);
    // Index 0 is the newest. Nineteen ids into eighteen places leaves 19 down to 2.
    EXPECT_EQ(ring->At(0)->user_id, 19u);
    EXPECT_EQ(ring->At(17)->user_id, 2u);  // 1 was overwritten
    const u64 gone = 10;
    manager.RemoveRecentPlayer(&gone);
    ASSERT_EQ(ring->count, 17u);
    for (u32 n = 0; n < ring->count; ++n) {
        // Id 10 stood at index 9. The newer ones keep their places and the older ones move up by
        // one: index 8 is still 11, and index 9 is now 9.
        const u64 expected = 19 - n - (n >= 9 ? 1 : 0);
        EXPECT_EQ(ring->At(n)->user_id, expected);
    }
    // A copy of the name taken before the clear; it has to stay intact when the ring lets go of
    // its own.
    FcString shared = ring->At(0)->name;
    manager.ClearRecentPlayers();
    EXPECT_EQ(ring->count, 0u);
    // Goes through all the slots and not just the counted ones, since a count of 0 would hide
    // names still held.
    for (const qsRecentPlayer& entry : ring->entries) {
        EXPECT_EQ(entry.name.GetLength(), 0u);
    }
    EXPECT_STREQ(shared.GetChars(), "p19");
}

/*
 * Runs the online manager's sign-in paths against a scripted service library: tests queue the
 * answers the service will give, start an operation, advance frames, then read the manager's state
 * and the library's call log. Answers, accounts and settings are put in place before the call that
 * uses them, because a start is answered at once and task results come in later, one poll at a
 * time. A failure ends up in last_error, from which the text key and the remedy follow. Signing in
 * also fills the player list and starts the friend and mute services, so several tests check that
 * these stay off when a sign-in is incomplete.
 */
#include "OnlineTestSupport.h"

#include "online/qcOnlineErrorTable.h"
#include "platform/saves/DashboardLaunch.h"

#include <gtest/gtest.h>

using namespace platform::online;

namespace {

// Always gives eight hex digits, so a trace shows the code as it is written in the tables. The
// cast matters because %X takes an unsigned value and failure codes are negative as s32. The
// result needs 11 of the 16 bytes, terminator included.
std::string Hex(s32 code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(code));
    return text;
}

} // namespace

// The stored error of each way a sign-in fails: its text key, its remedy
// and the dashboard page the remedy opens.
TEST(OnlineSignIn, ErrorTableByCode)
{
    // Where the code enters: as the sign-in task's later answer, as one user's result inside a
    // sign-in, or as the immediate refusal of a session create. All three have to end in the same
    // last_error.
    enum eHow { kLogonTask, kPerUser, kSessionCreate };
    struct sCase {
        eHow how;
        Code code;
        const char* key;
        // Remedy and page are independent: the unknown code has a remedy but page 0, while
        // "servers too busy" has no remedy and page 0 as well. Page 0 alone therefore says nothing
        // about the remedy.
        bool remedy;
        u32 dashboard;
    };
    // The last row is a code without a text of its own: 0x80151234 falls through to
    // "live_err_unknown", which still offers a remedy.
    const sCase cases[] = {
        {kLogonTask, kConnectionLost, "live_err_connection_lost", true, 6},
        {kLogonTask, kCannotReachService, "live_err_cannot_access_service", true, 6},
        {kLogonTask, kServersTooBusy, "live_err_servers_too_busy", false, 0},
        {kLogonTask, kInvalidUser, "live_err_invalid_user", true, 8},
        {kLogonTask, kSignedInElsewhere, "live_err_duplicate_logon", false, 0},
        {kPerUser, kAccountManagement, "live_err_account_management", true, 8},
        {kPerUser, kMessageWaiting, "live_err_message_waiting", true, 8},
        {kSessionCreate, kSessionErrorBase, "live_err_invalid_session_id", false, 0},
        {kLogonTask, CodeOf(0x80151234), "live_err_unknown", true, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(Hex(c.code));
        // A new manager for each row, since last_error is kept and would otherwise carry over from
        // the row before.
        tcScriptedManager t;
        t.Start();
        if (c.how == kLogonTask) {
            // The leading 0 keeps the task pending for one poll; the second poll delivers the
            // code.
            t.SignIn({"Ada"}, {0, c.code});
        } else if (c.how == kPerUser) {
            // Index 0 is Ada's port. The task is given no failure here, so the code can only come
            // from her own result.
            t.lib->user_results[0] = c.code;
            t.SignIn({"Ada"});
        } else {
            // The create call is refused on the spot, so RegisterSession answers false before any
            // frame runs, and without a sign-in.
            t.lib->QueueStart("create", c.code);
            EXPECT_FALSE(t.manager.RegisterSession(FcUnicodeString::FromString(FcString("Host")), 8, 0, 0));
        }
        // Two frames bring the pending answer and the code; the third shows that the stored error
        // outlasts further updates.
        t.Frames(3);
        EXPECT_EQ(t.manager.last_error, c.code);
        EXPECT_STREQ(t.manager.GetErrorKey(), c.key);
        EXPECT_EQ(t.manager.HasErrorRemedy(), c.remedy);
        EXPECT_EQ(qcOnlineErrorTable::DashboardReason(c.code), c.dashboard);
        EXPECT_FALSE(t.manager.IsTitleUpdateRequired());
        // Leaving for the remedy asks the dashboard for that page.
        platform::ClearLastDashboardLaunch();
        // Called for rows without a remedy too: the launch is still made, with page 0. Launch data
        // is global, which is why it is cleared on both sides of the call.
        t.manager.ResolveLogonError(true);
        // An ASSERT, because the next line indexes the data and would read out of bounds if no
        // launch had been made.
        ASSERT_EQ(platform::LastDashboardLaunch().size(), 3072u);
        EXPECT_EQ(platform::LastDashboardLaunch()[0], c.dashboard);
        platform::ClearLastDashboardLaunch();
    }
}

// The update error has its own remedy: accepting it starts a title update through the library. The
// key follows last_error, so the flag alone yields no text.
TEST(OnlineSignIn, UpdateRequiredAndNoError)
{
    tcScriptedManager t;
    t.Start();
    // No error: no text, even with the update flag set.
    t.manager.title_update_required = true;
    EXPECT_STREQ(t.manager.GetErrorKey(), "");
    EXPECT_TRUE(t.manager.GetErrorText().IsEmpty());
    // Lowered again so that the check after the failed sign-in proves the failure itself raised
    // the flag.
    t.manager.title_update_required = false;

    t.SignIn({"Ada"}, {0, kUpdateRequired});
    t.Frames(2);
    EXPECT_TRUE(t.manager.IsTitleUpdateRequired());
    EXPECT_TRUE(t.manager.HasErrorRemedy());
    EXPECT_STREQ(t.manager.GetErrorKey(), "live_err_update_required");
    t.manager.ResolveLogonError(true);
    EXPECT_EQ(t.lib->LogOf("StartTitleUpdate").size(), 1u);
    // Dropping the error clears it; the update flag stays.
    t.manager.ResolveLogonError(false);
    EXPECT_EQ(t.manager.last_error, 0);
    EXPECT_FALSE(t.manager.HasErrorRemedy());
    EXPECT_STREQ(t.manager.GetErrorKey(), "");
}

TEST(OnlineSignIn, SignInListsPlayersPublishesAndStartsServices)
{
    tcScriptedManager t;
    t.Start();
    // One bit per port: 0x1 gives port 0 a microphone and headphones and leaves port 1 with
    // neither, so only Ada ends up with a communicator.
    t.lib->microphones = 0x1;
    t.lib->headphones = 0x1;
    // Bob's account is barred from voice before the sign-in reads it; the bar shows up later both
    // in his list entry and in voice_allowed[1].
    t.lib->accounts[1].user_flags = kVoiceBarredBit;
    ASSERT_TRUE(t.SignIn({"Ada", "Bob"}));
    // The log has four places, one per port, with a dash for a port nobody uses.
    EXPECT_EQ(t.lib->LogOf("SignIn"), std::vector<std::string>{"SignIn 6,8,7 Ada Bob - -"});
    EXPECT_FALSE(t.manager.IsLoggedOn());
    // SignIn answering true means only that the request was started. The task is still pending
    // after this frame and completes in the next.
    t.Frames(1);
    EXPECT_FALSE(t.manager.IsLoggedOn());
    t.Frames(1);
    ASSERT_TRUE(t.manager.IsLoggedOn());
    const FcArray<qsOnlinePlayerInfo>& players = *t.manager.GetLoggedOnPlayers();
    // Both entries must exist before they are indexed below.
    ASSERT_EQ(players.count, 2u);
    EXPECT_EQ(players[0].user_id, 11u);
    EXPECT_EQ(players[0].communicator, 1);
    EXPECT_EQ(players[1].voice_allowed, 0);
    EXPECT_EQ(players[1].communicator, 0);
    EXPECT_TRUE(t.manager.voice_allowed[0]);
    EXPECT_FALSE(t.manager.voice_allowed[1]);
    EXPECT_EQ(t.lib->LogOf("StartFriends").size(), 1u);
    EXPECT_EQ(t.lib->LogOf("StartMuteList").size(), 1u);
    EXPECT_EQ(t.manager.published_presence[0], 9u);  // online, voice
    // Bob is online without a communicator, so his state is 1 alone, where Ada's 9 is 1 plus 8 for
    // voice.
    EXPECT_EQ(t.manager.published_presence[1], 1u);
    // Pass codes never reach the lists.
    EXPECT_EQ(players[0].pass_code[0], 0);
    // Logoff: the full reset.
    EXPECT_TRUE(t.manager.Logoff());
    EXPECT_FALSE(t.manager.IsLoggedOn());
    EXPECT_EQ(t.manager.GetLoggedOnPlayers()->count, 0u);
    // Logoff has to close the logon task and those of the services it started; one handle left
    // open would be counted here.
    EXPECT_EQ(t.lib->OpenTasks(), 0);
    // With nobody signed in there is nothing to end, and the second call says so.
    EXPECT_FALSE(t.manager.Logoff());
}

TEST(OnlineSignIn, EmptyListAndBusyChange)
{
    tcScriptedManager t;
    t.Start();
    FcArray<qsOnlinePlayerInfo> none;
    // Asking for nobody while nobody is signed in counts as success and touches no service, unlike
    // a list whose names all fail to match, which is refused.
    EXPECT_TRUE(t.manager.Logon(none));
    EXPECT_TRUE(t.lib->LogOf("SignIn").empty());
    EXPECT_TRUE(t.lib->LogOf("ListAccounts").empty());
    EXPECT_EQ(t.lib->OpenTasks(), 0);

    ASSERT_TRUE(t.SignIn({"Ada"}));
    t.Frames(2);
    ASSERT_TRUE(t.manager.IsLoggedOn());
    // A change while signed in: IsLoggedOn is false until it completes.
    FcArray<qsOnlinePlayerInfo> change;
    change.Add(tcScriptedManager::Entry("Ada", 0));
    change.Add(tcScriptedManager::Entry("Bob", 1));
    // Three answers, one per frame: the two kChangeAnswered leave the change running and
    // kChangeDone ends it, hence the three frames below.
    t.lib->QueueTask("change", {kChangeAnswered, kChangeAnswered, kChangeDone});
    EXPECT_TRUE(t.manager.Logon(change));
    EXPECT_FALSE(t.manager.IsLoggedOn());
    // A second change meanwhile: true, no request.
    EXPECT_TRUE(t.manager.Logon(change));
    // Still one request: the second Logon joined the running change instead of sending its own.
    EXPECT_EQ(t.lib->LogOf("ChangeSignIn").size(), 1u);
    t.Frames(3);
    EXPECT_TRUE(t.manager.IsLoggedOn());
    EXPECT_EQ(t.manager.GetLoggedOnPlayers()->count, 2u);
}

TEST(OnlineSignIn, ChangePerUserResults)
{
    tcScriptedManager t;
    t.Start();
    t.SignIn({"Ada"});
    t.Frames(2);
    FcArray<qsOnlinePlayerInfo> change;
    change.Add(tcScriptedManager::Entry("Bob", 1));
    // This answer sends the manager to the per-port results. Port 1 holds kAccountManagement and
    // port 2 kInvalidUser; a single last_error has to be picked from the two.
    t.lib->QueueTask("change", {kPerUserResults});
    t.lib->change_results[1] = kAccountManagement;
    t.lib->change_results[2] = kInvalidUser;
    ASSERT_TRUE(t.manager.Logon(change));
    t.Frames(1);
    // The first non-zero result, unless an account needs management.
    EXPECT_EQ(t.manager.last_error, kAccountManagement);
    EXPECT_TRUE(t.manager.HasErrorRemedy());
}

TEST(OnlineSignIn, AccountNeedingManagementKeepsSignInIncomplete)
{
    tcScriptedManager t;
    t.Start();
    // Only Bob, on port 1, fails. Ada still enters the player list, but IsLoggedOn stays false and
    // neither service starts, so a filled list is no proof of a complete sign-in.
    t.lib->user_results[1] = kAccountManagement;
    t.SignIn({"Ada", "Bob"});
    t.Frames(3);
    EXPECT_FALSE(t.manager.IsLoggedOn());
    ASSERT_EQ(t.manager.GetLoggedOnPlayers()->count, 1u);
    EXPECT_EQ((*t.manager.GetLoggedOnPlayers())[0].name, FcString("Ada"));
    EXPECT_EQ(t.manager.last_error, kAccountManagement);
    EXPECT_TRUE(t.lib->LogOf("StartFriends").empty());
    EXPECT_TRUE(t.lib->LogOf("StartMuteList").empty());
}

// An entry whose name no console account has fails by itself with "invalid
// user"; nobody signs in in its place, and a port beyond 3 is refused.
TEST(OnlineSignIn, UnmatchedNameFailsItsEntryOnly)
{
    tcScriptedManager t;
    t.Start();
    FcArray<qsOnlinePlayerInfo> entries;
    entries.Add(tcScriptedManager::Entry("Ada", 0));
    entries.Add(tcScriptedManager::Entry("Nobody", 1));
    // Bob has an account, so it is the port alone that rules him out: valid ports are 0 to 3.
    entries.Add(tcScriptedManager::Entry("Bob", 4));
    t.lib->QueueTask("signin", {kConnected});
    ASSERT_TRUE(t.manager.Logon(entries));
    // Of three entries one is sent; the other two leave their places as dashes.
    EXPECT_EQ(t.lib->LogOf("SignIn"), std::vector<std::string>{"SignIn 6,8,7 Ada - - -"});
    t.Frames(1);
    EXPECT_EQ(t.manager.GetLoggedOnPlayers()->count, 1u);
    // The connection succeeded, yet the error of the unmatched entry is kept beside the signed-in
    // player.
    EXPECT_EQ(t.manager.last_error, kInvalidUser);
    EXPECT_STREQ(t.manager.GetErrorKey(), "live_err_invalid_user");

    // Nobody at all: refused at once.
    tcScriptedManager u;
    u.Start();
    FcArray<qsOnlinePlayerInfo> nobody;
    nobody.Add(tcScriptedManager::Entry("Nobody", 0));
    // With no entry left to send, the error is stored within the call itself, so no frame is
    // needed to see it.
    EXPECT_FALSE(u.manager.Logon(nobody));
    EXPECT_TRUE(u.lib->LogOf("SignIn").empty());
    EXPECT_EQ(u.manager.last_error, kInvalidUser);
}

TEST(OnlineSignIn, GuestNumberReplacesTheGuestBits)
{
    tcScriptedManager t;
    t.Start();
    // The account's own low bits already hold 1, which shows whether a guest number replaces them
    // or is merely merged in.
    t.lib->accounts[0].user_flags = 0x10001;
    FcArray<qsOnlinePlayerInfo> entries;
    entries.Add(tcScriptedManager::Entry("Ada", 0));
    entries.Add(tcScriptedManager::Entry("Ada", 2, 2));
    t.lib->QueueTask("signin", {kConnected});
    ASSERT_TRUE(t.manager.Logon(entries));
    EXPECT_EQ(t.lib->last_request[0].user_flags, 0x10001u);
    // Guest 2 turns 0x10001 into 0x10002. Merging with OR would give 0x10003, a different guest.
    // Port 0 asks for no guest number and keeps the account's value.
    EXPECT_EQ(t.lib->last_request[2].user_flags, 0x10002u);
    t.Frames(1);
    ASSERT_EQ(t.manager.GetLoggedOnPlayers()->count, 2u);
    // Index 1 is the player on port 2: the list is packed and must not be indexed by port.
    EXPECT_EQ((*t.manager.GetLoggedOnPlayers())[1].guest, 2u);
}

// The automatic sign-in's status from the start's answer and the per-user
// result; the setting's bit 4 turns it off.
TEST(OnlineSignIn, SilentSignInStatus)
{
    struct sCase {
        Code start;
        Code pump;
        Code user;
        bool signedIn;
        u32 status;
        bool started;
    };
    // The start's answer decides first: kSilentRefused gives 4, another failure 2, and neither
    // starts a task. Once connected, the user's result decides: a waiting message still signs in
    // with 1, account management gives 3, a refusal 4, an invalid user 2.
    const sCase cases[] = {
        {0, kConnected, 0, true, 0, true},
        {0, kConnected, kMessageWaiting, true, 1, true},
        {0, kConnectionLost, 0, false, 2, true},
        {0, kConnected, kInvalidUser, false, 2, true},
        {0, kConnected, kAccountManagement, false, 3, true},
        {0, kConnected, kSilentRefused, false, 4, true},
        {kSilentRefused, 0, 0, false, 4, false},
        {kCannotReachService, 0, 0, false, 2, false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(Hex(c.start) + " " + Hex(c.pump) + " " + Hex(c.user));
        tcScriptedManager t;
        t.Start();
        t.lib->QueueStart("silent", c.start);
        t.lib->QueueTask("silent", {0, c.pump});
        t.lib->user_results[0] = c.user;
        EXPECT_EQ(t.manager.BeginSilentSignIn(), c.started);
        // The log line appears even when the start is refused, so it records the attempt and not
        // its success.
        EXPECT_EQ(t.lib->LogOf("SilentSignIn"), std::vector<std::string>{"SilentSignIn 6,7"});
        t.Frames(3);
        EXPECT_EQ(t.manager.IsSilentlySignedIn(), c.signedIn);
        EXPECT_EQ(t.manager.GetSilentSignInState()->flags, c.status);
        // This reflects the setting and not the outcome, so it stays 1 in the rows where the
        // sign-in failed.
        EXPECT_EQ(t.manager.GetSilentSignInState()->sign_in_allowed, 1);
        if (c.signedIn) {
            EXPECT_EQ(t.manager.GetSilentSignInState()->name, FcString("Ada"));
            EXPECT_EQ(t.manager.GetLoggedOnPlayers()->count, 1u);
            EXPECT_EQ(t.lib->LogOf("StartFriends").size(), 1u);
        }
    }
    // Off: false, an empty record, allowed 0, nothing started.
    tcScriptedManager off;
    // Set ahead of Start so the setting is in place before the manager runs.
    off.lib->config_value = 4;
    off.Start();
    EXPECT_FALSE(off.manager.BeginSilentSignIn());
    EXPECT_TRUE(off.manager.GetSilentSignInState()->name.IsEmpty());
    EXPECT_EQ(off.manager.GetSilentSignInState()->user_id, 0u);
    EXPECT_EQ(off.manager.GetSilentSignInState()->flags, 0u);
    EXPECT_EQ(off.manager.GetSilentSignInState()->sign_in_allowed, 0);
    EXPECT_TRUE(off.lib->LogOf("SilentSignIn").empty());
}

// An account with a pass code is never signed in automatically, whatever
// the service answers.
TEST(OnlineSignIn, SilentSignInNeverTakesAPassCodeAccount)
{
    tcScriptedManager t;
    t.lib->accounts = {tcScriptedManager::Account("Cy", 13, true)};
    t.Start();
    t.lib->QueueTask("silent", {kConnected});
    t.manager.BeginSilentSignIn();
    // The service (scripted or not) signs in no account: make it try one.
    t.lib->last_request[0] = t.lib->accounts[0];
    // The task reports a connection and no user failure is scripted, so what keeps Cy out is the
    // pass code itself. The status ends at 2, like an ordinary failure.
    t.Frames(2);
    EXPECT_FALSE(t.manager.IsSilentlySignedIn());
    EXPECT_EQ(t.manager.GetSilentSignInState()->flags, 2u);
    EXPECT_EQ(t.manager.GetLoggedOnPlayers()->count, 0u);
}

TEST(OnlineSignIn, TakeInvitedUser)
{
    tcScriptedManager t;
    t.lib->has_invite = true;
    // 12 is Bob's id among the console accounts; the lookup turns it into his name.
    t.lib->invite.accepted_user_id = 12;
    t.lib->invite.inviter.user_id = 77;
    std::strcpy(t.lib->invite.inviter.name, "Friend");
    // All bits set, so the inviter's flags show exactly which ones survive: 0xFC00001B.
    t.lib->invite.inviter.state = 0xFFFFFFFF;
    t.Start();
    ASSERT_TRUE(t.manager.HasAcceptedInvite());
    FcString name;
    qsOnlinePlayerInfo inviter;
    // The last argument says whether to clear the invitation. With false it stays and can be taken
    // again.
    EXPECT_TRUE(t.manager.TakeInvitedUser(&name, &inviter, false));
    EXPECT_EQ(name, FcString("Bob"));
    EXPECT_EQ(inviter.user_id, 77u);
    EXPECT_EQ(inviter.flags, 0xFC00001Bu);
    EXPECT_TRUE(t.manager.HasAcceptedInvite());

    // No console account matches: false, and clear still clears.
    t.manager.accepted_invite.accepted_user_id = 99;
    EXPECT_FALSE(t.manager.TakeInvitedUser(&name, &inviter, true));
    EXPECT_FALSE(t.manager.HasAcceptedInvite());
    // The invitation is already gone, so the call fails for want of one.
    EXPECT_FALSE(t.manager.TakeInvitedUser(&name, &inviter, true));
}

TEST(OnlineSignIn, EnumerateAccountsSaysOnlyThatAPassCodeIsNeeded)
{
    tcScriptedManager t;
    t.Start();
    FcArray<qsOnlinePlayerInfo> accounts;
    t.manager.EnumerateAccounts(accounts);
    ASSERT_EQ(accounts.count, 3u);
    EXPECT_EQ(accounts[2].name, FcString("Cy"));
    EXPECT_EQ(accounts[2].port, 2u);
    EXPECT_EQ(accounts[2].requires_pass_code, 1);
    // The OR is 0 only if all four bytes are 0.
    EXPECT_EQ(accounts[2].pass_code[0] | accounts[2].pass_code[1] | accounts[2].pass_code[2] |
                  accounts[2].pass_code[3],
              0);
    // A failed listing empties the caller's list; the three accounts from the earlier call do not
    // linger.
    t.lib->list_accounts_fails = true;
    t.manager.EnumerateAccounts(accounts);
    EXPECT_EQ(accounts.count, 0u);
}

// The presses go to the service and are zeroed at once; the answer picks
// match, wrong or locked. A check the service never answers is refused as a
// wrong code would be, and its failure is kept for the player to see.
TEST(OnlineSignIn, PassCodeCheck)
{
    struct sCase {
        ePassCodeAnswer answer;
        u32 wait;
        u32 state;
        // The defaults describe a check that completes without error, so only the rows with a
        // failing service spell these two out.
        Code final = kDone;
        const char* error = "";
    };
    // The last two rows script a match but end in a failure, and the state is still "wrong": an
    // answer counts only when the check completes.
    const sCase cases[] = {{ePassCodeAnswer::kMatch, 0, qiClientOnlineManager::kPassCodeMatch},
                           {ePassCodeAnswer::kWrong, 0, qiClientOnlineManager::kPassCodeWrong},
                           {ePassCodeAnswer::kLocked, 120, qiClientOnlineManager::kPassCodeLocked},
                           {ePassCodeAnswer::kMatch, 0, qiClientOnlineManager::kPassCodeWrong, kCannotReachService,
                            "live_err_cannot_access_service"},
                           {ePassCodeAnswer::kMatch, 0, qiClientOnlineManager::kPassCodeWrong, kServersTooBusy,
                            "live_err_servers_too_busy"}};
    for (const sCase& c : cases) {
        tcScriptedManager t;
        t.Start();
        t.lib->pass_code_answer = c.answer;
        t.lib->pass_code_wait = c.wait;
        // Two polls: pending, then the final code. GetPassCodeState does the polling itself, so no
        // frames are run between the two calls below.
        t.lib->QueueTask("passcode", {0, c.final});
        u8 presses[4] = {1, 1, 6, 5};
        EXPECT_TRUE(t.manager.CheckPassCode(2, 13, presses));
        EXPECT_EQ(presses[0] | presses[1] | presses[2] | presses[3], 0);
        // The third press reached the library as 6 although the caller's array is already zero, so
        // the copy is made before the wipe.
        EXPECT_EQ(t.lib->last_presses[2], 6);
        // A value no row uses, so that a wait of 0 is seen to be written and not left over.
        u32 wait = 99;
        EXPECT_EQ(t.manager.GetPassCodeState(2, &wait), qiClientOnlineManager::kPassCodePending);
        EXPECT_EQ(t.manager.GetPassCodeState(2, &wait), c.state);
        EXPECT_EQ(wait, c.wait);
        // Reading the final state also closes the task.
        EXPECT_EQ(t.lib->OpenTasks(), 0);
        EXPECT_STREQ(t.manager.GetErrorKey(), c.error);
        EXPECT_EQ(t.manager.HasErrorRemedy(), c.final == kCannotReachService);
    }
    tcScriptedManager t;
    t.Start();
    u8 presses[4] = {1, 2, 3, 4};
    // Port 4 is refused, but the presses are wiped all the same; callers cannot reuse the array
    // after a refusal.
    EXPECT_FALSE(t.manager.CheckPassCode(4, 13, presses));
    EXPECT_EQ(presses[0] | presses[1] | presses[2] | presses[3], 0);
}

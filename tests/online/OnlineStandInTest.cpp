// The stand-in service a console plays against without one, as the online
// manager meets it: its two accounts, one signed in and one turned away, and
// requests that finish finding nothing.
#include "OnlineTestSupport.h"

#include "server/race/qsSessionSearchRequest.h"

#include <gtest/gtest.h>

using namespace platform::online;

namespace {

struct tcStandIn {
    tcStandIn()
    {
        OnlineSettings settings;
        settings.backend = "scripted";
        manager.SetLibrary(CreateLibrary(settings));
    }

    // Signs the account in on port 0 and lets the manager run.
    bool SignIn(const char* name)
    {
        FcArray<qsOnlinePlayerInfo> entries;
        entries.Add(tcScriptedManager::Entry(name, 0));
        const bool started = manager.Logon(entries);
        Frames(4);
        return started;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(1.0f / 60.0f);
        }
    }

    qcClientOnlineManagerXbox manager;
};

} // namespace

TEST(OnlineStandIn, PlayerSignsInBusyIsTurnedAwayAndRequestsFinishFindingNothing)
{
    tcStandIn t;
    ASSERT_NE(t.manager.GetLibrary(), nullptr);
    ASSERT_TRUE(t.manager.Startup());
    // No automatic sign-in: the players sign in on the sign-in screen.
    ASSERT_NE(t.manager.GetSilentSignInState(), nullptr);
    EXPECT_EQ(t.manager.GetSilentSignInState()->sign_in_allowed, 0u);
    FcArray<qsOnlinePlayerInfo> accounts;
    t.manager.EnumerateAccounts(accounts);
    ASSERT_EQ(accounts.count, 2u);
    EXPECT_STREQ(accounts[0].name.GetChars(), "Player");
    EXPECT_STREQ(accounts[1].name.GetChars(), "Busy");
    EXPECT_EQ(accounts[0].requires_pass_code + accounts[1].requires_pass_code, 0u);

    // Busy: the servers too busy, a failure with no remedy; resolved, the
    // console signs in as Player.
    ASSERT_TRUE(t.SignIn("Busy"));
    EXPECT_FALSE(t.manager.IsLoggedOn());
    EXPECT_STREQ(t.manager.GetErrorKey(), "live_err_servers_too_busy");
    EXPECT_FALSE(t.manager.HasErrorRemedy());
    t.manager.ResolveLogonError(false);
    ASSERT_TRUE(t.SignIn("Player"));
    ASSERT_TRUE(t.manager.IsLoggedOn());
    ASSERT_EQ(t.manager.GetLoggedOnPlayers()->count, 1u);
    EXPECT_STREQ((*t.manager.GetLoggedOnPlayers())[0].name.GetChars(), "Player");
    EXPECT_EQ((*t.manager.GetLoggedOnPlayers())[0].user_id, 1u);

    // A match search ends with no session; a board's page with no row.
    qsSessionSearchRequest request;
    ASSERT_TRUE(t.manager.StartSessionSearch(&request));
    for (int i = 0; i < 20 && t.manager.IsSessionSearchActive(); ++i) {
        t.Frames(1);
    }
    EXPECT_FALSE(t.manager.IsSessionSearchActive());
    EXPECT_EQ(t.manager.GetSessionSearchResults()->count, 0u);
    FcArray<qsLeaderboardRow> page;
    ASSERT_TRUE(t.manager.EnumerateLeaderboard(3, nullptr, 1, 10, &page));
    u32 progress = 0;
    bool finished = false;
    for (int i = 0; i < 20 && !finished; ++i) {
        t.Frames(1);
        finished = t.manager.GetStatsTaskState(2, &progress);
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(page.count, 0u);

    // However long it runs, it keeps no log.
    t.Frames(100);
    EXPECT_TRUE(static_cast<ScriptedLibrary*>(t.manager.GetLibrary())->log.empty());
    EXPECT_TRUE(t.manager.Logoff());
    EXPECT_FALSE(t.manager.IsLoggedOn());
}

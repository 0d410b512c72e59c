// The game's online manager over its http backend against qvonline itself,
// for what the program's launch options cannot reach: the automatic sign-in
// of the list's account (and its refusal for one with a pass code), a pass
// code checked with the button values qvaccount set it with, whose ticket
// signs the account in, a wrong one counted, and a change of the signed-in
// set.
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/ServiceProcess.h"

#include "online/qcClientOnlineManagerXbox.h"
#include "platform/online/OnlineLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qvtest;

namespace {

struct tcServiceManager {
    tcServiceManager(const std::string& url, const std::string& accounts)
    {
        platform::online::OnlineSettings settings;
        settings.backend = "http";
        settings.service_url = url;
        settings.accounts_file = accounts;
        manager.SetLibrary(platform::online::CreateLibrary(settings));
    }
    // Frames until the condition holds, at most ten seconds.
    template <typename Condition>
    bool FramesUntil(Condition done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            manager.Update(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    u32 PassCode(u64 userId, std::array<u8, 4> presses, u32* wait)
    {
        u8 code[4] = {presses[0], presses[1], presses[2], presses[3]};
        if (!manager.CheckPassCode(0, userId, code))
            return 99;
        u32 state = qiClientOnlineManager::kPassCodePending;
        FramesUntil([&] {
            state = manager.GetPassCodeState(0, wait);
            return state != qiClientOnlineManager::kPassCodePending;
        });
        return state;
    }
    qcClientOnlineManagerXbox manager;
};

qsOnlinePlayerInfo Entry(const char* name, u32 port)
{
    qsOnlinePlayerInfo entry;
    entry.name = FcString(name);
    entry.port = port;
    return entry;
}

} // namespace

TEST(OnlineManagerService, AutomaticSignInPassCodeTicketAndChange)
{
    TempFolder folder("online-manager-service");
    ASSERT_FALSE(folder.Path().empty());
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.20", "sqlite:" + (folder / "service.sqlite"), folder.Path()))
        << service.Log();
    AccountTool list(folder / "accounts.json");
    ASSERT_EQ(list.Create("Alice", service.Url()).size(), 64u) << list.Run("list");
    ASSERT_EQ(list.Create("Bob", service.Url()).size(), 64u);
    int status = -1;
    list.Run("set-pass-code Bob", "", "up down x y", &status);
    ASSERT_EQ(status, 0);
    const u64 bob = list.Read("Bob").userId;

    {
        // Alice, the first account made, signs in automatically.
        tcServiceManager t(service.Url(), list.File());
        ASSERT_TRUE(t.manager.Startup());
        ASSERT_TRUE(t.manager.BeginSilentSignIn());
        ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsSilentlySignedIn(); })) << service.Log();
        EXPECT_EQ(t.manager.GetSilentSignInState()->flags, 0u);
        EXPECT_STREQ(t.manager.GetSilentSignInState()->name.GetChars(), "Alice");

        // Up, down, X, Y as qvaccount read them are the presses 1, 2, 5, 6.
        u32 wait = 0;
        EXPECT_EQ(t.PassCode(bob, {1, 2, 6, 5}, &wait), qiClientOnlineManager::kPassCodeWrong);
        EXPECT_EQ(t.PassCode(bob, {1, 2, 5, 6}, &wait), qiClientOnlineManager::kPassCodeMatch);
        // The ticket signs Bob in beside Alice.
        EXPECT_TRUE(t.manager.Logoff());
        FcArray<qsOnlinePlayerInfo> entries;
        entries.Add(Entry("Alice", 0));
        entries.Add(Entry("Bob", 1));
        ASSERT_TRUE(t.manager.Logon(entries));
        ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn(); })) << service.Log();
        EXPECT_EQ(t.manager.GetLoggedOnPlayers()->count, 2u);
        EXPECT_EQ(t.manager.last_error, 0);

        // A change to Alice alone: Bob signs out, no ticket needed for her.
        FcArray<qsOnlinePlayerInfo> alone;
        alone.Add(Entry("Alice", 0));
        ASSERT_TRUE(t.manager.Logon(alone));
        ASSERT_TRUE(t.FramesUntil([&] { return t.manager.GetLoggedOnPlayers()->count == 1u; })) << service.Log();
        EXPECT_STREQ((*t.manager.GetLoggedOnPlayers())[0].name.GetChars(), "Alice");
        const std::string log = service.Log();
        EXPECT_NE(log.find("POST /v1/signin/silent 200"), std::string::npos) << log;
        EXPECT_NE(log.find("POST /v1/signin/change 200"), std::string::npos) << log;
        EXPECT_TRUE(t.manager.Shutdown());
    }

    // The automatic sign-in never takes an account with a pass code: status
    // 4, and nothing asked of the service.
    list.Run("auto-sign-in Bob", "", "", &status);
    ASSERT_EQ(status, 0);
    const std::size_t requests = service.Log().size();
    tcServiceManager t(service.Url(), list.File());
    ASSERT_TRUE(t.manager.Startup());
    t.manager.BeginSilentSignIn();
    for (int frame = 0; frame < 20; ++frame) {
        t.manager.Update(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(t.manager.GetSilentSignInState()->flags, 4u);
    EXPECT_FALSE(t.manager.IsSilentlySignedIn());
    EXPECT_EQ(service.Log().find("/v1/signin/silent", requests), std::string::npos) << service.Log();
    EXPECT_TRUE(t.manager.Shutdown());
    EXPECT_EQ(service.Stop(), 0);
}

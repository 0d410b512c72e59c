#include "OnlineTestSupport.h"

#include "core/object/FcModuleRegistry.h"

#include <gtest/gtest.h>

using namespace platform::online;

TEST(OnlineManager, ShutdownNeverStartedChangesOnlyTheClient)
{
    tcScriptedManager t;
    t.lib->log.clear();
    auto* client = reinterpret_cast<qcClient*>(&t);
    t.manager.SetClient(client);
    t.manager.last_error = 5;
    EXPECT_FALSE(t.manager.Shutdown());
    EXPECT_EQ(t.manager.client, nullptr);
    EXPECT_EQ(t.manager.last_error, 5);
    EXPECT_TRUE(t.lib->log.empty());
}

TEST(OnlineManager, StartupReadsTheInvitationAndRunsOneUpdate)
{
    tcScriptedManager t;
    t.lib->has_invite = true;
    EXPECT_TRUE(t.manager.Startup());
    EXPECT_TRUE(t.manager.IsStarted());
    EXPECT_TRUE(t.manager.HasAcceptedInvite());
    EXPECT_EQ(t.lib->log, (std::vector<std::string>{"ReadConfigValue 17", "Start", "ReadAcceptedInvite"}));
    EXPECT_TRUE(t.manager.Shutdown());
    EXPECT_FALSE(t.manager.IsStarted());

    // A failing start: false, nothing else.
    tcScriptedManager f;
    f.lib->start_answer = kCannotReachService;
    EXPECT_FALSE(f.manager.Startup());
    EXPECT_FALSE(f.manager.IsStarted());
    // A failing clean-up keeps it started.
    tcScriptedManager c;
    c.manager.Startup();
    c.lib->clean_up_answer = kFailure;
    EXPECT_FALSE(c.manager.Shutdown());
    EXPECT_TRUE(c.manager.IsStarted());
    c.lib->clean_up_answer = 0;
}

// The "none" backend: no service, Startup fails and the game plays offline.
TEST(OnlineManager, NoServiceStartupFails)
{
    qcClientOnlineManagerXbox manager;
    OnlineSettings settings;
    manager.SetLibrary(CreateLibrary(settings));
    ASSERT_NE(manager.GetLibrary(), nullptr);
    EXPECT_FALSE(manager.Startup());
    settings.backend = "elsewhere";
    EXPECT_EQ(CreateLibrary(settings), nullptr);
}

TEST(OnlineManager, UpdateWithNothingRunningDoesNothing)
{
    tcScriptedManager t;
    t.Start();
    t.Frames(5);
    EXPECT_TRUE(t.lib->log.empty());
}

TEST(OnlineManager, FeedbackClosesOnItsFirstAnswer)
{
    tcScriptedManager t;
    t.Start();
    const u64 id = 5;
    EXPECT_LT(t.manager.SendFeedback(4, &id, 1), 0);  // port out of range
    t.lib->QueueTask("feedback", {0, kFailure});
    EXPECT_EQ(t.manager.SendFeedback(0, &id, 1), 0);
    EXPECT_FALSE(t.manager.CanSendFeedback());
    t.Frames(1);
    EXPECT_FALSE(t.manager.CanSendFeedback());
    t.Frames(1);
    EXPECT_TRUE(t.manager.CanSendFeedback());
    EXPECT_EQ(t.lib->LogOf("Close feedback").size(), 1u);
}

// One frame pumps the running requests in the fixed order: the deferred
// delete, the sign-in tasks, friends, feedback, then the hosted session.
TEST(OnlineManager, UpdateStepsInOrder)
{
    tcScriptedManager t;
    t.Start();
    t.lib->QueueTask("friends", {0});
    t.lib->QueueTask("mutes", {0});
    ASSERT_TRUE(t.SignIn({"Ada"}));
    t.Frames(2);
    ASSERT_TRUE(t.manager.IsLoggedOn());
    // A session advertised and then updating, a delete deferred behind it.
    t.lib->QueueTask("create", {kDone});
    t.lib->QueueTask("update", {0, kDone});
    t.lib->QueueTask("delete", {0});
    ASSERT_TRUE(t.manager.RegisterSession(FcUnicodeString::FromString(FcString("Host")), 8, 0, 0));
    t.Frames(1);
    ASSERT_EQ(t.manager.host.state, qcOnlineSessionHost::kAdvertised);
    t.manager.host.RequestUpdate();
    EXPECT_FALSE(t.manager.UnregisterSession());
    // A change of accounts and a feedback task running too.
    FcArray<qsOnlinePlayerInfo> change;
    change.Add(tcScriptedManager::Entry("Bob", 1));
    t.lib->QueueTask("change", {kChangeAnswered});
    ASSERT_TRUE(t.manager.Logon(change));
    t.lib->QueueTask("feedback", {0});
    const u64 id = 12;
    t.manager.SendFeedback(0, &id, 2);
    t.lib->log.clear();
    t.Frames(1);
    EXPECT_EQ(t.lib->log, (std::vector<std::string>{"Pump change", "Pump signin", "Pump feedback", "Pump update"}));
    t.Frames(1);
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kAdvertised);
    EXPECT_TRUE(t.manager.delete_pending);
    t.lib->log.clear();
    t.Frames(1);
    // The update finished in the last frame's step 11: step 2 deletes now.
    ASSERT_GE(t.lib->log.size(), 3u);
    EXPECT_EQ(t.lib->log[0].rfind("Listen ", 0), 0u);
    EXPECT_EQ(t.lib->log[1].rfind("Close update", 0), 0u);
    EXPECT_EQ(t.lib->log[2].rfind("DeleteSession ", 0), 0u);
    EXPECT_FALSE(t.manager.delete_pending);
}

TEST(OnlineManager, SilentSignInIsPumpedFirst)
{
    tcScriptedManager t;
    t.Start();
    t.lib->QueueTask("silent", {0});
    ASSERT_TRUE(t.manager.BeginSilentSignIn());
    t.lib->QueueTask("feedback", {0});
    const u64 id = 12;
    t.manager.SendFeedback(0, &id, 2);
    t.lib->log.clear();
    t.Frames(1);
    EXPECT_EQ(t.lib->log, (std::vector<std::string>{"Pump silent", "Pump feedback"}));
}

// The application makes the manager by module name; a module name no class
// of the interface uses makes nothing.
TEST(OnlineManager, CreatedByModuleName)
{
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    FiObject* made =
        registry->CreateObjectFromModule(qiClientOnlineManager::GetStaticClass(), "qClientOnlineManagerXbox");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<qcClientOnlineManagerXbox*>(made), nullptr);
    registry->DestroyInModule(made, "qClientOnlineManagerXbox");
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(registry->CreateObjectFromModule(qiClientOnlineManager::GetStaticClass(), "qClientOnlineManagerNone"), nullptr);
}

TEST(OnlineManager, FriendsArePumpedBetweenSignInAndFeedback)
{
    tcScriptedManager t;
    t.Start();
    t.lib->QueueTask("friends", {0});
    ASSERT_TRUE(t.SignIn({"Ada"}));
    t.Frames(2);
    ASSERT_TRUE(t.manager.IsLoggedOn());
    t.lib->QueueTask("feedback", {0});
    const u64 id = 12;
    t.manager.SendFeedback(0, &id, 2);
    t.lib->QueueTask("create", {0});
    ASSERT_TRUE(t.manager.RegisterSession(FcUnicodeString::FromString(FcString("Host")), 8, 0, 0));
    t.lib->log.clear();
    t.Frames(1);
    // Presence goes out only when it changes; each port's friend
    // enumeration and mute-list read follow their service's pump.
    EXPECT_EQ(t.lib->log, (std::vector<std::string>{"Pump signin", "Pump friends", "Pump enum", "Pump feedback",
                                                    "Pump mutes", "Pump muteread", "Pump create"}));
}

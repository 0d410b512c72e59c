#include "tests/online/HttpTestSupport.h"

#include "platform/online/HttpLibrary.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>

using namespace platform::online;

// Sign in, host, update and withdraw a session through the service's API.
TEST(OnlineHttpBackend, SignInAndHostRoundTrip)
{
    tcAccountsFile accounts;
    tcTinyHttpServer server([](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
        if (const auto answer = SignInAndEvents(r)) {
            return *answer;
        }
        if (r.method == "POST" && r.target == "/v1/sessions") {
            return {201, R"({"session_id":"c000000000000007","session_key":"000102030405060708090a0b0c0d0e0f",
                             "host_address":"","expires_in_s":180})"};
        }
        if (r.method == "PATCH" || r.method == "PUT") {
            return {200, "{}"};
        }
        return {204, ""};
    });
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.manager.Startup());
    FcArray<qsOnlinePlayerInfo> entries;
    entries.Add(tcScriptedManager::Entry("Ada", 0));
    ASSERT_TRUE(t.manager.Logon(entries));
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn(); }));
    ASSERT_EQ(t.manager.GetLoggedOnPlayers()->count, 1u);
    EXPECT_EQ((*t.manager.GetLoggedOnPlayers())[0].user_id, 11u);

    ASSERT_TRUE(t.manager.RegisterSession(FcUnicodeString::FromString(FcString("Ada")), 8, 0, 0));
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.host.state == qcOnlineSessionHost::kAdvertised; }));
    EXPECT_EQ(t.manager.host.session_id[7], 7);
    EXPECT_TRUE(t.manager.host.key_registered);
    EXPECT_TRUE(t.manager.UnregisterSession());
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.host.state == qcOnlineSessionHost::kIdle; }));
    // Events are polled while signed in.
    ASSERT_TRUE(t.FramesUntil([&] {
        for (const auto& r : server.Requests()) {
            if (r.target.rfind("/v1/events?after=0,0,0,0", 0) == 0) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(t.manager.Shutdown());

    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/v1/signin");
    // The sign-in carries the credential in its body, never a token; later
    // calls carry the token.
    EXPECT_NE(requests[0].body.find(kCredential), std::string::npos);
    EXPECT_EQ(requests[0].headers.find("Authorization"), std::string::npos);
    bool created = false;
    for (const auto& r : requests) {
        if (r.target == "/v1/sessions") {
            created = true;
            EXPECT_NE(r.headers.find("Authorization: Bearer " + kToken), std::string::npos);
        }
    }
    EXPECT_TRUE(created);
}

// The service's answers become the game's codes.
TEST(OnlineHttpBackend, SignInFailures)
{
    tcAccountsFile accounts;
    struct sCase {
        int status;
        const char* body;
        Code code;
    };
    const sCase cases[] = {
        {426, R"({"error":"update_required"})", kUpdateRequired},
        {503, R"({"error":"busy"})", kServersTooBusy},
        {401, R"({"error":"invalid_user","users":[]})", kInvalidUser},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.status);
        tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest&) -> std::pair<int, std::string> {
            return {c.status, c.body};
        });
        tcHttpManager t(server.Url(), accounts.path);
        ASSERT_TRUE(t.manager.Startup());
        FcArray<qsOnlinePlayerInfo> entries;
        entries.Add(tcScriptedManager::Entry("Ada", 0));
        ASSERT_TRUE(t.manager.Logon(entries));
        ASSERT_TRUE(t.FramesUntil([&] { return t.manager.last_error != 0; }));
        EXPECT_EQ(t.manager.last_error, c.code);
        EXPECT_FALSE(t.manager.IsLoggedOn());
    }
}

// The service's update address reaches the player when the game is too old.
TEST(OnlineHttpBackend, UpdateRequiredNamesTheServicesUpdate)
{
    tcAccountsFile accounts;
    tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest&) -> std::pair<int, std::string> {
        return {426, R"({"error":"update_required","update_url":"https://example.org/update"})"};
    });
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.manager.Startup());
    FcArray<qsOnlinePlayerInfo> entries;
    entries.Add(tcScriptedManager::Entry("Ada", 0));
    ASSERT_TRUE(t.manager.Logon(entries));
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.last_error != 0; }));
    EXPECT_TRUE(t.manager.title_update_required);
    testing::internal::CaptureStderr();
    t.manager.LaunchTitleUpdate();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the update: https://example.org/update"), std::string::npos) << said;
}

// Three failed polls in a row end the sign-in as lost; a refused token at
// once; another console's sign-in as "signed in elsewhere".
TEST(OnlineHttpBackend, LostServiceEndsTheSignIn)
{
    tcAccountsFile accounts;
    struct sCase {
        int status;
        Code code;
    };
    const sCase cases[] = {{500, kConnectionLost}, {401, kConnectionLost}, {409, kSignedInElsewhere}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.status);
        tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
            if (r.target == "/v1/signin") {
                return {200, Users("0")};
            }
            if (r.target.rfind("/v1/events", 0) == 0) {
                return {c.status, R"({"error":"signed_in_elsewhere"})"};
            }
            return {204, ""};
        });
        tcHttpManager t(server.Url(), accounts.path);
        ASSERT_TRUE(t.manager.Startup());
        FcArray<qsOnlinePlayerInfo> entries;
        entries.Add(tcScriptedManager::Entry("Ada", 0));
        ASSERT_TRUE(t.manager.Logon(entries));
        ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn(); }));
        ASSERT_TRUE(t.FramesUntil([&] { return t.manager.last_error != 0; }));
        EXPECT_EQ(t.manager.last_error, c.code);
        EXPECT_STREQ(t.manager.GetErrorKey(),
                     c.code == kSignedInElsewhere ? "live_err_duplicate_logon" : "live_err_connection_lost");
    }
}

TEST(OnlineHttpBackend, RefusesWhatItMustNotDo)
{
    tcAccountsFile accounts;
    // Plain HTTP to another machine: refused at start.
    {
        tcHttpManager t("http://192.0.2.1:7180", accounts.path);
        EXPECT_FALSE(t.manager.Startup());
    }
    // A pass-code account is never signed in automatically: no request.
    tcTinyHttpServer server([](const tcTinyHttpServer::sRequest&) -> std::pair<int, std::string> {
        return {500, ""};
    });
    {
        std::ofstream out(accounts.path);
        out << R"({"format":"quintavale-online-accounts","version":1,"auto_sign_in":"Cy","accounts":[
            {"name":"Cy","user_id":13,"credential":")"
            << kCredential << R"(","requires_pass_code":true}]})";
    }
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.manager.Startup());
    EXPECT_FALSE(t.manager.BeginSilentSignIn());
    EXPECT_EQ(t.manager.GetSilentSignInState()->flags, 4u);
    EXPECT_FALSE(t.manager.IsSilentlySignedIn());
    // A list that others may write is not read.
    chmod(accounts.path.c_str(), 0666);
    tcHttpManager w(server.Url(), accounts.path);
    ASSERT_TRUE(w.manager.Startup());
    FcArray<qsOnlinePlayerInfo> listed;
    w.manager.EnumerateAccounts(listed);
    EXPECT_EQ(listed.count, 0u);
    EXPECT_TRUE(server.Requests().empty());
}

// The backend keeps an advertised session alive: a refresh at a third of the
// lifetime the service gave it, and none once the session is withdrawn.
TEST(OnlineHttpBackend, AdvertisedSessionIsRefreshedUntilDeleted)
{
    tcAccountsFile accounts;
    tcTinyHttpServer server([](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
        if (const auto answer = SignInAndEvents(r)) {
            return *answer;
        }
        if (r.method == "POST" && r.target == "/v1/sessions") {
            return {201, R"({"session_id":"c000000000000007","session_key":"000102030405060708090a0b0c0d0e0f",
                             "host_address":"","expires_in_s":1})"};
        }
        if (r.method == "PATCH") {
            return {200, R"({"session_id":"c000000000000007","expires_in_s":1})"};
        }
        return {204, ""};
    });
    const auto refreshes = [&] {
        return CountRequests(server, [](const tcTinyHttpServer::sRequest& r) {
            return r.method == "PATCH" && r.target == "/v1/sessions/c000000000000007" && r.body == "{}";
        });
    };
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.SignInAda());
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn(); }));
    ASSERT_TRUE(t.manager.RegisterSession(FcUnicodeString::FromString(FcString("Ada")), 8, 0, 0));
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.host.state == qcOnlineSessionHost::kAdvertised; }));
    ASSERT_TRUE(t.FramesUntil([&] { return refreshes() >= 2; }));
    EXPECT_EQ(t.manager.host.state, qcOnlineSessionHost::kAdvertised);

    EXPECT_TRUE(t.manager.UnregisterSession());
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.host.state == qcOnlineSessionHost::kIdle; }));
    const int before = refreshes();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    while (std::chrono::steady_clock::now() < end) {
        t.manager.Update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(refreshes(), before);
    EXPECT_TRUE(t.manager.Shutdown());
}

// Friends in other games: the backend asks the service for each game's name
// once, in the console's language, as soon as the friend list shows them, and
// the manager then answers with it as it does over the scripted backend (a
// game the service cannot name: an empty name; this game and no game: no
// question at all).
TEST(OnlineHttpBackend, FriendsInOtherGamesShowTheirGamesNames)
{
    tcAccountsFile accounts;
    const std::string longName = "Rival Racer " + std::string(108, 'x');
    tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
        if (const auto answer = SignInAndEvents(r)) {
            return *answer;
        }
        if (r.target == "/v1/friends?port=0") {
            // Eve plays this game, Max and Zed others, Ola nothing.
            return {200, R"({"friends":[
                {"user_id":21,"name":"Eve","flags":3,"session_id":"c000000000000001","title_id":1297285220},
                {"user_id":22,"name":"Max","flags":1,"session_id":"0000000000000000","title_id":4660},
                {"user_id":23,"name":"Zed","flags":1,"session_id":"0000000000000000","title_id":22136},
                {"user_id":24,"name":"Ola","flags":0,"session_id":"0000000000000000","title_id":0}]})"};
        }
        if (r.target == "/v1/titles/4660?language=en") {
            return {200, R"({"title_id":4660,"name":")" + longName + R"("})"};
        }
        if (r.target.rfind("/v1/titles/", 0) == 0) {
            return {404, R"({"error":"not_found"})"};
        }
        return {204, ""};
    });
    const auto asked = [&](const std::string& prefix) {
        return CountRequests(server,
                             [&](const tcTinyHttpServer::sRequest& r) { return r.target.rfind(prefix, 0) == 0; });
    };
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.SignInAda());
    FcArray<qsOnlinePlayerInfo> friends;
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn() && t.manager.GetFriendList(0, &friends); }));
    ASSERT_EQ(friends.count, 4u);
    // Both questions went with the list; the answers come a little later.
    FcUnicodeString name;
    ASSERT_TRUE(t.FramesUntil([&] {
        t.manager.GetTitleName(&friends[1], &name);
        return name.GetLength() != 0 && asked("/v1/titles/22136") == 1;
    }));
    // At most 100 characters, as the manager asks.
    EXPECT_EQ(name, FcUnicodeString::FromString(FcString(longName.substr(0, 100).c_str())));

    u64 session = 0;
    const u64 max = 22, zed = 23, eve = 21;
    FcUnicodeString joined(u"kept");
    EXPECT_FALSE(t.manager.JoinFriendGame(0, &max, &joined, &session));
    EXPECT_EQ(joined, name);
    EXPECT_TRUE(t.manager.HasErrorRemedy());
    EXPECT_FALSE(t.manager.JoinFriendGame(0, &zed, &joined, &session));
    EXPECT_EQ(joined.GetLength(), 0u);
    t.manager.GetTitleName(&friends[2], &joined);
    EXPECT_EQ(joined.GetLength(), 0u);
    EXPECT_TRUE(t.manager.JoinFriendGame(0, &eve, &joined, &session));
    FcUnicodeString untouched(u"kept");
    t.manager.GetTitleName(&friends[3], &untouched);
    EXPECT_EQ(untouched, FcUnicodeString(u"kept"));

    // More frames and calls ask nothing again: known names are kept, and a
    // game the service has no name for waits before it is asked again.
    for (int i = 0; i < 20; ++i) {
        t.manager.Update(0.01f);
        t.manager.GetTitleName(&friends[2], &joined);
    }
    EXPECT_EQ(asked("/v1/titles/4660"), 1);
    EXPECT_EQ(asked("/v1/titles/22136"), 1);
    EXPECT_EQ(asked("/v1/titles/1297285220"), 0);
    EXPECT_EQ(asked("/v1/titles/0"), 0);
    EXPECT_TRUE(t.manager.Shutdown());
}

// A 429 is waited for as long as the service says, then the request goes
// again; a wait beyond the backend's bound refuses the call as busy. Every
// call returns at once: what the service finally said comes with the frames,
// a refusal as the player's notice.
TEST(OnlineHttpBackend, ATooManyAnswerIsWaitedForThenTriedAgain)
{
    tcAccountsFile accounts;
    std::atomic<int> requests{0};
    tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
        if (const auto answer = SignInAndEvents(r)) {
            return *answer;
        }
        if (r.target == "/v1/friends/request") {
            return ++requests == 1 ? std::pair<int, std::string>{429, R"({"error":"rate_limited","retry_after_ms":150})"}
                                   : std::pair<int, std::string>{204, ""};
        }
        if (r.target.rfind("/v1/mutes/5", 0) == 0) {
            return {429, R"({"error":"rate_limited","retry_after_ms":60000})"};
        }
        if (r.target.rfind("/v1/mutes/6", 0) == 0) {
            return {404, R"({"error":"not_found"})"};
        }
        return {204, ""};
    });
    const auto asked = [&](const std::string& prefix) {
        return CountRequests(server,
                             [&](const tcTinyHttpServer::sRequest& r) { return r.target.rfind(prefix, 0) == 0; });
    };
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.SignInAda());
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn(); }));

    const u64 bo = 5, cy = 6;
    EXPECT_TRUE(t.manager.RequestFriend(0, &bo));
    EXPECT_TRUE(t.manager.MutePlayer(0, &bo));
    EXPECT_TRUE(t.manager.MutePlayer(0, &cy));
    std::vector<u32> refused;
    const auto takeRefusals = [&] {
        for (u32 call = t.manager.TakeRefusedCall(0); call != 0; call = t.manager.TakeRefusedCall(0)) {
            refused.push_back(call);
        }
    };
    ASSERT_TRUE(t.FramesUntil([&] {
        takeRefusals();
        return asked("/v1/friends/request") == 2 && refused.size() == 2;
    }));
    // The service answers in turn: three polls after the second request,
    // its answer is in.
    const int polls = asked("/v1/events");
    ASSERT_TRUE(t.FramesUntil([&] {
        takeRefusals();
        return asked("/v1/events") >= polls + 3;
    }));
    EXPECT_EQ(refused, (std::vector<u32>{qiClientOnlineManager::kRefusedMute, qiClientOnlineManager::kRefusedMute}));
    EXPECT_EQ(asked("/v1/mutes/5"), 1);
    EXPECT_EQ(t.manager.last_error, 0);
    EXPECT_TRUE(t.manager.Shutdown());
}

// The service holds its answer to an invitation for three seconds, then says
// it reached nobody (the player has not answered the friend request yet).
// The invitation returns at once and the frames go on while the answer is
// out; the refusal comes through them as the player's notice, with no error
// stored: the sign-in, and a session with it, go on.
TEST(OnlineHttpBackend, AnInvitationTheServiceAnswersLateLeavesTheFramesRunning)
{
    tcAccountsFile accounts;
    std::atomic<bool> answered{false};
    tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
        if (const auto answer = SignInAndEvents(r)) {
            return *answer;
        }
        if (r.target == "/v1/friends?port=0") {
            return {200, R"({"friends":[
                {"user_id":21,"name":"Eve","flags":1073741825,"session_id":"0000000000000000","title_id":0}]})"};
        }
        if (r.method == "POST" && r.target == "/v1/invites") {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            answered = true;
            return {200, R"({"sent":0})"};
        }
        return {204, ""};
    });
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.SignInAda());
    FcArray<qsOnlinePlayerInfo> friends;
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn() && t.manager.GetFriendList(0, &friends); }));
    ASSERT_EQ(friends.count, 1u);

    FcArray<qsOnlinePlayerInfo> invited;
    invited.Add(friends[0]);
    EXPECT_TRUE(t.manager.SendGameInvite(0, invited));
    int framesWhileOut = 0;
    ASSERT_TRUE(t.FramesUntil([&] {
        framesWhileOut += answered ? 0 : 1;
        return answered.load();
    }));
    EXPECT_GT(framesWhileOut, 10);
    u32 refused = 0;
    ASSERT_TRUE(t.FramesUntil([&] { return (refused = t.manager.TakeRefusedCall(0)) != 0; }));
    EXPECT_EQ(refused, qiClientOnlineManager::kRefusedInvite);
    EXPECT_EQ(t.manager.last_error, 0);
    EXPECT_TRUE(t.manager.GetErrorText().IsEmpty());
    EXPECT_TRUE(t.manager.IsLoggedOn());
    EXPECT_TRUE(t.manager.Shutdown());
}

// A download on its way reports the share of its bytes come in (the body
// stalls halfway), then 100 once it is in.
TEST(OnlineHttpBackend, ATransferReportsItsProgressOnTheWay)
{
    tcAccountsFile accounts;
    const std::string cache = accounts.path + ".cache";
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const std::string savedCache = settings.Get("cache-dir", "");
    settings.Set("cache-dir", cache);
    const std::string data(1000, 'q');
    tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
        if (const auto answer = SignInAndEvents(r)) {
            return *answer;
        }
        if (r.target == "/v1/attachments/abc") {
            return {200, data};
        }
        return {204, ""};
    });
    tcHttpManager t(server.Url(), accounts.path);
    ASSERT_TRUE(t.SignInAda());
    ASSERT_TRUE(t.FramesUntil([&] { return t.manager.IsLoggedOn(); }));
    server.stall_at = 500;
    server.stall_ms = 600;
    platform::online::Library* library = t.manager.GetLibrary();
    platform::online::Task* task = nullptr;
    ASSERT_EQ(library->StartDownload("abc", &task), 0);
    std::vector<std::uint32_t> seen;
    Code code = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((code = library->Pump(task)) == 0 && std::chrono::steady_clock::now() < end) {
        const std::uint32_t progress = library->TransferProgress(task);
        if (seen.empty() || seen.back() != progress) {
            seen.push_back(progress);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), 50u), seen.end()) << ::testing::PrintToString(seen);
    for (std::uint32_t progress : seen) {
        EXPECT_LT(progress, 100u);
    }
    EXPECT_EQ(code, kDone);
    EXPECT_EQ(library->TransferProgress(task), 100u);
    library->Close(task);
    EXPECT_TRUE(t.manager.Shutdown());
    settings.Set("cache-dir", savedCache);
    std::filesystem::remove_all(cache);
}

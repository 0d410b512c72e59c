// Two online managers in this process over their http backends against
// qvonline: a friend request, its notice and its acceptance, presence in
// the friend's list, a board written by one and read by the other, and an
// attachment that goes up from the first console's cache drive and lands in
// the second's download folder, of which the first 4 bytes are read.
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/ServiceProcess.h"

#include "online/qcClientOnlineManagerXbox.h"
#include "platform/online/OnlineLibrary.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

using namespace qvtest;

namespace {

struct tcConsole {
    tcConsole(const std::string& url, const std::string& accounts, const std::string& address, u32 titleId = 0)
    {
        platform::online::OnlineSettings settings;
        if (titleId != 0)
            settings.title_id = titleId;
        settings.backend = "http";
        settings.service_url = url;
        settings.accounts_file = accounts;
        settings.bind_address = address;
        manager.SetLibrary(platform::online::CreateLibrary(settings));
    }
    bool SignIn(const char* name)
    {
        FcArray<qsOnlinePlayerInfo> entries;
        qsOnlinePlayerInfo entry;
        entry.name = FcString(name);
        entries.Add(entry);
        return manager.Startup() && manager.Logon(entries);
    }
    qcClientOnlineManagerXbox manager;
};

// Frames of both consoles until the condition holds, at most ten seconds.
template <typename Condition>
bool FramesUntil(tcConsole& a, tcConsole& b, Condition done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        a.manager.Update(0.02f);
        b.manager.Update(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Ann's and Ben's accounts, each in a console's account list of its own.
struct tcAnnAndBen {
    tcAnnAndBen(const TempFolder& folder, const std::string& url) : listA(folder / "a.json"), listB(folder / "b.json")
    {
        created = listA.Create("Ann", url).size() == 64u && listB.Create("Ben", url).size() == 64u;
        ann = listA.Read("Ann").userId;
        ben = listB.Read("Ben").userId;
    }
    AccountTool listA;
    AccountTool listB;
    bool created = false;
    u64 ann = 0;
    u64 ben = 0;
};

// Both consoles signed in on port 0, their friend lists kept up to date.
void SignInBoth(tcConsole& a, const char* nameA, tcConsole& b, const char* nameB)
{
    ASSERT_TRUE(a.SignIn(nameA));
    ASSERT_TRUE(b.SignIn(nameB));
    ASSERT_TRUE(FramesUntil(a, b, [&] { return a.manager.IsLoggedOn() && b.manager.IsLoggedOn(); }));
    ASSERT_TRUE(a.manager.StartFriendUpdates(0));
    ASSERT_TRUE(b.manager.StartFriendUpdates(0));
}

const qsOnlinePlayerInfo* FriendIn(qcClientOnlineManagerXbox& manager, FcArray<qsOnlinePlayerInfo>& list, u64 id)
{
    manager.GetFriendList(0, &list);
    for (const qsOnlinePlayerInfo& entry : list) {
        if (entry.user_id == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

TEST(OnlineManagerService, FriendsPresenceBoardsAndAnAttachmentBetweenTwoConsoles)
{
    TempFolder folder("online-manager-social");
    ASSERT_FALSE(folder.Path().empty());
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.23", "sqlite:" + (folder / "service.sqlite"), folder.Path())) << service.Log();
    const tcAnnAndBen accounts(folder, service.Url());
    ASSERT_TRUE(accounts.created);
    const u64 ann = accounts.ann;
    const u64 ben = accounts.ben;

    // One cache drive for both consoles of this process: what goes up is its
    // attachment/data.bin, what comes down lands under download/.
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const std::string savedCache = settings.Get("cache-dir", "");
    const std::string cache = folder / "z";
    std::filesystem::create_directories(cache + "/attachment");
    std::ofstream(cache + "/attachment/data.bin", std::ios::binary) << "QVAT and the rest";
    settings.Set("cache-dir", cache);

    tcConsole a(service.Url(), accounts.listA.File(), "127.0.0.2");
    tcConsole b(service.Url(), accounts.listB.File(), "127.0.0.3");
    ASSERT_NO_FATAL_FAILURE(SignInBoth(a, "Ann", b, "Ben")) << service.Log();

    // Ann asks; Ben's notice and list show it; he accepts; each sees the
    // other, Ann online in this game.
    ASSERT_TRUE(a.manager.RequestFriend(0, &ben));
    FcArray<qsOnlinePlayerInfo> listOfB;
    // The notice and the list come from the same answers, the list a pump
    // later at most.
    const qsOnlinePlayerInfo* asking = nullptr;
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        asking = FriendIn(b.manager, listOfB, ann);
        return b.manager.HasFriendRequestNotice(0) && asking != nullptr;
    })) << service.Log();
    EXPECT_EQ(asking->flags & 0x80000000u, 0x80000000u);
    ASSERT_TRUE(b.manager.AnswerFriendRequest(0, &ann, true, false));
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        const qsOnlinePlayerInfo* f = FriendIn(b.manager, listOfB, ann);
        return f != nullptr && (f->flags & 0x3u) == 0x3u && (f->flags & 0x80000000u) == 0;
    })) << service.Log();
    FcArray<qsOnlinePlayerInfo> listOfA;
    ASSERT_TRUE(FramesUntil(a, b, [&] { return FriendIn(a.manager, listOfA, ben) != nullptr; }));

    // Ann's row asks for its attachment, which goes up.
    FcArray<qsLeaderboardRow> written;
    qsLeaderboardRow row;
    row.player.user_id = ann;
    row.leaderboard = 3;
    row.lap_time = 61.5f;
    row.top_speed = 200.0f;
    // The rating the game gives the lap: the largest less its hundredths.
    row.reserved2 = 2147483647u - 6150u;
    written.Add(row);
    ASSERT_TRUE(a.manager.WriteStats(&written));
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        u32 progress = 0;
        return a.manager.GetStatsTaskState(0, &progress) && progress == 100 && !a.manager.stats.AnyTask();
    })) << service.Log();

    // Ben reads it, which brings the attachment down into his sandbox.
    FcArray<qsLeaderboardRow> read;
    qsLeaderboardRow wanted;
    wanted.player.user_id = ann;
    wanted.leaderboard = 3;
    read.Add(wanted);
    ASSERT_TRUE(b.manager.ReadStats(&read));
    ASSERT_TRUE(FramesUntil(a, b, [&] { return b.manager.stats.download_head_size >= 0; })) << service.Log();
    ASSERT_EQ(read.count, 1u);
    EXPECT_FLOAT_EQ(read[0].lap_time, 61.5f);
    EXPECT_EQ(read[0].rank, 1u);
    EXPECT_EQ(b.manager.stats.download_head_size, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.manager.stats.download_head), 4), "QVAT");
    const std::string landed = cache + "/download/" + b.manager.stats.download_path + "/data.bin";
    EXPECT_TRUE(std::filesystem::is_regular_file(landed));
    EXPECT_EQ(std::filesystem::status(landed).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);

    // And pages the board around Ann.
    FcArray<qsLeaderboardRow> page;
    ASSERT_TRUE(b.manager.EnumerateLeaderboard(3, &ann, 1, 10, &page));
    ASSERT_TRUE(FramesUntil(a, b, [&] { return b.manager.GetStatsTaskState(2, nullptr); }));
    ASSERT_EQ(page.count, 1u);
    EXPECT_STREQ(page[0].player.name.GetChars(), "Ann");

    EXPECT_TRUE(a.manager.Shutdown());
    EXPECT_TRUE(b.manager.Shutdown());
    settings.Set("cache-dir", savedCache);
    EXPECT_EQ(service.Stop(), 0);
}

// Ben plays another game. Ann's list shows it, and the service names that
// game in the consoles' language (French here: a name of its own beside the
// one for every language); Ben in turn sees this game by the name it has for
// every language. Joining Ben answers false with his game's name.
TEST(OnlineManagerService, AFriendInAnotherGameShowsThatGamesNameInTheConsolesLanguage)
{
    TempFolder folder("online-title-names");
    ASSERT_FALSE(folder.Path().empty());
    ServiceProcess service;
    const std::string database = "sqlite:" + (folder / "service.sqlite");
    ASSERT_TRUE(service.Start("127.0.0.23", database, folder.Path())) << service.Log();
    constexpr u32 kOtherGame = 0x51560002;
    const struct {
        std::string args;
        int status;
    } admin[] = {
        {"admin title-name 0x51560002 any 'Rival Racer'", 0},
        {"admin title-name 0x51560002 FR 'Course rivale \xC3\xA0 deux'", 0},
        {"admin title-name 0x4D530064 any Quintavale", 0},
        // Refused: no title, a language that is no code, a name with a
        // control character, a name longer than the consoles show.
        {"admin title-name 0 any Nothing", 1},
        {"admin title-name 0x51560002 e-n Name", 1},
        {"admin title-name 0x51560002 de 'a\tb'", 1},
        {"admin title-name 0x51560002 de " + std::string(101, 'n'), 1},
    };
    for (const auto& a : admin) {
        int status = -1;
        const std::string said = Admin(database, a.args, &status);
        EXPECT_EQ(status, a.status) << a.args << ": " << said;
    }

    const tcAnnAndBen accounts(folder, service.Url());
    ASSERT_TRUE(accounts.created);
    const u64 ann = accounts.ann;
    const u64 ben = accounts.ben;
    // Both consoles of this process speak French until the test ends.
    struct tcLanguage {
        tcLanguage() { platform::PlatformSettings::Instance().Set("language", "french"); }
        ~tcLanguage() { platform::PlatformSettings::Instance().Set("language", saved); }
        std::string saved = platform::PlatformSettings::Instance().Get("language", "");
    } french;

    tcConsole a(service.Url(), accounts.listA.File(), "127.0.0.2");
    tcConsole b(service.Url(), accounts.listB.File(), "127.0.0.3", kOtherGame);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(a, "Ann", b, "Ben")) << service.Log();
    ASSERT_TRUE(a.manager.RequestFriend(0, &ben));
    FcArray<qsOnlinePlayerInfo> listOfA, listOfB;
    ASSERT_TRUE(FramesUntil(a, b, [&] { return FriendIn(b.manager, listOfB, ann) != nullptr; })) << service.Log();
    ASSERT_TRUE(b.manager.AnswerFriendRequest(0, &ann, true, false));

    // Each sees the other online in another game, named once its name is in.
    FcUnicodeString gameOfBen, gameOfAnn;
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        const qsOnlinePlayerInfo* f = FriendIn(a.manager, listOfA, ben);
        if (f == nullptr || f->port != kOtherGame)
            return false;
        a.manager.GetTitleName(f, &gameOfBen);
        return gameOfBen.GetLength() != 0;
    })) << service.Log();
    EXPECT_EQ(gameOfBen, FcUnicodeString(u"Course rivale \u00E0 deux"));
    EXPECT_EQ(FriendIn(a.manager, listOfA, ben)->flags & 0x3u, 0x1u);
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        const qsOnlinePlayerInfo* f = FriendIn(b.manager, listOfB, ann);
        if (f == nullptr || f->port != 0x4D530064u)
            return false;
        b.manager.GetTitleName(f, &gameOfAnn);
        return gameOfAnn.GetLength() != 0;
    })) << service.Log();
    EXPECT_EQ(gameOfAnn, FcUnicodeString(u"Quintavale"));

    FcUnicodeString joined;
    u64 session = 0;
    EXPECT_FALSE(a.manager.JoinFriendGame(0, &ben, &joined, &session));
    EXPECT_EQ(joined, gameOfBen);
    EXPECT_TRUE(a.manager.HasErrorRemedy());
    EXPECT_EQ(a.manager.last_error, 0);

    EXPECT_TRUE(a.manager.Shutdown());
    EXPECT_TRUE(b.manager.Shutdown());
    EXPECT_EQ(service.Stop(), 0);
}

// Every social call goes out at once and answers true; the service's
// refusal comes with the frames as the player's notice, and stores no error:
// asking oneself or an account that does not exist, answering a request that
// was withdrawn or an invitation that is not there, removing one who already
// left the list, inviting one who is no longer a friend. What the service
// accepted brings no notice.
TEST(OnlineManagerService, RefusalsOfTheServiceArriveAsNotices)
{
    TempFolder folder("online-refusals");
    ASSERT_FALSE(folder.Path().empty());
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.23", "sqlite:" + (folder / "service.sqlite"), folder.Path())) << service.Log();
    const tcAnnAndBen accounts(folder, service.Url());
    ASSERT_TRUE(accounts.created);
    const u64 ann = accounts.ann;
    const u64 ben = accounts.ben;
    tcConsole a(service.Url(), accounts.listA.File(), "127.0.0.2");
    tcConsole b(service.Url(), accounts.listB.File(), "127.0.0.3");
    ASSERT_NO_FATAL_FAILURE(SignInBoth(a, "Ann", b, "Ben")) << service.Log();
    // The console's next refusal, within the frames of both (0: none came).
    const auto refusalOf = [&](tcConsole& console) {
        u32 call = 0;
        FramesUntil(a, b, [&] { return (call = console.manager.TakeRefusedCall(0)) != 0; });
        return call;
    };
    // Frames of one console alone: the other's lists hear nothing meanwhile.
    const auto framesOf = [](tcConsole& console, const auto& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            console.manager.Update(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };

    const u64 nobody = 0x7FFF0000ull;
    EXPECT_TRUE(a.manager.RequestFriend(0, &ann));
    EXPECT_EQ(refusalOf(a), qiClientOnlineManager::kRefusedFriendRequest) << service.Log();
    EXPECT_TRUE(a.manager.RequestFriend(0, &nobody));
    EXPECT_EQ(refusalOf(a), qiClientOnlineManager::kRefusedFriendRequest);

    // Ann asks and withdraws before Ben's list hears of it: his answer finds
    // no request.
    ASSERT_TRUE(a.manager.RequestFriend(0, &ben));
    FcArray<qsOnlinePlayerInfo> listOfA, listOfB;
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        return FriendIn(b.manager, listOfB, ann) != nullptr && FriendIn(a.manager, listOfA, ben) != nullptr;
    })) << service.Log();
    ASSERT_TRUE(a.manager.RemoveFriend(0, &ben));
    ASSERT_TRUE(framesOf(a, [&] { return FriendIn(a.manager, listOfA, ben) == nullptr; })) << service.Log();
    EXPECT_TRUE(b.manager.AnswerFriendRequest(0, &ann, true, false));
    EXPECT_EQ(refusalOf(b), qiClientOnlineManager::kRefusedFriendAnswer);

    // Friends now, once Ben's list has heard of the withdrawal; Ben answers
    // an invitation nobody sent.
    ASSERT_TRUE(FramesUntil(a, b, [&] { return FriendIn(b.manager, listOfB, ann) == nullptr; })) << service.Log();
    ASSERT_TRUE(a.manager.RequestFriend(0, &ben));
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        const qsOnlinePlayerInfo* f = FriendIn(b.manager, listOfB, ann);
        return f != nullptr && (f->flags & 0x80000000u) != 0;
    })) << service.Log();
    ASSERT_TRUE(b.manager.AnswerFriendRequest(0, &ann, true, false));
    ASSERT_TRUE(FramesUntil(a, b, [&] {
        const qsOnlinePlayerInfo* f = FriendIn(a.manager, listOfA, ben);
        const qsOnlinePlayerInfo* g = FriendIn(b.manager, listOfB, ann);
        return f != nullptr && (f->flags & 0x80000000u) == 0 && (f->flags & 0x3u) != 0 && g != nullptr &&
               (g->flags & 0x80000000u) == 0;
    })) << service.Log();
    EXPECT_TRUE(b.manager.AnswerGameInvite(0, &ann, true, false));
    EXPECT_EQ(refusalOf(b), qiClientOnlineManager::kRefusedInviteAnswer);

    // Ben leaves Ann's list; her list has not heard yet: her removal and her
    // invitation are refused, and neither stores an error.
    FcArray<qsOnlinePlayerInfo> invited;
    invited.Add(*FriendIn(a.manager, listOfA, ben));
    ASSERT_TRUE(b.manager.RemoveFriend(0, &ann));
    ASSERT_TRUE(framesOf(b, [&] { return FriendIn(b.manager, listOfB, ann) == nullptr; })) << service.Log();
    a.manager.last_error = 0;
    EXPECT_TRUE(a.manager.RemoveFriend(0, &ben));
    EXPECT_TRUE(a.manager.SendGameInvite(0, invited));
    std::set<u32> refused = {refusalOf(a), refusalOf(a)};
    EXPECT_EQ(refused, (std::set<u32>{qiClientOnlineManager::kRefusedFriendRemove,
                                      qiClientOnlineManager::kRefusedInvite}));
    EXPECT_EQ(a.manager.last_error, 0);
    EXPECT_TRUE(a.manager.GetErrorText().IsEmpty());

    // What the service takes brings no notice. The mute list, read again at
    // once (as the players' lists do), reads what the mute changed.
    EXPECT_TRUE(a.manager.MutePlayer(0, &ben));
    EXPECT_TRUE(a.manager.RefreshMuteList(0));
    EXPECT_TRUE(FramesUntil(a, b, [&] { return a.manager.IsPlayerMuted(0, &ben); })) << service.Log();
    EXPECT_EQ(a.manager.TakeRefusedCall(0), 0u);
    EXPECT_EQ(b.manager.TakeRefusedCall(0), 0u);
    EXPECT_TRUE(a.manager.IsLoggedOn());
    EXPECT_TRUE(b.manager.IsLoggedOn());

    EXPECT_TRUE(a.manager.Shutdown());
    EXPECT_TRUE(b.manager.Shutdown());
    EXPECT_EQ(service.Stop(), 0);
}

// Neither console reads its friend list: the event poll alone brings Ben
// the notice of Ann's request.
TEST(OnlineManagerService, TheEventPollBringsNoticesWithoutFriendUpdates)
{
    TempFolder folder("online-event-notices");
    ASSERT_FALSE(folder.Path().empty());
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.23", "sqlite:" + (folder / "service.sqlite"), folder.Path())) << service.Log();
    const tcAnnAndBen accounts(folder, service.Url());
    ASSERT_TRUE(accounts.created);
    const u64 ben = accounts.ben;
    tcConsole a(service.Url(), accounts.listA.File(), "127.0.0.2");
    tcConsole b(service.Url(), accounts.listB.File(), "127.0.0.3");
    ASSERT_TRUE(a.SignIn("Ann"));
    ASSERT_TRUE(b.SignIn("Ben"));
    ASSERT_TRUE(FramesUntil(a, b, [&] { return a.manager.IsLoggedOn() && b.manager.IsLoggedOn(); }));
    EXPECT_FALSE(b.manager.HasFriendRequestNotice(0));

    ASSERT_TRUE(a.manager.RequestFriend(0, &ben));
    EXPECT_TRUE(FramesUntil(a, b, [&] { return b.manager.HasFriendRequestNotice(0); })) << service.Log();
    EXPECT_FALSE(b.manager.HasGameInviteNotice(0));

    EXPECT_TRUE(a.manager.Shutdown());
    EXPECT_TRUE(b.manager.Shutdown());
    EXPECT_EQ(service.Stop(), 0);
}

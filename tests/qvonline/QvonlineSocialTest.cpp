// The service's social calls and boards over HTTP: friend requests and
// their answers, the friend flags, invitations, mutes, feedback, and the
// statistics with their attachments.
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/qvonline/ServiceProcess.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qvtest;

namespace {

// The rating the game sends with a lap: the largest less the lap in
// hundredths.
long long RatingOf(int hundredths)
{
    return 2147483647LL - hundredths;
}

class QvonlineSocial : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<TempFolder>("qvonline-social");
        s_service = std::make_unique<ServiceProcess>();
        s_started = s_service->Start("127.0.0.26", "sqlite:" + (*s_folder / "service.sqlite"), s_folder->Path(), {});
    }
    static void TearDownTestSuite()
    {
        if (s_service) {
            EXPECT_EQ(s_service->Stop(), 0);
        }
        s_service.reset();
        s_folder.reset();
    }
    void SetUp() override { ASSERT_TRUE(s_started) << s_service->Log(); }

    // An account signed in on port 0 of its own console.
    struct tcConsole {
        TestAccount account;
        std::string token;
    };
    static tcConsole Console(const std::string& name, const std::string& from)
    {
        tcConsole c;
        c.account = CreateAccount(s_service->Url(), name);
        c.token = SignIn(s_service->Url(), c.account, from);
        return c;
    }
    static HttpAnswer Post(const tcConsole& c, const std::string& path, const nlohmann::json& body)
    {
        return Call("POST", s_service->Url() + path, body.dump(), Bearer(c.token));
    }
    static HttpAnswer Get(const tcConsole& c, const std::string& path)
    {
        return Call("GET", s_service->Url() + path, "", Bearer(c.token));
    }
    static nlohmann::json FriendsOf(const tcConsole& c)
    {
        const HttpAnswer answer = Get(c, "/v1/friends?port=0");
        EXPECT_EQ(answer.status, 200) << answer.text;
        return answer.body.value("friends", nlohmann::json::array());
    }

    static std::unique_ptr<TempFolder> s_folder;
    static std::unique_ptr<ServiceProcess> s_service;
    static bool s_started;
};

std::unique_ptr<TempFolder> QvonlineSocial::s_folder;
std::unique_ptr<ServiceProcess> QvonlineSocial::s_service;
bool QvonlineSocial::s_started = false;

} // namespace

TEST_F(QvonlineSocial, RequestsAnswersPresenceAndInvitationsShowInTheFriendFlags)
{
    const tcConsole ann = Console("FriendAnn", "127.0.0.2");
    const tcConsole ben = Console("FriendBen", "127.0.0.3");
    const tcConsole cat = Console("FriendCat", "127.0.0.4");
    ASSERT_FALSE(ann.token.empty());
    ASSERT_FALSE(ben.token.empty());
    ASSERT_FALSE(cat.token.empty());

    EXPECT_EQ(Post(ann, "/v1/friends/request", {{"port", 0}, {"user_id", ben.account.userId}}).status, 204);
    ASSERT_EQ(FriendsOf(ann).size(), 1u);
    EXPECT_EQ(FriendsOf(ann)[0]["flags"], 0x40000000);
    ASSERT_EQ(FriendsOf(ben).size(), 1u);
    EXPECT_EQ(FriendsOf(ben)[0]["flags"], 0x80000000LL);
    // Ben hears of it through his events.
    const HttpAnswer events = Get(ben, "/v1/events?after=0");
    ASSERT_EQ(events.status, 200);
    EXPECT_EQ(events.body["ports"][0]["events"].back()["kind"], "friends");

    EXPECT_EQ(Post(ben, "/v1/friends/answer", {{"port", 0}, {"user_id", ann.account.userId}, {"answer", 1}}).status,
              204);
    // Presence: online, voice and a joinable session reach the friend.
    const HttpAnswer presence = Call("PUT", s_service->Url() + "/v1/presence",
                                     nlohmann::json{{"port", 0}, {"flags", 0x1 | 0x8 | 0x12},
                                                    {"session_id", "c000000000000042"}}
                                         .dump(),
                                     Bearer(ann.token));
    EXPECT_EQ(presence.status, 204) << presence.text;
    nlohmann::json list = FriendsOf(ben);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"], "FriendAnn");
    EXPECT_EQ(list[0]["flags"], 0x1 | 0x2 | 0x8 | 0x10);
    EXPECT_EQ(list[0]["session_id"], "c000000000000042");

    // An invitation to a friend and to a stranger: only the friend's is sent.
    const HttpAnswer invite = Post(ann, "/v1/invites",
                                   {{"port", 0},
                                    {"session_id", "c000000000000042"},
                                    {"ids", {ben.account.userId, cat.account.userId}}});
    ASSERT_EQ(invite.status, 200) << invite.text;
    EXPECT_EQ(invite.body["sent"], 1);
    EXPECT_EQ(FriendsOf(ben)[0]["flags"].get<std::int64_t>() & 0x08000000, 0x08000000);
    EXPECT_EQ(FriendsOf(ann)[0]["flags"].get<std::int64_t>() & 0x04000000, 0x04000000);
    EXPECT_EQ(Post(ben, "/v1/invites/answer", {{"port", 0}, {"user_id", ann.account.userId}, {"answer", 0}}).status,
              204);
    EXPECT_EQ(FriendsOf(ann)[0]["flags"].get<std::int64_t>() & 0x3C000000, 0x20000000);
    EXPECT_EQ(Post(ben, "/v1/invites/answer", {{"port", 0}, {"user_id", ann.account.userId}, {"answer", 1}}).status,
              404);  // answered already

    // Cat blocks a request: Ann's list never learns of it.
    EXPECT_EQ(Post(ann, "/v1/friends/request", {{"port", 0}, {"user_id", cat.account.userId}}).status, 204);
    EXPECT_EQ(Post(cat, "/v1/friends/answer", {{"port", 0}, {"user_id", ann.account.userId}, {"answer", 2}}).status,
              204);
    EXPECT_EQ(FriendsOf(ann).size(), 1u);
    EXPECT_EQ(FriendsOf(cat).size(), 0u);
    EXPECT_EQ(Post(ann, "/v1/friends/request", {{"port", 0}, {"user_id", cat.account.userId}}).status, 204);
    EXPECT_EQ(FriendsOf(cat).size(), 0u);
    // The administrator sees each side's rows: Cat's block, and no request
    // left on Ann's side; a name is a value, never part of the query.
    const std::string database = "sqlite:" + (*s_folder / "service.sqlite");
    const std::string ids[] = {std::to_string(ann.account.userId), std::to_string(ben.account.userId)};
    EXPECT_EQ(Admin(database, "admin friends FriendAnn"), "FriendBen " + ids[1] + " friend\n");
    EXPECT_EQ(Admin(database, "admin friends FriendCat"), "FriendAnn " + ids[0] + " blocked\n");
    int status = -1;
    EXPECT_EQ(Admin(database, "admin friends \"FriendAnn' OR '1'='1\"", &status),
              "qvonline admin: no user FriendAnn' OR '1'='1\n");
    EXPECT_EQ(status, 1);

    // Removing ends it both ways.
    EXPECT_EQ(Call("DELETE", s_service->Url() + "/v1/friends/" + std::to_string(ben.account.userId) + "?port=0", "",
                   Bearer(ann.token))
                  .status,
              204);
    EXPECT_EQ(FriendsOf(ben).size(), 0u);

    // Bad input names its field.
    const struct {
        const char* path;
        nlohmann::json body;
        const char* field;
    } bad[] = {
        {"/v1/friends/request", {{"port", 4}, {"user_id", 1}}, "port"},
        {"/v1/friends/request", {{"port", 0}, {"user_id", 0}}, "user_id"},
        {"/v1/friends/answer", {{"port", 0}, {"user_id", 5}, {"answer", 3}}, "answer"},
        {"/v1/invites", {{"port", 0}, {"session_id", "zz"}, {"ids", {1}}}, "session_id"},
        {"/v1/invites", {{"port", 0}, {"session_id", "c000000000000042"}, {"ids", nlohmann::json::array()}}, "ids"},
        {"/v1/feedback", {{"port", 0}, {"user_id", 5}, {"code", 7}}, "code"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.path);
        const HttpAnswer answer = Post(ann, b.path, b.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body.value("field", ""), b.field);
    }
    EXPECT_EQ(Get(ann, "/v1/friends?port=9").status, 400);
    EXPECT_EQ(Get(ann, "/v1/friends?port=1").status, 404);  // nobody there
    EXPECT_EQ(Call("GET", s_service->Url() + "/v1/friends?port=0").status, 401);
}

TEST_F(QvonlineSocial, MutesAndFeedback)
{
    const tcConsole dan = Console("MuteDan", "127.0.0.5");
    ASSERT_FALSE(dan.token.empty());
    const std::uint64_t eve = CreateAccount(s_service->Url(), "MutedEve").userId;
    const std::uint64_t fay = CreateAccount(s_service->Url(), "MutedFay").userId;
    ASSERT_NE(eve, 0u);
    ASSERT_NE(fay, 0u);
    const std::string base = s_service->Url() + "/v1/mutes/";
    for (std::uint64_t id : {eve, fay, eve}) {
        EXPECT_EQ(Call("PUT", base + std::to_string(id) + "?port=0", "", Bearer(dan.token)).status, 204);
    }
    HttpAnswer list = Get(dan, "/v1/mutes?port=0");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.body["mutes"].size(), 2u);
    EXPECT_EQ(Call("DELETE", base + std::to_string(eve) + "?port=0", "", Bearer(dan.token)).status, 204);
    list = Get(dan, "/v1/mutes?port=0");
    ASSERT_EQ(list.body["mutes"].size(), 1u);
    EXPECT_EQ(list.body["mutes"][0]["user_id"], fay);
    EXPECT_EQ(Call("PUT", base + "0?port=0", "", Bearer(dan.token)).status, 400);
    EXPECT_EQ(Call("PUT", base + "12ab?port=0", "", Bearer(dan.token)).status, 400);
    EXPECT_EQ(Post(dan, "/v1/feedback", {{"port", 0}, {"user_id", fay}, {"code", 3}}).status, 204);
    EXPECT_EQ(Post(dan, "/v1/feedback", {{"port", 0}, {"user_id", fay}, {"code", 3}}).status, 204);
}

// Rows about nobody are refused, naming the field: a block, a mute or
// feedback about an account that does not exist, a mute or feedback about
// oneself, a statistics row on a board no track has, session names that
// would turn or hide what others are shown. Nothing is stored.
TEST_F(QvonlineSocial, RowsAboutNobodyAreRefused)
{
    const tcConsole gus = Console("NobodyGus", "127.0.0.12");
    ASSERT_FALSE(gus.token.empty());
    const std::uint64_t me = gus.account.userId;
    const std::uint64_t nobody = me == 4242424242ULL ? 4242424243ULL : 4242424242ULL;
    const std::string url = s_service->Url();
    auto session = [](const std::string& name) {
        nlohmann::json body = nlohmann::json::parse(SessionBody(8, 0, "x"));
        body["attributes"]["name"] = name;
        return body;
    };
    const double lap = 61.5;
    const struct {
        const char* what;
        const char* method;
        std::string path;
        nlohmann::json body;
        long status;
        const char* field;
    } cases[] = {
        {"a block of nobody", "POST", "/v1/friends/answer", {{"port", 0}, {"user_id", nobody}, {"answer", 2}}, 404,
         "user_id"},
        {"a block of oneself", "POST", "/v1/friends/answer", {{"port", 0}, {"user_id", me}, {"answer", 2}}, 400,
         "user_id"},
        {"a mute of nobody", "PUT", "/v1/mutes/" + std::to_string(nobody) + "?port=0", nullptr, 404, "user_id"},
        {"a mute of oneself", "PUT", "/v1/mutes/" + std::to_string(me) + "?port=0", nullptr, 400, "user_id"},
        {"feedback about nobody", "POST", "/v1/feedback", {{"port", 0}, {"user_id", nobody}, {"code", 3}}, 404,
         "user_id"},
        {"feedback about oneself", "POST", "/v1/feedback", {{"port", 0}, {"user_id", me}, {"code", 3}}, 400,
         "user_id"},
        {"a row on board 4294967295", "POST", "/v1/stats/write",
         {{"rows", {{{"port", 0}, {"leaderboard", 4294967295ULL}, {"lap_time", lap}, {"top_speed", 1.0},
                     {"rating", RatingOf(6150)}}}}},
         400, "rows[0].leaderboard"},
        {"a row on board 28", "POST", "/v1/stats/write",
         {{"rows", {{{"port", 0}, {"leaderboard", 28}, {"lap_time", lap}, {"top_speed", 1.0},
                     {"rating", RatingOf(6150)}}}}},
         400, "rows[0].leaderboard"},
        {"a session name with a direction override", "POST", "/v1/sessions", session("ab\u202Ecd"), 400,
         "attributes.name"},
        {"a session name with a direction isolate", "POST", "/v1/sessions", session("ab\u2067cd"), 400,
         "attributes.name"},
        {"a session name with a C1 control", "POST", "/v1/sessions", session("ab\u009Bcd"), 400, "attributes.name"},
    };
    for (const auto& c : cases) {
        const HttpAnswer answer = Call(c.method, url + c.path, c.body.is_null() ? "" : c.body.dump(), Bearer(gus.token));
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
        EXPECT_EQ(answer.body.value("field", ""), c.field) << c.what << ": " << answer.text;
    }
    EXPECT_EQ(Get(gus, "/v1/mutes?port=0").body["mutes"].size(), 0u);
    EXPECT_EQ(Admin("sqlite:" + (*s_folder / "service.sqlite"), "admin board 4294967295"), "");
    // A name in another script, without controls, is taken.
    EXPECT_EQ(Post(gus, "/v1/sessions", session("Gus \u00e9t\u00e9")).status, 201);
}

TEST_F(QvonlineSocial, BoardsKeepTheBestRankAroundAPivotAndCarryAttachments)
{
    std::vector<tcConsole> racers;
    for (int i = 0; i < 5; ++i) {
        racers.push_back(Console("Racer" + std::to_string(i), "127.0.0." + std::to_string(10 + i)));
        ASSERT_FALSE(racers.back().token.empty());
    }
    const int board = 7;
    for (int i = 0; i < 5; ++i) {
        const HttpAnswer write = Post(racers[static_cast<std::size_t>(i)], "/v1/stats/write",
                                      {{"rows", {{{"port", 0},
                                                  {"leaderboard", board},
                                                  {"lap_time", 60.0 + i},
                                                  {"top_speed", 200.5 - i},
                                                  {"rating", RatingOf(6000 + 100 * i)}}}}});
        ASSERT_EQ(write.status, 200) << write.text;
        EXPECT_EQ(write.body["rows"][0]["attachment_wanted"], true);
    }
    // A worse write keeps the best and asks for nothing.
    const HttpAnswer worse = Post(racers[0], "/v1/stats/write",
                                  {{"rows", {{{"port", 0}, {"leaderboard", board}, {"lap_time", 90.0},
                                              {"top_speed", 100.0}, {"rating", RatingOf(9000)}}}}});
    ASSERT_EQ(worse.status, 200);
    EXPECT_EQ(worse.body["rows"][0]["attachment_wanted"], false);

    // Around the pivot (rank 4 of 5), a page of 2: ranks 3 and 4.
    const HttpAnswer page = Post(racers[0], "/v1/stats/enumerate",
                                 {{"leaderboard", board}, {"pivot", racers[3].account.userId}, {"count", 2}});
    ASSERT_EQ(page.status, 200) << page.text;
    EXPECT_EQ(page.body["total"], 5);
    ASSERT_EQ(page.body["rows"].size(), 2u);
    EXPECT_EQ(page.body["rows"][0]["rank"], 3);
    EXPECT_EQ(page.body["rows"][1]["user_id"], racers[3].account.userId);
    // From the top.
    const HttpAnswer top = Post(racers[4], "/v1/stats/enumerate", {{"leaderboard", board}, {"first_rank", 1},
                                                                   {"count", 100}});
    ASSERT_EQ(top.body["rows"].size(), 5u);
    EXPECT_EQ(top.body["rows"][0]["name"], "Racer0");
    EXPECT_DOUBLE_EQ(top.body["rows"][0]["lap_time"].get<double>(), 60.0);
    EXPECT_DOUBLE_EQ(top.body["rows"][0]["top_speed"].get<double>(), 200.5);
    // The administrator lists the board in the consoles' order, as many
    // rows as asked for; a board or count out of range is refused.
    const std::string database = "sqlite:" + (*s_folder / "service.sqlite");
    std::string expected;
    for (int i = 0; i < 5; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "rank %d user Racer%d %llu lap %d.000 speed %d.500 rating %lld\n", i + 1, i,
                      static_cast<unsigned long long>(racers[static_cast<std::size_t>(i)].account.userId), 60 + i,
                      200 - i, RatingOf(6000 + 100 * i));
        expected += line;
    }
    EXPECT_EQ(Admin(database, "admin board 7"), expected);
    EXPECT_EQ(Admin(database, "admin board 7 2"), expected.substr(0, expected.find("rank 3")));
    EXPECT_EQ(Admin(database, "admin board 6"), "");
    for (const char* args : {"admin board 0", "admin board x", "admin board 7 0", "admin board 7 1001",
                             "admin board 4294967296", "admin board '7 OR 1=1'", "admin board 7 2x"}) {
        int status = -1;
        const std::string said = Admin(database, args, &status);
        EXPECT_EQ(status, 1) << args << ": " << said;
        EXPECT_EQ(said.find("rank"), std::string::npos) << args;
    }

    // An attachment goes up under the service's name and comes down to another console.
    const HttpAnswer write = Post(racers[1], "/v1/stats/write",
                                  {{"rows", {{{"port", 0}, {"leaderboard", 8}, {"lap_time", 61.0},
                                              {"top_speed", 150.0}, {"rating", RatingOf(6100)}}}}});
    const std::string upload = write.body["rows"][0].value("upload_id", "");
    ASSERT_FALSE(upload.empty());
    const std::string url = s_service->Url() + "/v1/attachments/";
    EXPECT_EQ(Call("PUT", url + upload, "QVAT-data", Bearer(racers[2].token)).status, 404);  // not theirs
    EXPECT_EQ(Call("PUT", url + upload, "QVAT-data", Bearer(racers[1].token)).status, 204);
    EXPECT_EQ(Call("PUT", url + upload, "again", Bearer(racers[1].token)).status, 404);  // once
    EXPECT_EQ(Call("PUT", url + "..%2Fx", "x", Bearer(racers[1].token)).status, 400);
    const HttpAnswer read = Post(racers[2], "/v1/stats/read",
                                 {{"rows", {{{"user_id", racers[1].account.userId}, {"leaderboard", 8}},
                                            {{"user_id", racers[2].account.userId}, {"leaderboard", 8}}}}});
    ASSERT_EQ(read.status, 200) << read.text;
    EXPECT_EQ(read.body["rows"][0]["rank"], 1);
    EXPECT_EQ(read.body["rows"][0]["attachment"], upload);
    EXPECT_EQ(read.body["rows"][0]["attachment_size"], 9);
    EXPECT_EQ(read.body["rows"][1]["found"], false);
    const HttpAnswer data = Call("GET", url + upload, "", Bearer(racers[2].token));
    EXPECT_EQ(data.status, 200);
    EXPECT_EQ(data.text, "QVAT-data");

    // Rows out of range are refused, naming the field.
    const struct {
        nlohmann::json row;
        const char* field;
    } bad[] = {
        {{{"port", 0}, {"leaderboard", 8}, {"lap_time", 0.0}, {"top_speed", 1.0}, {"rating", 1}}, "rows[0].lap_time"},
        {{{"port", 0}, {"leaderboard", 8}, {"lap_time", 12000.0}, {"top_speed", 1.0}, {"rating", 1}},
         "rows[0].lap_time"},
        {{{"port", 0}, {"leaderboard", 8}, {"lap_time", 1.0}, {"top_speed", -1.0}, {"rating", 1}},
         "rows[0].top_speed"},
    };
    for (const auto& b : bad) {
        const HttpAnswer answer = Post(racers[0], "/v1/stats/write", {{"rows", {b.row}}});
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body.value("field", ""), b.field);
    }
    nlohmann::json five = nlohmann::json::array();
    for (int i = 0; i < 5; ++i) {
        five.push_back({{"port", 0}, {"leaderboard", 8}, {"lap_time", 1.0}, {"top_speed", 1.0}, {"rating", 1}});
    }
    EXPECT_EQ(Post(racers[0], "/v1/stats/write", {{"rows", five}}).status, 400);
    EXPECT_EQ(Post(racers[0], "/v1/stats/enumerate", {{"leaderboard", 8}, {"count", 0}}).status, 400);
}

// The rating must be the one the lap gives: the game works it out in
// single precision, and sends its float lap, which a double holds exactly.
TEST_F(QvonlineSocial, AWrittenRatingMustBeTheOneItsLapGives)
{
    const tcConsole racer = Console("Rater", "127.0.0.17");
    ASSERT_FALSE(racer.token.empty());
    const struct {
        const char* what;
        double lap;
        long long rating;
        bool accepted;
    } cases[] = {
        // A lap of 10.2 s as the game holds it, in a float: 1020
        // hundredths in float, 1019 in double.
        {"the game's float rating", 10.2f, RatingOf(1020), true},
        {"the same lap worked out in double", 10.2f, RatingOf(1019), true},
        {"a hundredth better than either", 10.2f, RatingOf(1018), false},
        {"a hundredth worse than either", 10.2f, RatingOf(1021), false},
        // A best lap the service sent back in thousandths, which the game
        // reads into a float and writes again with the next race's row.
        {"a best lap read back", 47.267f, RatingOf(4726), true},
        {"the same lap claiming the top", 47.267f, 2147483647LL, false},
        {"a whole-second lap", 61.5f, RatingOf(6150), true},
        {"a small rating for it", 61.5f, 900, false},
        {"the fastest lap taken", 0.001, 2147483647LL, true},
        {"the slowest lap taken", 11999.999f, RatingOf(1199999), true},
        {"the slowest lap with a rating past it", 11999.999f, RatingOf(1200000), false},
    };
    int board = 10;
    for (const auto& c : cases) {
        // A board of its own each: the best kept from one row never hides
        // the next.
        ++board;
        const HttpAnswer answer =
            Post(racer, "/v1/stats/write",
                 {{"rows", {{{"port", 0}, {"leaderboard", board}, {"lap_time", c.lap}, {"top_speed", 10.0},
                             {"rating", c.rating}}}}});
        if (c.accepted) {
            EXPECT_EQ(answer.status, 200) << c.what << ": " << answer.text;
        } else {
            EXPECT_EQ(answer.status, 400) << c.what << ": " << answer.text;
            EXPECT_EQ(answer.body.value("field", ""), "rows[0].rating") << c.what;
            // Nothing of the refused row was kept.
            const HttpAnswer read = Post(racer, "/v1/stats/read",
                                         {{"rows", {{{"user_id", racer.account.userId}, {"leaderboard", board}}}}});
            ASSERT_EQ(read.status, 200) << read.text;
            EXPECT_EQ(read.body["rows"][0]["found"], false) << c.what;
        }
    }
    // One bad row refuses the whole write.
    const HttpAnswer mixed =
        Post(racer, "/v1/stats/write",
             {{"rows", {{{"port", 0}, {"leaderboard", 22}, {"lap_time", 61.5}, {"top_speed", 1.0},
                         {"rating", RatingOf(6150)}},
                        {{"port", 0}, {"leaderboard", 23}, {"lap_time", 61.5}, {"top_speed", 1.0}, {"rating", 1}}}}});
    EXPECT_EQ(mixed.status, 400);
    EXPECT_EQ(mixed.body.value("field", ""), "rows[1].rating");
    const HttpAnswer read = Post(racer, "/v1/stats/read",
                                 {{"rows", {{{"user_id", racer.account.userId}, {"leaderboard", 22}}}}});
    ASSERT_EQ(read.status, 200) << read.text;
    EXPECT_EQ(read.body["rows"][0]["found"], false);
}

TEST_F(QvonlineSocial, SessionKeysGoOnlyToConsolesWithASignedInPlayer)
{
    const tcConsole host = Console("KeyHost", "127.0.0.15");
    const tcConsole seeker = Console("KeySeeker", "127.0.0.16");
    ASSERT_EQ(Post(host, "/v1/sessions", nlohmann::json::parse(SessionBody(8, 0, "Keyed"))).status, 201);
    const nlohmann::json any = {{"procedure", 3}, {"skill", nullptr}, {"track", nullptr}, {"min_players", nullptr}};
    HttpAnswer found = Post(seeker, "/v1/sessions/search", any);
    ASSERT_EQ(found.status, 200) << found.text;
    ASSERT_FALSE(found.body["sessions"].empty());
    EXPECT_EQ(found.body["sessions"][0]["session_key"].get<std::string>().size(), 32u);
    // Everyone signed out, the token kept: no search, no key.
    ASSERT_EQ(Post(seeker, "/v1/signin/change", {{"ports", nlohmann::json::array()}}).status, 200);
    found = Post(seeker, "/v1/sessions/search", any);
    EXPECT_EQ(found.status, 403);
    EXPECT_EQ(found.text.find("session_key"), std::string::npos);
}

// A host's block hides its session from the blocked player's searches, the
// list and the look-up by id alike, not from another's; an account's friend requests (10 a minute) and feedback
// reports (10 an hour) beyond the limit are answered 429 with the wait.
TEST_F(QvonlineSocial, ABlockHidesTheHostsSessionAndPerAccountLimitsAnswer429)
{
    const tcConsole host = Console("BlockHost", "127.0.0.17");
    const tcConsole blocked = Console("Blocked", "127.0.0.18");
    const tcConsole other = Console("Unblocked", "127.0.0.19");
    ASSERT_EQ(Post(host, "/v1/friends/answer", {{"port", 0}, {"user_id", blocked.account.userId}, {"answer", 2}}).status,
              204);
    const HttpAnswer created = Post(host, "/v1/sessions", nlohmann::json::parse(SessionBody(8, 0, "Blocking")));
    ASSERT_EQ(created.status, 201) << created.text;
    const nlohmann::json any = {{"procedure", 3}, {"skill", nullptr}, {"track", nullptr}, {"min_players", nullptr}};
    const auto lists = [&](const tcConsole& seeker) {
        const HttpAnswer found = Post(seeker, "/v1/sessions/search", any);
        EXPECT_EQ(found.status, 200) << found.text;
        for (const auto& session : found.body.value("sessions", nlohmann::json::array())) {
            if (session.value("attributes", nlohmann::json::object()).value("name", "") == "Blocking")
                return true;
        }
        return false;
    };
    EXPECT_FALSE(lists(blocked));
    EXPECT_TRUE(lists(other));
    // The id reaches the blocked player anyway (a friend's presence, an
    // invitation, a list read before the block): its look-up answers as for
    // a session that does not exist, and gives no key.
    const auto lookUp = [&](const tcConsole& seeker, const std::string& id) {
        return Post(seeker, "/v1/sessions/search", {{"procedure", 4}, {"session_id", id}});
    };
    const std::string id = created.body.value("session_id", "");
    const HttpAnswer hidden = lookUp(blocked, id);
    const HttpAnswer nowhere = lookUp(blocked, "c0ffee0000000001");
    EXPECT_EQ(hidden.status, nowhere.status);
    EXPECT_EQ(hidden.text, nowhere.text);
    EXPECT_EQ(hidden.text.find(created.body.value("session_key", "?")), std::string::npos);
    const HttpAnswer seen = lookUp(other, id);
    ASSERT_EQ(seen.status, 200) << seen.text;
    ASSERT_EQ(seen.body["sessions"].size(), 1u) << seen.text;
    EXPECT_EQ(seen.body["sessions"][0]["session_key"], created.body["session_key"]);

    // Each request counts, whatever the service then answers.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Post(other, "/v1/friends/request", {{"port", 0}, {"user_id", 0x7FFF0000 + i}}).status, 404) << i;
    }
    HttpAnswer limited = Post(other, "/v1/friends/request", {{"port", 0}, {"user_id", host.account.userId}});
    EXPECT_EQ(limited.status, 429) << limited.text;
    EXPECT_GT(limited.body.value("retry_after_ms", 0), 0) << limited.text;
    // Another account is not held back.
    EXPECT_EQ(Post(blocked, "/v1/friends/request", {{"port", 0}, {"user_id", other.account.userId}}).status, 204);

    // Feedback about nobody is refused, and counts all the same.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Post(other, "/v1/feedback", {{"port", 0}, {"user_id", 90 + i}, {"code", 1}}).status, 404) << i;
    }
    limited = Post(other, "/v1/feedback", {{"port", 0}, {"user_id", 99}, {"code", 2}});
    EXPECT_EQ(limited.status, 429) << limited.text;
    EXPECT_GT(limited.body.value("retry_after_ms", 0), 60000) << limited.text;
}

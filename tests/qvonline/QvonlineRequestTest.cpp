// The service's answers to single requests: bad input refused naming its
// field with nothing changed, sign-in, pass codes and their lock, tickets,
// guests, a second console taking an account over.
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/qvonline/ServiceProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

using namespace qvtest;

namespace {

// Per-account result codes compared with users[n].result in a sign-in answer. They are independent
// of the HTTP status: kNeedsManagement and kMessageWaiting arrive with 200, kInvalidUser with 401.
// The first two have the top bit set, as failing HRESULTs do; kMessageWaiting has it clear and
// comes with a usable token.
constexpr std::uint32_t kInvalidUser = 0x80151006;
constexpr std::uint32_t kNeedsManagement = 0x80151200;
constexpr std::uint32_t kMessageWaiting = 0x001512F0;

// One service process and one database serve the whole suite, so accounts, locks and sessions left
// by one test are still there in the next. Each test therefore creates accounts under names of its
// own, and compares only states it captured itself.
class QvonlineRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder comes first because the database path is built from it and the service is
        // started on it.
        s_folder = std::make_unique<TempFolder>("qvonline-requests");
        // The same string goes to the service and to the Admin calls, so both work on one database
        // while the service runs.
        s_database = "sqlite:" + (*s_folder / "service.sqlite");
        s_service = std::make_unique<ServiceProcess>();
        // With a minimum title version of 2, the sign-ins sent as version 3 pass and the one sent
        // as version 1 is answered 426. The result is only stored here; SetUp turns a failed start
        // into a test failure.
        s_started = s_service->Start("127.0.0.20", s_database, s_folder->Path(), {"--min-title-version", "2"});
    }
    static void TearDownTestSuite()
    {
        // The pointer is null if setup ended before the process object was made.
        if (s_service) {
            EXPECT_EQ(s_service->Stop(), 0) << "SIGTERM must end the service with status 0";
        }
        // The process goes before the folder, since its database file lies in that folder.
        s_service.reset();
        s_folder.reset();
    }
    // A fatal failure in SetUp keeps the test body from running, so after a failed start each test
    // reports the service's log instead of a series of failed calls.
    void SetUp() override { ASSERT_TRUE(s_started) << s_service->Log(); }

    static std::string Url(const std::string& path) { return s_service->Url() + path; }
    // What the service holds, as the administrator sees it (times left out).
    static std::string Snapshot()
    {
        // A lock stays seen; only its seconds left are dropped.
        const std::string held = std::regex_replace(Admin(s_database, "admin user list"),
                                                    std::regex("locked-for [0-9]+s"), "locked");
        // Ages such as "refreshed 3s ago" grow between two calls though nothing was changed, and
        // would make equal states compare unequal.
        return std::regex_replace(held + Admin(s_database, "admin sessions"), std::regex("refreshed [0-9]+s ago"), "");
    }

    static std::unique_ptr<TempFolder> s_folder;
    static std::unique_ptr<ServiceProcess> s_service;
    static std::string s_database;
    // Stays false unless Start reports success, so SetUp also fails when the start was never
    // reached.
    static bool s_started;
};

std::unique_ptr<TempFolder> QvonlineRequests::s_folder;
std::unique_ptr<ServiceProcess> QvonlineRequests::s_service;
std::string QvonlineRequests::s_database;
bool QvonlineRequests::s_started = false;

// Signs the account in on port 0 as the holder, not a guest, and returns its token. Any status but
// 200 gives an empty string, as does a 200 without a token, so callers only test for empty. The
// ticket is needed only for an account with a pass code.
std::string SignInVersion3(const std::string& url, const TestAccount& account, const std::string& from,
                           const std::string& ticket = "")
{
    const HttpAnswer answer =
        Call("POST", url + "/v1/signin", SignInBody({PortEntry(0, account, 0, ticket)}, 3).dump(), "", from);
    return answer.status == 200 ? answer.body.value("token", "") : "";
}

} // namespace

TEST_F(QvonlineRequests, BadInputIsRefusedNamingItsFieldAndChangesNothing)
{
    // Two accounts on two consoles are needed: Bob's valid token and credential serve the cases
    // where something real is used on what belongs to Alice.
    const TestAccount alice = CreateAccount(s_service->Url(), "BadInputAlice");
    const TestAccount bob = CreateAccount(s_service->Url(), "BadInputBob");
    ASSERT_NE(alice.userId, 0u);
    ASSERT_NE(bob.userId, 0u);
    const std::string a = SignInVersion3(s_service->Url(), alice, "127.0.0.2");
    const std::string b = SignInVersion3(s_service->Url(), bob, "127.0.0.3");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const HttpAnswer created = Call("POST", Url("/v1/sessions"), SessionBody(7, 1, "Alice's race"), Bearer(a));
    ASSERT_EQ(created.status, 201) << created.text;
    const std::string session = created.body["session_id"];

    // Wraps one port entry in an otherwise valid sign-in, so a refusal must name something under
    // ports[0].
    auto signIn = [](nlohmann::json port) { return SignInBody({port}, 3).dump(); };
    nlohmann::json textId = PortEntry(0, alice);
    // The right id, but as a JSON string: only its type can be the reason for the refusal.
    textId["user_id"] = std::to_string(alice.userId);
    // Two different accounts on port 1. The second entry is the one to be named, hence
    // ports[1].port.
    nlohmann::json twice = SignInBody({PortEntry(1, alice), PortEntry(1, bob)}, 3);
    // Four entries fill ports 0 to 3 and the fifth repeats port 0. The expected field is "ports",
    // not "ports[4].port", so the number of entries must be judged before the duplicate.
    nlohmann::json five = SignInBody({PortEntry(0, alice), PortEntry(1, alice, 1), PortEntry(2, alice, 2),
                                      PortEntry(3, alice, 3), PortEntry(0, bob)}, 3);
    // SessionBody gives text, so it is parsed to alter a single attribute of a valid body.
    nlohmann::json longName = nlohmann::json::parse(SessionBody(7, 1, "x"));
    longName["attributes"]["name"] = "Sixteen_letters_";
    nlohmann::json negative = nlohmann::json::parse(SessionBody(7, 1, "x"));
    negative["public_open"] = -1;
    const std::string wrongToken = Bearer(std::string(64, 'a'));
    // Valid JSON of 70011 bytes, above the 65536 allowed. The name is too long as well, but the
    // answer must be 413 on "body", so the size has to be checked before the content.
    const std::string big = "{\"name\":\"" + std::string(70000, 'x') + "\"}";

    // One request and its expected refusal. An empty authorization stands for a call made without
    // a token, and field is the exact text expected in the answer's "field".
    struct Case {
        const char* what;
        const char* method;
        std::string path;
        std::string body;
        std::string authorization;
        long status;
        const char* field;
    };
    // The cases run in order against the same accounts and session, and a single comparison after
    // the loop covers them all. A new case must therefore be one the service refuses; a request
    // that succeeds would alter the snapshot and fail the test at the end.
    const Case cases[] = {
        {"a body over 64 KiB", "POST", "/v1/accounts", big, "", 413, "body"},
        {"malformed JSON", "POST", "/v1/signin", "{\"title_id\":", "", 400, "body"},
        {"JSON that is not an object", "POST", "/v1/accounts", "[1]", "", 400, "body"},
        {"port 4", "POST", "/v1/signin", signIn(PortEntry(4, alice)), "", 400, "ports[0].port"},
        {"guest 4", "POST", "/v1/signin", signIn(PortEntry(0, alice, 4)), "", 400, "ports[0].guest"},
        {"a user id as text", "POST", "/v1/signin", signIn(textId), "", 400, "ports[0].user_id"},
        {"a port listed twice", "POST", "/v1/signin", twice.dump(), "", 400, "ports[1].port"},
        {"five ports", "POST", "/v1/signin", five.dump(), "", 400, "ports"},
        {"an old game", "POST", "/v1/signin", SignInBody({PortEntry(0, alice)}, 1).dump(), "", 426, "title_version"},
        {"a 16-character name", "POST", "/v1/accounts", R"({"name":"Sixteen_letters_"})", "", 400, "name"},
        {"a 16-character session name", "POST", "/v1/sessions", longName.dump(), Bearer(a), 400, "attributes.name"},
        {"a negative slot count", "POST", "/v1/sessions", negative.dump(), Bearer(a), 400, "public_open"},
        {"presence on port 4", "PUT", "/v1/presence", R"({"port":4,"flags":1})", Bearer(a), 400, "port"},
        {"a pass-code press 0", "POST", "/v1/passcode/check",
         nlohmann::json({{"user_id", alice.userId}, {"credential", alice.credential}, {"presses", {0, 1, 2, 3}}}).dump(),
         "", 400, "presses[0]"},
        {"an event cursor that is no number", "GET", "/v1/events?after=1,x", "", Bearer(a), 400, "after"},
        {"an unknown token", "GET", "/v1/events?after=0", "", wrongToken, 401, "authorization"},
        {"another console's session changed", "PATCH", "/v1/sessions/" + session, R"({"public_filled":2})", Bearer(b),
         403, "session_id"},
        {"another console's session deleted", "DELETE", "/v1/sessions/" + session, "", Bearer(b), 403, "session_id"},
        {"a session id that is no id", "PATCH", "/v1/sessions/zz", "{}", Bearer(a), 400, "session_id"},
        {"a wrong device credential", "POST", "/v1/accounts/passcode",
         nlohmann::json({{"user_id", alice.userId}, {"credential", bob.credential}, {"presses", {1, 2, 3, 4}}}).dump(),
         "", 401, "credential"},
    };
    // Taken after the accounts, sign-ins and session exist, so any later difference comes from the
    // cases.
    const std::string before = Snapshot();
    // These two checks keep the comparison meaningful: if the administrator's commands returned
    // nothing, two empty snapshots would be equal.
    ASSERT_NE(before.find("BadInputAlice"), std::string::npos) << before;
    ASSERT_NE(before.find("public 1/8"), std::string::npos) << before;
    for (const Case& c : cases) {
        const HttpAnswer answer = Call(c.method, Url(c.path), c.body, c.authorization);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
        // Fatal, because value() throws on JSON that is not an object.
        ASSERT_TRUE(answer.body.is_object()) << c.what << ": " << answer.text;
        // The default "?" matches no expected field, so an answer that names none fails here.
        EXPECT_EQ(answer.body.value("field", "?"), c.field) << c.what << ": " << answer.text;
        EXPECT_FALSE(answer.body.value("message", "").empty()) << c.what;
    }
    EXPECT_EQ(Snapshot(), before);
    // The session still answers its own console.
    EXPECT_EQ(Call("PATCH", Url("/v1/sessions/" + session), "{}", Bearer(a)).status, 200);
}

TEST_F(QvonlineRequests, PassCodeLocksAfterFiveWrongTriesAndItsTicketServesOnce)
{
    // Two accounts, because Carol ends up locked and a locked account gets no ticket even for the
    // right code.
    const TestAccount carol = CreateAccount(s_service->Url(), "LockCarol");
    const TestAccount dave = CreateAccount(s_service->Url(), "TicketDave");
    for (const TestAccount* account : {&carol, &dave}) {
        const nlohmann::json set = {{"user_id", account->userId}, {"credential", account->credential}, {"presses", {1, 2, 5, 6}}};
        ASSERT_EQ(Call("POST", Url("/v1/accounts/passcode"), set.dump()).status, 204);
    }
    // Without a ticket the account is not signed in, explicitly or silently.
    const HttpAnswer bare = Call("POST", Url("/v1/signin"), SignInBody({PortEntry(0, carol)}, 3).dump());
    EXPECT_EQ(bare.status, 401);
    // The refusal still carries a users list, so the console can tell which entry failed and why.
    EXPECT_EQ(bare.body["users"][0]["result"], kInvalidUser);
    const nlohmann::json silent = {{"title_id", 1}, {"title_version", 3}, {"user_id", carol.userId},
                                   {"credential", carol.credential}};
    const HttpAnswer refused = Call("POST", Url("/v1/signin/silent"), silent.dump());
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body.value("error", ""), "pass_code_required");

    // Four wrong codes leave 4, 3, 2, then 1 tries. A missing tries_left reads as 0 and never
    // matches. The fifth wrong code, sent below the loop, brings the lock.
    for (int left = 4; left >= 1; --left) {
        const nlohmann::json wrong = PassCodeCheck(s_service->Url(), carol, {1, 1, 1, 1});
        EXPECT_EQ(wrong.value("result", ""), "wrong") << wrong;
        EXPECT_EQ(wrong.value("tries_left", 0), left);
    }
    const nlohmann::json locked = PassCodeCheck(s_service->Url(), carol, {1, 1, 1, 1});
    EXPECT_EQ(locked.value("result", ""), "locked") << locked;
    // Together with the next line this accepts 56 to 60 seconds: a fresh lock of one minute, with
    // a little room for time passing before the answer.
    EXPECT_GT(locked.value("retry_after_s", 0), 55);
    EXPECT_LE(locked.value("retry_after_s", 0), 60);
    // While locked even the right code answers locked, and gives no ticket.
    const nlohmann::json right = PassCodeCheck(s_service->Url(), carol, {1, 2, 5, 6});
    EXPECT_EQ(right.value("result", ""), "locked") << right;
    EXPECT_FALSE(right.contains("unlock_ticket"));
    // The lock must also show in the administrator's listing, not only in the answers to the
    // console.
    EXPECT_NE(Admin(s_database, "admin user list").find("locked-for"), std::string::npos);

    const nlohmann::json match = PassCodeCheck(s_service->Url(), dave, {1, 2, 5, 6});
    // Fatal, since the ticket read next exists only in a matching answer.
    ASSERT_EQ(match.value("result", ""), "match") << match;
    const std::string ticket = match["unlock_ticket"];
    EXPECT_FALSE(SignInVersion3(s_service->Url(), dave, "127.0.0.4", ticket).empty());
    // Spent: a second console cannot sign in with it.
    EXPECT_TRUE(SignInVersion3(s_service->Url(), dave, "127.0.0.5", ticket).empty());
}

// The holder of the console's account list has every device credential:
// with it alone a code that is set is neither changed nor cleared, a wrong
// current code counts as a wrong try, and a change (even by recovery code)
// leaves the count and the lock as they are.
TEST_F(QvonlineRequests, ChangingOrClearingAPassCodeNeedsTheCodeOrTheRecoveryCodeAndNeverLiftsTheLock)
{
    const TestAccount gina = CreateAccount(s_service->Url(), "ChangeGina");
    ASSERT_NE(gina.userId, 0u);
    // Builds the request shared by all calls here: four presses set a new code, null clears it.
    // Callers add "current" or "recovery_code" as proof.
    auto body = [&](const nlohmann::json& presses) {
        return nlohmann::json({{"user_id", gina.userId}, {"credential", gina.credential}, {"presses", presses}});
    };
    const std::string url = Url("/v1/accounts/passcode");
    // The first code needs only the credential.
    ASSERT_EQ(Call("POST", url, body({1, 2, 5, 6}).dump()).status, 204);
    // The statuses tell the reasons apart: 403 when no proof is given, 401 when the recovery code
    // is wrong, 400 when the current code is malformed.
    const struct {
        const char* what;
        nlohmann::json request;
        long status;
        const char* error;
    } refused[] = {
        {"a change with the credential alone", body({3, 3, 3, 3}), 403, "pass_code_required"},
        {"a clear with the credential alone", body(nullptr), 403, "pass_code_required"},
        {"a wrong recovery code", [&] {
             // The function is called on the spot, so that a table entry can add a field to the
             // common body.
             nlohmann::json b = body(nullptr);
             b["recovery_code"] = std::string(64, 'a');
             return b;
         }(), 401, "unauthorized"},
        {"a current code of five presses", [&] {
             nlohmann::json b = body(nullptr);
             // The first four presses are the right code. The extra one must make it malformed,
             // not be cut off and accepted.
             b["current"] = {1, 2, 5, 6, 1};
             return b;
         }(), 400, "bad_request"},
    };
    for (const auto& c : refused) {
        const HttpAnswer answer = Call("POST", url, c.request.dump());
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
        EXPECT_EQ(answer.body.value("error", ""), c.error) << c.what << ": " << answer.text;
        EXPECT_FALSE(answer.body.value("field", "").empty()) << c.what;
    }
    // The code still holds: the old one matches.
    EXPECT_EQ(PassCodeCheck(s_service->Url(), gina, {1, 2, 5, 6}).value("result", ""), "match");

    // Four wrong current codes count like four wrong checks: the next wrong
    // check locks.
    for (int left = 4; left >= 1; --left) {
        // The first answer must show 4 tries left, so none of the refusals above still counts
        // against the account here. Four wrong changes and the one wrong check after the loop make
        // the five that lock, which shows that both calls share one count.
        nlohmann::json change = body({3, 3, 3, 3});
        change["current"] = {1, 1, 1, 1};
        const HttpAnswer answer = Call("POST", url, change.dump());
        EXPECT_EQ(answer.status, 403) << answer.text;
        EXPECT_EQ(answer.body.value("error", ""), "wrong_pass_code") << answer.text;
        EXPECT_EQ(answer.body.value("tries_left", 0), left) << answer.text;
    }
    EXPECT_EQ(PassCodeCheck(s_service->Url(), gina, {1, 1, 1, 1}).value("result", ""), "locked");
    // While locked the right current code changes nothing.
    nlohmann::json right = body({3, 3, 3, 3});
    right["current"] = {1, 2, 5, 6};
    const HttpAnswer whileLocked = Call("POST", url, right.dump());
    EXPECT_EQ(whileLocked.status, 403) << whileLocked.text;
    EXPECT_EQ(whileLocked.body.value("error", ""), "pass_code_locked") << whileLocked.text;
    // The refusal carries the wait, as a locked check does.
    EXPECT_GT(whileLocked.body.value("retry_after_s", 0), 0);
    // The recovery code changes it, and the lock stays.
    nlohmann::json recovered = body({3, 4, 5, 6});
    // Unlike the current code, the recovery code is accepted during the lock. The check that
    // follows sends the new code and must still hear "locked", so changing the code is no way
    // around the wait.
    recovered["recovery_code"] = gina.recoveryCode;
    EXPECT_EQ(Call("POST", url, recovered.dump()).status, 204);
    EXPECT_EQ(PassCodeCheck(s_service->Url(), gina, {3, 4, 5, 6}).value("result", ""), "locked");
}

TEST_F(QvonlineRequests, GuestsNeedTheirHolderAndASecondConsoleTakesTheAccountOver)
{
    const TestAccount erin = CreateAccount(s_service->Url(), "GuestErin");
    ASSERT_NE(erin.userId, 0u);
    // Guest 1 with no entry for the account itself in the same request: refused, although the
    // credential is right.
    const HttpAnswer alone = Call("POST", Url("/v1/signin"), SignInBody({PortEntry(1, erin, 1)}, 3).dump());
    EXPECT_EQ(alone.status, 401) << alone.text;
    const HttpAnswer both =
        Call("POST", Url("/v1/signin"), SignInBody({PortEntry(0, erin), PortEntry(2, erin, 1)}, 3).dump(), "", "127.0.0.6");
    ASSERT_EQ(both.status, 200) << both.text;
    // Zero is the plain success result; no message has been left for the account yet.
    EXPECT_EQ(both.body["users"][0]["result"], 0u);
    EXPECT_EQ(both.body["users"][1]["port"], 2);
    // The entry on port 2 is marked as a guest by flag 1.
    EXPECT_EQ(both.body["users"][1]["user_flags"], 1u);
    const std::string first = both.body["token"];

    // The administrator writes to the database while the service runs, and the console must
    // receive the message at its next poll without signing in again.
    Admin(s_database, "admin message GuestErin \"Your account was renamed\"");
    const HttpAnswer events = Call("GET", Url("/v1/events?after=0"), "", Bearer(first));
    ASSERT_EQ(events.status, 200) << events.text;
    // Both signed-in ports are listed, the holder's first. The sizes are checked fatally because
    // the elements are indexed next.
    ASSERT_EQ(events.body["ports"].size(), 2u);
    ASSERT_EQ(events.body["ports"][0]["events"].size(), 1u) << events.text;
    EXPECT_EQ(events.body["ports"][0]["events"][0]["kind"], "message");
    // "last" is the cursor for the next poll: asking for events after it must return none, while
    // after=0 starts from the beginning.
    const std::uint64_t last = events.body["ports"][0]["last"];
    EXPECT_EQ(Call("GET", Url("/v1/events?after=" + std::to_string(last)), "", Bearer(first)).body["ports"][0]["events"].size(),
              0u);

    // The same account holder on another console: the first console hears it
    // at its next poll; the new one is told a message waits.
    const HttpAnswer second = Call("POST", Url("/v1/signin"), SignInBody({PortEntry(0, erin)}, 3).dump(), "", "127.0.0.7");
    ASSERT_EQ(second.status, 200) << second.text;
    // The first console has already fetched the message, yet it is still announced as waiting:
    // being delivered by a poll does not make it read.
    EXPECT_EQ(second.body["users"][0]["result"], kMessageWaiting);
    const HttpAnswer moved = Call("GET", Url("/v1/events?after=0"), "", Bearer(first));
    // The replaced token is answered 409, not the 401 given to an unknown one, so the console can
    // tell a takeover from a bad token.
    EXPECT_EQ(moved.status, 409);
    EXPECT_EQ(moved.body.value("error", ""), "signed_in_elsewhere");
    EXPECT_EQ(Call("GET", Url("/v1/events?after=0"), "", Bearer(second.body["token"])).status, 200);

    const TestAccount frank = CreateAccount(s_service->Url(), "ManagedFrank");
    Admin(s_database, "admin user flag ManagedFrank needs-management");
    const HttpAnswer managed = Call("POST", Url("/v1/signin"), SignInBody({PortEntry(0, frank)}, 3).dump());
    EXPECT_EQ(managed.status, 200) << managed.text;
    // The token must be present and empty; the default "?" makes a missing one fail. Status 200
    // alone is thus no proof of being signed in: the result has to be read too.
    EXPECT_EQ(managed.body.value("token", "?"), "");
    EXPECT_EQ(managed.body["users"][0]["result"], kNeedsManagement);
}

// qvonline and qvaccount as programs: accounts made with the tool survive a
// restart, a session whose host stopped refreshing it expires, SIGTERM ends
// the service cleanly, and no secret reaches the database, the logs or the
// account list.
#include "tests/qvonline/AccountLimitCheck.h"
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/SecretScan.h"
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/qvonline/ServiceProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace qvtest;

TEST(QvonlineProgram, AccountsSurviveARestartAndAStaleSessionExpires)
{
    TempFolder folder("qvonline-program");
    const std::string database = "sqlite:" + (folder / "service.sqlite");
    const std::vector<std::string> options = {"--session-expiry-s", "1"};
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.20", database, folder.Path(), options)) << service.Log();
    std::string logs = service.LogFile();

    AccountTool tool(folder / "online-accounts.json");
    const std::string aliceRecovery = tool.Create("Alice", service.Url());
    const std::string bobRecovery = tool.Create("Bob", service.Url());
    ASSERT_EQ(aliceRecovery.size(), 64u) << tool.Run("list");
    ASSERT_EQ(bobRecovery.size(), 64u);
    int status = -1;
    // Black and white are refused: the game's panel cannot enter them.
    for (const char* code : {"up black x y", "white down x y"}) {
        const std::string said = tool.Run("set-pass-code Bob", "", code, &status);
        EXPECT_EQ(status, 1) << code;
        EXPECT_NE(said.find("cannot enter"), std::string::npos) << said;
    }
    tool.Run("set-pass-code Bob", "", "up down x y", &status);
    ASSERT_EQ(status, 0);
    struct stat info {};
    ASSERT_EQ(stat(tool.File().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(service.Stop(), 0) << "SIGTERM must end the service with status 0";
    ServiceProcess again;
    ASSERT_TRUE(again.Start("127.0.0.20", database, folder.Path(), {"--session-expiry-s", "1", "--max-consoles", "2"}))
        << again.Log();

    const std::string listed = tool.Run("list");
    EXPECT_NE(listed.find("Bob"), std::string::npos) << listed;
    EXPECT_NE(listed.find("pass-code"), std::string::npos) << listed;
    // The tool's list names the first service; the restarted one has a new port.
    TestAccount alice = tool.Read("Alice");
    TestAccount bob = tool.Read("Bob");
    const std::string a = SignIn(again.Url(), alice, "127.0.0.2");
    ASSERT_FALSE(a.empty()) << again.Log();
    const nlohmann::json match = PassCodeCheck(again.Url(), bob, {1, 2, 5, 6});
    ASSERT_EQ(match.value("result", ""), "match") << match;
    const std::string ticket = match["unlock_ticket"];
    const std::string b = SignIn(again.Url(), bob, "127.0.0.3", ticket);
    ASSERT_FALSE(b.empty());
    // Two live consoles are all this service takes.
    const TestAccount carol = CreateAccount(again.Url(), "Carol");
    const HttpAnswer busy =
        Call("POST", again.Url() + "/v1/signin", SignInBody({PortEntry(0, carol)}).dump(), "", "127.0.0.4");
    EXPECT_EQ(busy.status, 503) << busy.text;
    EXPECT_EQ(busy.body.value("error", ""), "busy");

    const HttpAnswer created = Call("POST", again.Url() + "/v1/sessions", SessionBody(7, 1, "Alice's race"), Bearer(a));
    ASSERT_EQ(created.status, 201) << created.text;
    const std::string session = created.body["session_id"];
    const std::string key = created.body["session_key"];
    // The host address record: form 4 and the console's own loopback address.
    EXPECT_EQ(created.body["host_address"].get<std::string>().substr(0, 12), "04007f000002");
    const HttpAnswer found = Call("POST", again.Url() + "/v1/sessions/search",
                                  nlohmann::json({{"procedure", 4}, {"session_id", session}}).dump(), Bearer(b));
    ASSERT_EQ(found.body["sessions"].size(), 1u) << found.text;
    EXPECT_EQ(found.body["sessions"][0]["session_key"], key);
    EXPECT_NE(Admin(database, "admin sessions").find("host 127.0.0.2:0 public 1/8"), std::string::npos);

    // Another console links Alice with her recovery code: a credential of its
    // own, which the service knows.
    AccountTool other(folder / "other-console.json");
    other.Run("link Alice", again.Url(), aliceRecovery, &status);
    ASSERT_EQ(status, 0);
    const TestAccount linked = other.Read("Alice");
    EXPECT_EQ(linked.userId, alice.userId);
    EXPECT_NE(linked.credential, alice.credential);
    EXPECT_EQ(PassCodeCheck(again.Url(), linked, {1, 2, 3, 4}).value("result", ""), "none");
    other.Run("remove Alice", "", "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(other.Run("list"), "");

    const std::string backup = folder / "backup.sqlite";
    Admin(database, "admin backup " + backup, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(Admin("sqlite:" + backup, "admin user list").find("Bob"), std::string::npos);

    // The host stops refreshing: after the expiry the session is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const HttpAnswer stale = Call("PATCH", again.Url() + "/v1/sessions/" + session, "{}", Bearer(a));
    EXPECT_EQ(stale.status, 404) << stale.text;
    EXPECT_EQ(stale.body.value("session_error", -1), 0);
    // The listing judges a session's age by its own expiry (the service's
    // sweep that deletes it may not have come round yet).
    EXPECT_EQ(Admin(database, "--session-expiry-s 1 admin sessions"), "");
    ASSERT_EQ(again.Stop(), 0);

    const std::vector<std::string> made = {aliceRecovery, bobRecovery, a, b, ticket, key, linked.credential};
    std::vector<std::string> leaks = FindSecrets(
        {folder / "service.sqlite", folder / "service.sqlite-wal", backup, service.LogFile(), again.LogFile(),
         tool.File()},
        made);
    EXPECT_TRUE(leaks.empty()) << leaks.front();
    // The device credentials belong in the account list, and nowhere else.
    leaks = FindSecrets({folder / "service.sqlite", folder / "service.sqlite-wal", service.LogFile(), again.LogFile()},
                        {alice.credential, bob.credential});
    EXPECT_TRUE(leaks.empty()) << leaks.front();
    EXPECT_EQ(ReadFile(tool.File()).find("\"presses\""), std::string::npos);
    // The scan finds what is there: the list holds the credentials.
    EXPECT_EQ(FindSecrets({tool.File()}, {alice.credential, bob.credential}).size(), 2u);
}

// An account's friend-request and feedback limits are kept in the SQLite
// file, where both processes on it and the next one count them.
TEST(QvonlineProgram, TwoServicesOnOneFileAndARestartCountAnAccountsLimitsOnce)
{
    TempFolder folder("qvonline-limits");
    CheckAccountLimitsAcrossServices("sqlite:" + (folder / "service.sqlite"), folder.Path());
}

// qvaccount takes the service's address apart as the game does: plain HTTP
// carries a credential only to a loopback address as the connection reads
// it, never to a host whose text only starts like one, and never with user
// info. A pass code that is set changes only with the current code after the
// new one.
TEST(QvonlineProgram, TheAccountToolSendsCredentialsOnlyToALoopbackHostAndChangesACodeWithTheCurrentOne)
{
    TempFolder folder("qvaccount-hosts");
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.42", "sqlite:" + (folder / "service.sqlite"), folder.Path(), {}))
        << service.Log();
    const std::string url = service.Url();
    const std::string port = url.substr(url.rfind(':') + 1);
    AccountTool tool(folder / "online-accounts.json");
    ASSERT_EQ(tool.Create("Hana", url).size(), 64u) << tool.Run("list");
    const TestAccount hana = tool.Read("Hana");
    int status = -1;
    const struct {
        std::string service;
        const char* said;
    } refused[] = {
        {"http://127.0.0.1@127.0.0.42:" + port, "user or password"},
        {"http://hana:secret@127.0.0.42:" + port, "user or password"},
        {"http://127.attacker.example:" + port, "only to the loopback"},
        {"http://localhost.attacker.example:" + port, "only to the loopback"},
        {"http://127.0.0.42.attacker.example:" + port, "only to the loopback"},
        // Read as the connection reads it: a leading zero is octal, and a
        // trailing dot makes a name to be looked up.
        {"http://0127.0.0.42:" + port, "goes to 87.0.0.42;"},
        {"http://127.0.0.42.:" + port, "only to the loopback"},
        {"http://[::ffff:87.0.0.42]:" + port, "only to the loopback"},
    };
    for (const auto& r : refused) {
        const std::string said = tool.Run("set-pass-code Hana", r.service, "up down x y", &status);
        EXPECT_EQ(status, 1) << r.service << ": " << said;
        EXPECT_NE(said.find(r.said), std::string::npos) << r.service << ": " << said;
    }
    // Nothing reached the service: the account still has no code.
    EXPECT_EQ(PassCodeCheck(url, hana, {1, 2, 5, 6}).value("result", ""), "none");
    // Short and hex forms of the service's own address reach it.
    EXPECT_EQ(tool.Create("Iris", "http://0x7f.42:" + port).size(), 64u) << tool.Run("list");
    EXPECT_EQ(tool.Create("Ivor", "http://2130706474:" + port).size(), 64u) << tool.Run("list");

    tool.Run("set-pass-code Hana", url, "up down x y", &status);
    ASSERT_EQ(status, 0);
    const std::string bare = tool.Run("set-pass-code Hana", url, "x y up down", &status);
    EXPECT_EQ(status, 1) << bare;
    EXPECT_NE(bare.find("has a pass code"), std::string::npos) << bare;
    const std::string wrong = tool.Run("set-pass-code Hana", url, "x y up down  left left left left", &status);
    EXPECT_EQ(status, 1) << wrong;
    tool.Run("set-pass-code Hana", url, "x y up down  up down x y", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(PassCodeCheck(url, hana, {5, 6, 1, 2}).value("result", ""), "match");
    ASSERT_EQ(service.Stop(), 0);
}

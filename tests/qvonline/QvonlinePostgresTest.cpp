// Two qvonline processes on one PostgreSQL database: accounts, sessions,
// the pass-code lock and the per-account limits are shared, so wrong tries
// spread over both lock the account, and requests spread over both (or
// over a restart) count against one limit.
#include "tests/qvonline/AccountLimitCheck.h"
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/PostgresCluster.h"
#include "tests/qvonline/SecretScan.h"
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/qvonline/ServiceProcess.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qvtest;

TEST(QvonlinePostgres, TwoServicesOnOneDatabaseShareAccountsThePassCodeLockAndTheAccountLimits)
{
    if (PostgresCluster::ProgramFolder().empty())
        GTEST_SKIP() << "PostgreSQL's server programs are not installed (package postgresql): skipped";
    // The socket's path must stay short: the cluster lives in /tmp.
    TempFolder clusterFolder("qvpg", "/tmp");
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Start(clusterFolder.Path())) << cluster.Error();
    int status = -1;
    const std::string migrated = Admin(cluster.Database(), "migrate", &status);
    ASSERT_EQ(status, 0) << migrated;

    TempFolder folder("qvonline-postgres");
    ServiceProcess first, second;
    ASSERT_TRUE(first.Start("127.0.0.20", cluster.Database(), folder.Path())) << first.Log();
    ASSERT_TRUE(second.Start("127.0.0.21", cluster.Database(), folder.Path())) << second.Log();

    AccountTool tool(folder / "online-accounts.json");
    const std::string graceRecovery = tool.Create("Grace", first.Url());
    const std::string henryRecovery = tool.Create("Henry", second.Url());
    ASSERT_EQ(graceRecovery.size(), 64u) << first.Log();
    tool.Run("set-pass-code Grace", "", "left right y right-trigger", &status);
    ASSERT_EQ(status, 0);
    const TestAccount grace = tool.Read("Grace");
    const TestAccount henry = tool.Read("Henry");

    // Six wrong tries, alternating between the two processes.
    const char* answers[] = {"wrong", "wrong", "wrong", "wrong", "locked", "locked"};
    for (int i = 0; i < 6; ++i) {
        const nlohmann::json check = PassCodeCheck(i % 2 ? second.Url() : first.Url(), grace, {1, 1, 1, 1});
        EXPECT_EQ(check.value("result", ""), answers[i]) << "try " << i + 1 << ": " << check;
    }
    EXPECT_EQ(PassCodeCheck(second.Url(), grace, {3, 4, 6, 10}).value("result", ""), "locked");

    // An account made through one process signs in through the other; a
    // session advertised through one is found through the other.
    const std::string h = SignIn(first.Url(), henry, "127.0.0.2");
    ASSERT_FALSE(h.empty()) << first.Log();
    const HttpAnswer created = Call("POST", first.Url() + "/v1/sessions", SessionBody(3, 1, "Henry"), Bearer(h));
    ASSERT_EQ(created.status, 201) << created.text;
    const TestAccount ivy = CreateAccount(second.Url(), "Ivy");
    const std::string i = SignIn(second.Url(), ivy, "127.0.0.3");
    ASSERT_FALSE(i.empty());
    const HttpAnswer found =
        Call("POST", second.Url() + "/v1/sessions/search", R"({"procedure":3,"skill":1,"track":null})", Bearer(i));
    ASSERT_EQ(found.status, 200) << found.text;
    ASSERT_EQ(found.body["sessions"].size(), 1u) << found.text;
    EXPECT_EQ(found.body["sessions"][0]["session_key"], created.body["session_key"]);
    // Henry signing in through the second process moves him off the first console.
    ASSERT_FALSE(SignIn(second.Url(), henry, "127.0.0.4").empty());
    EXPECT_EQ(Call("GET", first.Url() + "/v1/events?after=0", "", Bearer(h)).status, 409);

    // Eight consoles sign Ivy in at once through both processes: each is
    // answered, and in the end one console alone holds her.
    std::vector<std::string> tokens(8);
    std::vector<std::thread> consoles;
    for (int c = 0; c < 8; ++c)
        consoles.emplace_back([&, c] {
            tokens[static_cast<std::size_t>(c)] =
                SignIn(c % 2 ? second.Url() : first.Url(), ivy, "127.0.1." + std::to_string(c + 1));
        });
    for (auto& console : consoles)
        console.join();
    int holders = 0;
    for (const auto& token : tokens) {
        ASSERT_FALSE(token.empty()) << first.Log() << second.Log();
        holders += Call("GET", second.Url() + "/v1/events?after=0", "", Bearer(token)).status == 200;
    }
    EXPECT_EQ(holders, 1);

    {
        SCOPED_TRACE("the account limits");
        CheckAccountLimitsAcrossServices(cluster.Database(), folder.Path());
    }

    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(second.Stop(), 0);
    cluster.Stop();
    const std::vector<std::string> leaks =
        FindSecrets({cluster.DataFolder(), first.LogFile(), second.LogFile()},
                    {graceRecovery, henryRecovery, grace.credential, henry.credential, ivy.credential, h, i,
                     created.body["session_key"].get<std::string>()});
    EXPECT_TRUE(leaks.empty()) << leaks.front();
}

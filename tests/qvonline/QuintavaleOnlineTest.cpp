// The game and its online service together: qvonline on 127.0.0.20 with
// accounts made by qvaccount, and quintavale consoles on 127.0.0.2, .3 and
// .4 signing in with --online-sign-in, headless and traced. A console hosts
// a session the service lists with its slots and attributes, and keeps it
// refreshed until it loses the service, when it expires; an account with a
// pass code is refused without its ticket; a console beyond --max-consoles
// hears that the service is busy; the service killed, every signed-in
// console tells of the lost connection within three of its poll intervals;
// restarted with a higher --min-title-version, the game is told to update;
// voice starts with a sign-in unless turned off, without its devices too;
// restarted as it was, the accounts are still there, and an account signed
// in on a second console ends it on the first, which shows the duplicate
// sign-in's text. No secret reaches a database, a log or an account list.
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/SecretScan.h"
#include "tests/qvonline/ServiceProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

using namespace qvtest;

namespace {

using Clock = std::chrono::steady_clock;

// The service's poll interval in these runs (ServiceProcess starts it so).
constexpr int kPollMs = 200;

// A quintavale console run in the background, headless on a scripted pad,
// in the front end, its online trace in its log.
class Console {
public:
    Console(const TempFolder& folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}

    bool Start(const std::string& address, const std::string& service, const std::string& accounts,
               const std::string& signIn, const std::string& host = "", const std::vector<std::string>& extra = {})
    {
        const std::string dir = m_folder / m_name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/pads.txt") << "0 insert 0 pad\n";
        m_log = m_folder / (m_name + ".log");
        std::vector<std::string> args = {
            "--graphics", "headless", "--no-raster", "--audio", "none", "--pads", "scripted", "--pad-script", dir + "/pads.txt",
            "--language", "english", "--content-dir", std::string(QV_BINARY_DIR) + "/content", "--cache-dir",
            dir + "/z", "--save-dir", dir + "/u", "--temp-dir", dir + "/t", "--fixed-step", "--frame-sleep-ms", "10",
            "--no-race",
            // A bound only: each run is ended by the test once it has shown
            // what it is for.
            "--frames", "20000", "--net-address", address, "--online-service", service, "--online-accounts", accounts,
            "--online-sign-in", signIn, "--trace-online"};
        if (!host.empty()) {
            args.push_back("--online-host");
            args.push_back(host);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return m_process.Start(BinaryPath("quintavale"), args, m_log);
    }

    // Waits until the log holds `text` (at most `seconds`): whether it did.
    bool WaitFor(const std::string& text, int seconds = 120)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (Log().find(text) != std::string::npos)
                return true;
            if (!m_process.Running())
                return Log().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // SIGTERM, as closing the window: the exit status.
    int Stop() { return m_process.Stop(SIGTERM, 30000); }
    std::string Log() const { return ReadFile(m_log); }
    const std::string& LogFile() const { return m_log; }

private:
    const TempFolder& m_folder;
    std::string m_name;
    std::string m_log;
    ChildProcess m_process;
};

// The stored error as --trace-online prints it.
std::string ErrorLine(const char* code, const char* key, int remedy)
{
    return std::string("online: error ") + code + " key \"" + key + "\" remedy " + std::to_string(remedy) + "\n";
}

const std::string kSignedIn = "online: signed in, 1 player(s)\n";
// The sessions of the first service, which expires them after a second
// unrefreshed (counted in whole seconds: gone after two at most).
const std::string kLiveSessions = "--session-expiry-s 1 admin sessions";
constexpr std::chrono::milliseconds kExpired(2200);

} // namespace

TEST(QuintavaleOnline, ConsolesSignInHostAndHearTheServiceErrors)
{
    TempFolder folder("quintavale-online");
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder / "service.sqlite";
    const std::string database = "sqlite:" + file;
    ServiceProcess service;
    const std::vector<std::string> options = {"--max-consoles", "2", "--session-expiry-s", "1"};
    ASSERT_TRUE(service.Start("127.0.0.20", database, folder.Path(), options)) << service.Log();
    std::vector<std::string> logs = {service.LogFile()};

    // Console A's list: Alice, and Bob with a pass code. Console B's: Carol,
    // and Alice linked there with her recovery code.
    AccountTool listA(folder / "a-accounts.json");
    AccountTool listB(folder / "b-accounts.json");
    const std::string aliceRecovery = listA.Create("Alice", service.Url());
    const std::string bobRecovery = listA.Create("Bob", service.Url());
    const std::string carolRecovery = listB.Create("Carol", service.Url());
    ASSERT_EQ(aliceRecovery.size(), 64u) << listA.Run("list");
    ASSERT_EQ(bobRecovery.size(), 64u);
    ASSERT_EQ(carolRecovery.size(), 64u);
    int status = -1;
    listA.Run("set-pass-code Bob", "", "up down x y", &status);
    ASSERT_EQ(status, 0);
    const std::string linked = listB.Run("link Alice", service.Url(), aliceRecovery, &status);
    ASSERT_EQ(status, 0) << linked;

    // A signs Alice and Bob in and hosts; Bob, without his pass code's
    // ticket, fails by himself.
    Console a(folder, "a");
    Console b(folder, "b");
    // Voice starts with the sign-in by default, without a capture device or
    // a sound output too (each said); B turns it off.
    ASSERT_TRUE(a.Start("127.0.0.2", service.Url(), listA.File(), "Alice,Bob", "Alice's race",
                        {"--voice-port", "0=qv-no-such-capture"}));
    ASSERT_TRUE(b.Start("127.0.0.3", service.Url(), listB.File(), "Carol", "", {"--voice", "none"}));
    ASSERT_TRUE(a.WaitFor("online: host state 4\n")) << a.Log() << service.Log();
    const auto advertised = Clock::now();
    EXPECT_NE(a.Log().find(kSignedIn), std::string::npos) << a.Log();
    EXPECT_NE(a.Log().find(ErrorLine("0x80151006", "live_err_invalid_user", 1)), std::string::npos) << a.Log();
    const std::string sessions = Admin(database, "admin sessions");
    EXPECT_NE(sessions.find(" host 127.0.0.2:0 public 0/8 private 0/0 skill 0 track 0 players 0 name \"Alice's "
                            "race\""),
              std::string::npos)
        << sessions;
    ASSERT_TRUE(b.WaitFor(kSignedIn)) << b.Log() << service.Log();
    EXPECT_NE(a.Log().find("online: voice active\n"), std::string::npos) << a.Log();
    EXPECT_NE(a.Log().find("voice: no capture device for port 0 (\"qv-no-such-capture\")"), std::string::npos)
        << a.Log();
    EXPECT_NE(a.Log().find("voice: no OpenAL sound output"), std::string::npos) << a.Log();
    EXPECT_EQ(b.Log().find("online: voice active\n"), std::string::npos) << b.Log();

    // A third console finds the service full: busy, and no remedy.
    {
        Console c(folder, "c");
        ASSERT_TRUE(c.Start("127.0.0.4", service.Url(), listB.File(), "Carol"));
        EXPECT_TRUE(c.WaitFor(ErrorLine("0x80151003", "live_err_servers_too_busy", 0))) << c.Log() << service.Log();
        EXPECT_EQ(c.Stop(), 0);
        logs.push_back(c.LogFile());
    }

    // The host's backend refreshes its session: still listed well after
    // the service's expiry.
    std::this_thread::sleep_until(advertised + kExpired);
    EXPECT_NE(Admin(database, kLiveSessions).find("name \"Alice's race\""), std::string::npos);

    // The service dies: both consoles lose it within three poll intervals.
    ASSERT_EQ(service.Stop(SIGKILL), -1);
    const auto killed = Clock::now();
    const std::string lost = ErrorLine("0x80151000", "live_err_connection_lost", 1);
    ASSERT_TRUE(a.WaitFor(lost, 30)) << a.Log();
    ASSERT_TRUE(b.WaitFor(lost, 30)) << b.Log();
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count();
    std::printf("the lost service was reported by both consoles after %lld ms (poll interval %d ms)\n",
                static_cast<long long>(tookMs), kPollMs);
    // Three refused polls (a frame late each on a loaded machine), not
    // requests left to time out (10 s each): the backend's tests count the
    // polls themselves.
    EXPECT_LT(tookMs, 3 * kPollMs + 5000) << a.Log() << b.Log();
    EXPECT_EQ(a.Stop(), 0);
    EXPECT_EQ(b.Stop(), 0);
    logs.push_back(a.LogFile());
    logs.push_back(b.LogFile());

    // Restarted wanting a newer game: the update error.
    ServiceProcess newer;
    ASSERT_TRUE(newer.Start("127.0.0.20", database, folder.Path(), {"--min-title-version", "2"})) << newer.Log();
    logs.push_back(newer.LogFile());
    {
        Console c(folder, "update");
        ASSERT_TRUE(c.Start("127.0.0.4", newer.Url(), listA.File(), "Alice"));
        EXPECT_TRUE(c.WaitFor(ErrorLine("0x80151002", "live_err_update_required", 1))) << c.Log() << newer.Log();
        EXPECT_EQ(c.Stop(), 0);
        logs.push_back(c.LogFile());
    }
    EXPECT_EQ(newer.Stop(), 0);
    // The host stopped refreshing when it lost the service: its session is
    // gone once the expiry passed.
    std::this_thread::sleep_until(killed + kExpired);
    EXPECT_EQ(Admin(database, kLiveSessions).find("Alice's race"), std::string::npos);

    // Restarted as it was: the accounts are kept. Alice signed in on B ends
    // her sign-in on A, which says so with the duplicate sign-in's text.
    ServiceProcess again;
    ASSERT_TRUE(again.Start("127.0.0.20", database, folder.Path())) << again.Log();
    logs.push_back(again.LogFile());
    Console a2(folder, "a2");
    ASSERT_TRUE(a2.Start("127.0.0.2", again.Url(), listA.File(), "Alice"));
    ASSERT_TRUE(a2.WaitFor(kSignedIn)) << a2.Log() << again.Log();
    Console b2(folder, "b2");
    ASSERT_TRUE(b2.Start("127.0.0.3", again.Url(), listB.File(), "Alice"));
    EXPECT_TRUE(b2.WaitFor(kSignedIn)) << b2.Log() << again.Log();
    EXPECT_TRUE(a2.WaitFor(ErrorLine("0x80151005", "live_err_duplicate_logon", 0), 30)) << a2.Log();
    EXPECT_EQ(a2.Stop(), 0);
    EXPECT_EQ(b2.Stop(), 0);
    EXPECT_EQ(again.Stop(), 0);
    // Both signed out as they closed, the first with its ended token.
    const std::string againLog = again.Log();
    std::size_t signOuts = 0;
    for (std::size_t at = againLog.find("POST /v1/signout 204"); at != std::string::npos;
         at = againLog.find("POST /v1/signout 204", at + 1))
        ++signOuts;
    EXPECT_EQ(signOuts, 2u) << againLog;
    logs.push_back(a2.LogFile());
    logs.push_back(b2.LogFile());

    // No token, ticket, credential or recovery code in the database, the logs
    // or the lists (the lists hold their own credentials only).
    const TestAccount alice = listA.Read("Alice");
    const TestAccount bob = listA.Read("Bob");
    const TestAccount carol = listB.Read("Carol");
    const TestAccount aliceOnB = listB.Read("Alice");
    ASSERT_EQ(aliceOnB.userId, alice.userId);
    std::vector<std::string> places = logs;
    places.insert(places.end(), {file, file + "-wal", listA.File(), listB.File()});
    std::vector<std::string> leaks = FindSecrets(places, {aliceRecovery, bobRecovery, carolRecovery});
    EXPECT_TRUE(leaks.empty()) << leaks.front();
    std::vector<std::string> credentialPlaces = logs;
    credentialPlaces.insert(credentialPlaces.end(), {file, file + "-wal"});
    leaks = FindSecrets(credentialPlaces, {alice.credential, bob.credential, carol.credential, aliceOnB.credential});
    EXPECT_TRUE(leaks.empty()) << leaks.front();
    EXPECT_EQ(FindSecrets({listA.File()}, {carol.credential, aliceOnB.credential}).size(), 0u);
    EXPECT_EQ(FindSecrets({listB.File()}, {alice.credential, bob.credential}).size(), 0u);
}

TEST(QuintavaleOnline, ASearchListsAHostedSessionWithItsAttributesAndARealPing)
{
    TempFolder folder("quintavale-online-search");
    ASSERT_FALSE(folder.Path().empty());
    const std::string database = "sqlite:" + (folder / "service.sqlite");
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.21", database, folder.Path())) << service.Log();
    AccountTool listA(folder / "a-accounts.json");
    AccountTool listB(folder / "b-accounts.json");
    ASSERT_EQ(listA.Create("Ann", service.Url()).size(), 64u);
    ASSERT_EQ(listB.Create("Ben", service.Url()).size(), 64u);

    Console a(folder, "host");
    ASSERT_TRUE(a.Start("127.0.0.5", service.Url(), listA.File(), "Ann", "Ann's race"));
    ASSERT_TRUE(a.WaitFor("online: host state 4\n")) << a.Log() << service.Log();
    // A host that answers no probe in time counts as unreachable and is not
    // listed: on a machine loaded by other tests the searcher looks again,
    // at most three times.
    std::string log;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Console b(folder, "searcher" + std::to_string(attempt));
        ASSERT_TRUE(b.Start("127.0.0.6", service.Url(), listB.File(), "Ben", "", {"--online-search"}));
        ASSERT_TRUE(b.WaitFor("online: search found")) << b.Log() << service.Log();
        log = b.Log();
        EXPECT_EQ(b.Stop(), 0);
        if (log.find("online: search found 1 session(s)\n") != std::string::npos) {
            break;
        }
    }
    EXPECT_NE(log.find("online: search found 1 session(s)\n"), std::string::npos) << log;
    // The ping comes from the host's answers to real probes, on loopback a
    // few milliseconds at most: its presence is what counts.
    const std::string line = "online: session \"Ann's race\" players=0 max_players=8 skill level=0 track=0 ping=";
    const std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    std::printf("the searcher listed: %s\n", log.substr(at, log.find('\n', at) - at).c_str());
    EXPECT_EQ(a.Stop(), 0);
    EXPECT_EQ(service.Stop(), 0);
    // Session keys never reach a log.
    EXPECT_EQ(service.Log().find("session_key"), std::string::npos);
    EXPECT_EQ(log.find("session_key"), std::string::npos);
}

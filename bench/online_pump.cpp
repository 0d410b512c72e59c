// The online service manager's work per frame with four accounts signed in:
// over the scripted library (the manager's own cost), and over the http
// backend talking to a small answerer on loopback (libcurl's pump, the event
// poll every 100 ms and the presence the game publishes every frame).
#include "online/qcClientOnlineManagerXbox.h"
#include "platform/online/ScriptedLibrary.h"
#include "tests/online/TinyHttpServer.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>

using namespace platform::online;

namespace {

// The index is the port throughout: the entries, the scripted records, the accounts file and the
// sign-in answer all pair kNames[port] with it, and the last three also use user id 100 + port.
const char* const kNames[] = {"Ada", "Bob", "Cy", "Dee"};

FcArray<qsOnlinePlayerInfo> FourEntries()
{
    FcArray<qsOnlinePlayerInfo> entries;
    for (u32 port = 0; port < 4; ++port) {
        qsOnlinePlayerInfo entry;
        entry.name = FcString(kNames[port]);
        entry.port = port;
        entries.Add(entry);
    }
    return entries;
}

void ManagerFrameScripted(benchmark::State& state)
{
    qcClientOnlineManagerXbox manager;
    auto library = std::make_unique<ScriptedLibrary>();
    // Keeps a plain pointer, because SetLibrary takes over the unique_ptr below; the loop still
    // needs to reach the log.
    ScriptedLibrary* lib = library.get();
    for (u32 port = 0; port < 4; ++port) {
        AccountRecord record;
        record.user_id = 100 + port;
        std::strcpy(record.name, kNames[port]);
        lib->accounts.push_back(record);
    }
    // The accounts and the outcome of the sign-in are in place before Logon asks for them, so a
    // single Update is expected to finish it.
    lib->QueueTask("signin", {kConnected});
    manager.SetLibrary(std::move(library));
    manager.Startup();
    manager.Logon(FourEntries());
    manager.Update(0.016f);
    if (!manager.IsLoggedOn()) {
        state.SkipWithError("not signed in");
        return;
    }
    for (auto _ : state) {
        manager.Update(0.016f);
        // The log would otherwise grow for as long as the benchmark runs. Clearing it only past
        // 4,096 entries keeps that cost out of nearly every frame.
        if (lib->log.size() > 4096) {
            lib->log.clear();
        }
    }
}
BENCHMARK(ManagerFrameScripted);

void ManagerFrameHttp(benchmark::State& state)
{
    const std::string credential(64, 'c');
    // Answers from fixed text, so little of the measured time is the server's. For port 0 the
    // users list begins {"port":0,"user_id":100,"name":"Ada", and later ports put a comma in
    // front.
    tcTinyHttpServer server([&](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
        if (r.target == "/v1/signin") {
            std::string users;
            for (u32 port = 0; port < 4; ++port) {
                users += std::string(port == 0 ? "" : ",") + R"({"port":)" + std::to_string(port) +
                         R"(,"user_id":)" + std::to_string(100 + port) + R"(,"name":")" + kNames[port] +
                         R"(","user_flags":0,"result":0})";
            }
            return {200, R"({"token":")" + std::string(64, 'd') + R"(","poll_interval_ms":100,"users":[)" + users +
                             "]}"};
        }
        // Matches by prefix, because the target may carry a query after the path.
        if (r.target.rfind("/v1/events", 0) == 0) {
            return {200, R"({"poll_interval_ms":100,"ports":[]})"};
        }
        return {204, ""};
    });
    // The process id keeps two runs at the same time from sharing a file. The inner block closes
    // the stream, so the text is on disk before the library is created.
    const std::string path = "/tmp/bench-online-accounts-" + std::to_string(getpid()) + ".json";
    {
        std::ofstream out(path);
        out << R"({"format":"quintavale-online-accounts","version":1,"accounts":[)";
        for (u32 port = 0; port < 4; ++port) {
            out << (port == 0 ? "" : ",") << R"({"name":")" << kNames[port] << R"(","user_id":)" << 100 + port
                << R"(,"credential":")" << credential << R"("})";
        }
        out << "]}";
    }
    chmod(path.c_str(), 0600);
    OnlineSettings settings;
    settings.backend = "http";
    settings.service_url = server.Url();
    settings.accounts_file = path;
    qcClientOnlineManagerXbox manager;
    manager.SetLibrary(CreateLibrary(settings));
    manager.Startup();
    manager.Logon(FourEntries());
    // Sign-in crosses a real socket and takes an unknown number of updates, so they repeat until
    // it is done or five seconds have passed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!manager.IsLoggedOn() && std::chrono::steady_clock::now() < end) {
        manager.Update(0.016f);
    }
    // Removed before the check, so that a failed sign-in leaves no file behind either.
    std::remove(path.c_str());
    if (!manager.IsLoggedOn()) {
        state.SkipWithError("not signed in");
        return;
    }
    for (auto _ : state) {
        manager.Update(0.016f);
    }
    manager.Shutdown();
}
BENCHMARK(ManagerFrameHttp)->UseRealTime();

} // namespace

#pragma once

// The http backend's tests: a console's account list, a manager over the
// http backend, and the sign-in answer of a service the test plays.
#include "tests/online/OnlineTestSupport.h"
#include "tests/online/TinyHttpServer.h"

#include "platform/online/OnlineLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

inline const std::string kCredential(64, 'c');
inline const std::string kToken(64, 'd');

// The service's sign-in answer: Ada on port 0 with the result given.
inline std::string Users(const std::string& result0)
{
    return R"({"token":")" + kToken + R"(","poll_interval_ms":100,"users":[
        {"port":0,"user_id":11,"name":"Ada","user_flags":0,"result":)" +
           result0 + "}]}";
}

// The service's answers to Ada's sign-in and to the event poll (nothing new,
// polled every 100 ms); none to anything else.
inline std::optional<std::pair<int, std::string>> SignInAndEvents(const tcTinyHttpServer::sRequest& r)
{
    if (r.method == "POST" && r.target == "/v1/signin") {
        return std::pair<int, std::string>{200, Users("0")};
    }
    if (r.target.rfind("/v1/events", 0) == 0) {
        return std::pair<int, std::string>{200, R"({"poll_interval_ms":100,"ports":[]})"};
    }
    return std::nullopt;
}

// An account list file of its own for each test.
struct tcAccountsFile {
    tcAccountsFile()
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        const std::string folder = tmp != nullptr ? tmp : "/tmp";
        // On a fresh build tree no other test may have made the folder yet.
        std::filesystem::create_directories(folder);
        path = folder + "/online-accounts-" + std::to_string(getpid()) + ".json";
        std::ofstream out(path);
        out << R"({"format":"quintavale-online-accounts","version":1,"auto_sign_in":"Ada","accounts":[
            {"name":"Ada","user_id":11,"credential":")"
            << kCredential << R"(","requires_pass_code":false,"user_flags":0},
            {"name":"Cy","user_id":13,"credential":")"
            << kCredential << R"(","requires_pass_code":true,"user_flags":0}],"accepted_invite":null})";
        out.close();
        chmod(path.c_str(), 0600);
    }
    ~tcAccountsFile() { std::remove(path.c_str()); }
    std::string path;
};

// An online manager over the http backend on the service's address.
struct tcHttpManager {
    explicit tcHttpManager(const std::string& url, const std::string& accounts)
    {
        platform::online::OnlineSettings settings;
        settings.backend = "http";
        settings.service_url = url;
        settings.accounts_file = accounts;
        manager.SetLibrary(platform::online::CreateLibrary(settings));
    }
    // Starts the manager and signs Ada in on port 0.
    bool SignInAda()
    {
        FcArray<qsOnlinePlayerInfo> entries;
        entries.Add(tcScriptedManager::Entry("Ada", 0));
        return manager.Startup() && manager.Logon(entries);
    }
    // Frames until the condition holds, at most twenty seconds (a loaded
    // machine under the sanitizers).
    template <typename Condition>
    bool FramesUntil(Condition done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            manager.Update(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    qcClientOnlineManagerXbox manager;
};

// The requests the server saw that the test counts.
inline int CountRequests(tcTinyHttpServer& server, const std::function<bool(const tcTinyHttpServer::sRequest&)>& counted)
{
    int n = 0;
    for (const auto& r : server.Requests()) {
        n += counted(r) ? 1 : 0;
    }
    return n;
}

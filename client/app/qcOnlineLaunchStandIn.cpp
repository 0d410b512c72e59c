/*
 * Turns the online launch options into calls on the online manager. Start asks for the sign-in
 * without waiting for it; Update then polls the manager and, once signed in, asks for the session
 * and passes on to UpdateSearch. The member flags carry the progress from frame to frame, and
 * hosting and searching are each asked for once in the object's life, even after a sign-out and a
 * new sign-in.
 */
#include "client/app/qcOnlineLaunchStandIn.h"

#include "client/app/qsClientLaunchOptions.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qsSessionSearchRequest.h"
#include "server/race/qsSessionSearchResult.h"

#include <cstdio>
#include <string>

void qcOnlineLaunchStandIn::Start(qiClientOnlineManager& manager)
{
    const qsClientLaunchOptions& launch = qsClientLaunchOptions::Get();
    if (launch.online_sign_in.empty()) {
        return;
    }
    FcArray<qsOnlinePlayerInfo> entries;
    // The list index is the port, so a fifth name and later ones are dropped.
    for (u32 port = 0; port < launch.online_sign_in.size() && port < 4; ++port) {
        qsOnlinePlayerInfo entry;
        entry.name = FcString(launch.online_sign_in[port].c_str());
        entry.port = port;
        entries.Add(entry);
    }
    const bool started = manager.Logon(entries);
    if (launch.trace_online) {
        std::fprintf(stderr, "online: sign-in of %u account(s) %s\n", entries.count,
                     started ? "started" : "refused");
    }
}

void qcOnlineLaunchStandIn::Update(qiClientOnlineManager& manager)
{
    const qsClientLaunchOptions& launch = qsClientLaunchOptions::Get();
    const bool signedIn = manager.IsLoggedOn();
    if (signedIn != m_signedIn) {
        m_signedIn = signedIn;
        if (launch.trace_online) {
            std::fprintf(stderr, "online: %s, %u player(s)\n", signedIn ? "signed in" : "signed out",
                         manager.GetLoggedOnPlayers()->count);
        }
    }
    if (!launch.online_host.empty() && !m_hosted && signedIn) {
        // Set before the call, so a refused session is not asked for again on the next frame.
        m_hosted = true;
        const bool registered =
            manager.RegisterSession(FcUnicodeString::FromString(FcString(launch.online_host.c_str())), 8, 0, 0);
        if (launch.trace_online) {
            std::fprintf(stderr, "online: hosting \"%s\" %s\n", launch.online_host.c_str(),
                         registered ? "asked" : "refused");
        }
    }
    if (launch.online_search && signedIn) {
        UpdateSearch(manager, launch.trace_online);
    }
}

void qcOnlineLaunchStandIn::UpdateSearch(qiClientOnlineManager& manager, bool trace)
{
    if (!m_searched) {
        m_searched = true;
        const qsSessionSearchRequest any;
        m_searching = manager.StartSessionSearch(&any);
        if (trace) {
            std::fprintf(stderr, "online: search %s\n", m_searching ? "started" : "refused");
        }
        return;
    }
    // A refused search leaves m_searching false and ends here on every later frame; a running one
    // is polled until it goes inactive.
    if (!m_searching || manager.IsSessionSearchActive()) {
        return;
    }
    // Cleared before the results are read, so they are reported once.
    m_searching = false;
    const FcArray<qsSessionSearchResult>* results = manager.GetSessionSearchResults();
    if (!trace || results == nullptr) {
        return;
    }
    std::fprintf(stderr, "online: search found %u session(s)\n", results->count);
    for (const qsSessionSearchResult& result : *results) {
        std::string name;
        for (u32 i = 0; i < result.name.GetLength(); ++i) {
            const u16 c = result.name.GetChars()[i];
            // Only printable ASCII goes to the terminal as it is; 0x41 stays A, while 0x00E9
            // becomes a question mark.
            name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
        std::string line = "online: session \"" + name + "\"";
        for (const qsSessionAttribute& attribute : result.attributes) {
            line += std::string(" ") + attribute.name.GetChars() + "=" + attribute.value.GetChars();
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

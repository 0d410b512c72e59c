/*
 * Runs the hosting side of a system link race, joining a qcServer it borrows to a
 * qcRemoteClientManager it creates. Start ties the two together and opens the session; StepLobby
 * then keeps both moving until IsReady holds, and during the race Update steps the links alone,
 * after the caller has updated the server. Readiness is worked out from the server's connections
 * and players at each call, so a console that leaves the lobby counts at once.
 */
#include "tools/racesim/RemoteHost.h"

#include "platform/settings/ProgramOptions.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/remote/qcRemoteClientManager.h"

void RemoteHost::AddOptions(platform::ProgramOptions& options, sSettings& settings)
{
    options.AddFlag("host",
                    "host the race over system link: the consoles that join it\n(racesim --join) race with this "
                    "one",
                    settings.hosting);
    options.AddValue("consoles", "N", "with --host: remote consoles the race waits for, 1 to 7\n(default: 1)",
                     platform::ProgramOptions::WholeNumber(1, 7, settings.consoles));
    options.AddValue("session-name", "NAME", "with --host: the hosted session's name (default: racesim)",
                     [&](const std::string& value, std::string& why) {
                         // Lengths 0 and 20 are refused and leave the session name as it was; 19
                         // passes. The lambda holds settings by reference, so settings must
                         // outlive the parsing.
                         if (value.empty() || value.size() > 19) {
                             why = "a name of 1 to 19 characters is wanted";
                             return false;
                         }
                         settings.session = value;
                         return true;
                     });
}

RemoteHost::~RemoteHost()
{
    if (m_manager != nullptr) {
        // The session is closed before its manager goes. The server is borrowed and is not
        // released here.
        m_manager->StopHosting();
        m_manager->Destroy();
    }
}

bool RemoteHost::Start(qcServer& server, const sSettings& settings, FcString& error)
{
    m_server = &server;
    m_wanted = settings.consoles;
    m_manager = qcRemoteClientManager::Create();
    if (m_manager == nullptr) {
        error = "out of memory for the session";
        return false;
    }
    m_manager->SetServer(&server);
    // This console's own client is connection 0.
    if (!m_manager->StartHosting(FcUnicodeString::FromString(FcString(settings.session.c_str())), true, true)) {
        error = FcString("the session \"") + settings.session.c_str() +
                "\" could not be hosted (no network device, or it refused)";
        return false;
    }
    return true;
}

void RemoteHost::Update(float dt)
{
    if (m_manager != nullptr) {
        m_manager->Update(dt);
    }
}

void RemoteHost::StepLobby(float dt)
{
    if (m_server != nullptr) {
        m_server->Update(FsFrameTime::FromSeconds(dt));
    }
    Update(dt);
}

u32 RemoteHost::GetConsoleCount() const
{
    // Connection 0 is this console, so three connections give two consoles. Testing for zero first
    // keeps the unsigned subtraction from wrapping to a huge count.
    return m_server != nullptr && m_server->GetConnectionCount() > 0 ? m_server->GetConnectionCount() - 1 : 0;
}

bool RemoteHost::IsReady() const
{
    if (m_server == nullptr || GetConsoleCount() < m_wanted) {
        return false;
    }
    for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
        const qcServerPlayer* player = m_server->GetPlayer(i);
        // Empty slots and players without human control never hold the race back.
        if (player != nullptr && player->control_method == qiPlayer::kControlHuman &&
            player->state != qiPlayer::kStateReady) {
            return false;
        }
    }
    // Every console has a player.
    for (u32 c = 1; c < qcServer::kMaxConnections; ++c) {
        if (m_server->GetConnection(c) == nullptr) {
            continue;
        }
        // A console that has connected but not yet added a player passes the loop above unnoticed;
        // it is caught here. One player is enough.
        bool owns = false;
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = m_server->GetPlayer(i);
            owns = owns || (player != nullptr && player->cid == c);
        }
        if (!owns) {
            return false;
        }
    }
    return true;
}

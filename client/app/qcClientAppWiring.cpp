// The race wiring: the client session with the race server beside it, a
// joining console's remote server connection, or a host's server and remote
// client manager, as the network mode asks.
#include "client/app/qcClientApp.h"

#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "server/race/qcServer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiProgressDatabase.h"
#include "server/remote/qcRemoteClientManager.h"
#include "server/remote/qcRemoteServerConnection.h"



// Picks the network mode from the launch arguments and builds, tears down or rebuilds the objects
// a race needs for it. ParseNetworkMode must settle network_mode first, because CreateClient
// branches on it to choose between a server in this process, a remote connection, and a server
// with a remote client manager. Whichever is built, the client reaches its server through
// client->server, and server_connection is a second pointer to that same object. DestroyClient
// undoes the wiring for every mode, and RestartClient uses both to bring a networked console back
// to a local game.
bool qcClientApp::ParseNetworkMode()
{
    network_mode = kModeLocal;
    launched_as_server = false;
    if (arguments == nullptr) {
        return true;
    }
    const FcArray<FcString>& args = *arguments;
    // The first mode word found decides and the rest are not read; other words are passed over, so
    // "fullscreen" followed by "connect" still joins.
    for (u32 i = 0; i < args.count; ++i) {
        if (args[i] == FcString("connect")) {
            network_mode = kModeJoining;
            return true;
        }
        if (args[i] == FcString("demo")) {
            network_mode = kModeDemo;
            return true;
        }
        if (args[i] == FcString("server")) {
            network_mode = kModeHosting;
            launched_as_server = true;
            // The bound is tested before the next argument is read, so "server" as the last word
            // takes the default name.
            session_name = i + 1 < args.count ? FcUnicodeString::FromString(args[i + 1])
                                              : FcUnicodeString(kDefaultSessionName);
            return true;
        }
    }
    return true;
}

// Judges the whole list without storing anything: why is written only when the answer is false,
// and an empty list passes.
bool qcClientApp::CheckLaunchArguments(const std::vector<std::string>& args, std::string& why)
{
    // The arguments a console's launcher passes; anything else is refused
    // rather than quietly read as a local game.
    u32 modes = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "fullscreen") {
            continue;
        }
        if (arg != "connect" && arg != "demo" && arg != "server") {
            why = "unknown launch argument '" + arg + "' (connect, demo, server [NAME] or fullscreen is wanted)";
            return false;
        }
        // Counts mode words only, since "fullscreen" has already gone on to the next argument and
        // may stand anywhere or repeat. "connect" then "demo" brings the count to 2 and is
        // refused, as is "connect" given twice.
        if (++modes > 1) {
            why = "launch argument '" + arg + "': connect, demo and server exclude each other";
            return false;
        }
        // A word after "server" is its name unless it is itself a launch word. With "server",
        // "fullscreen" the session has no name here and the next pass accepts "fullscreen"; with
        // "server", "connect" the next pass counts a second mode and refuses.
        const bool named = arg == "server" && i + 1 < args.size() && args[i + 1] != "fullscreen" &&
                           args[i + 1] != "connect" && args[i + 1] != "demo" && args[i + 1] != "server";
        if (named) {
            // Stepping i past the name keeps the loop from judging it as an unknown argument.
            const std::string& name = args[++i];
            if (name.empty() || name.size() > kMaxSessionNameLength) {
                why = "server '" + name + "': a session name of 1 to " + std::to_string(kMaxSessionNameLength) +
                      " characters is wanted";
                return false;
            }
        }
    }
    return true;
}

// Builds new objects straight into the member pointers without releasing what they held, so
// earlier wiring has to go through DestroyClient first. ok becomes true only at the end of a
// branch, once everything in it has started; any other way out falls into the shared cleanup
// below.
bool qcClientApp::CreateClient()
{
    // The last branch below takes whatever is left as hosting, so a value beyond the known modes
    // has to be stopped here, before anything is created.
    if (network_mode > kModeDemo) {
        Fail("the network mode is not one of local, joining, hosting or demo");
        return false;
    }
    bool ok = false;
    if (network_mode == kModeLocal || network_mode == kModeDemo) {
        race_server = qcServer::Create();
        client = qcClient::Create();
        if (race_server != nullptr && client != nullptr) {
            client->video_capture_enabled = qsClientLaunchOptions::Get().fixed_step;
            client->app = this;
            client->trace_states = qsClientLaunchOptions::Get().trace_states;
            client->server = race_server;
            if (client->Start(this)) {
                race_server->Reset();
                server_connection = race_server;
                ok = true;
            } else {
                client->Stop();
            }
        }
    } else if (network_mode == kModeJoining) {
        remote_server = qcRemoteServerConnection::Create();
        client = qcClient::Create();
        if (remote_server != nullptr && client != nullptr) {
            client->app = this;
            client->trace_states = qsClientLaunchOptions::Get().trace_states;
            client->server = remote_server;
            remote_server->SetClient(client);
            if (client->Start(this)) {
                // The network starts only after the client has, so a failure here must stop the
                // running client before the cleanup destroys it.
                if (remote_server->StartNetwork()) {
                    server_connection = remote_server;
                    ok = true;
                } else {
                    Fail("the network client device cannot start");
                    client->Stop();
                }
            }
        }
    } else {
        remote_clients = qcRemoteClientManager::Create();
        race_server = qcServer::Create();
        client = qcClient::Create();
        if (remote_clients != nullptr && race_server != nullptr && client != nullptr) {
            client->app = this;
            client->trace_states = qsClientLaunchOptions::Get().trace_states;
            client->server = race_server;
            remote_clients->SetServer(race_server);
            if (client->Start(this)) {
                // The signed-in player's name, else the profile's, else the
                // name the session had: the browsers list the session by it.
                const qiProgressDatabase* progress = GetProgressDatabase();
                const char* profile = progress != nullptr ? progress->GetProfileName() : nullptr;
                if (s_online != nullptr && s_online->GetLoggedOnPlayers()->count != 0) {
                    session_name = FcUnicodeString::FromString((*s_online->GetLoggedOnPlayers())[0].name);
                } else if (profile != nullptr && profile[0] != 0) {
                    session_name = FcUnicodeString::FromString(FcString(profile));
                }
                // A console launched as a server hosts for the consoles of
                // its network, as the stand-alone server does.
                const bool systemLink = (gui != nullptr && gui->system_link) || launched_as_server;
                // An online host is not joinable on the local network: its
                // device admits the consoles that found the session through
                // the service once the service's key is handed over.
                if (remote_clients->StartHosting(session_name, true, systemLink)) {
                    race_server->Reset();
                    server_connection = race_server;
                    ok = true;
                } else {
                    Fail("hosting cannot start");
                    client->Stop();
                }
            }
        }
    }
    // Takes down a half-built wiring. Each pointer is set to null after its object is destroyed,
    // so a later DestroyClient finds nothing to release twice.
    if (!ok) {
        if (client == nullptr || race_server == nullptr) {
            Fail("out of memory for the race wiring");
        }
        if (client != nullptr) {
            client->server = nullptr;
            client->Destroy();
            client = nullptr;
        }
        if (race_server != nullptr) {
            race_server->Destroy();
            race_server = nullptr;
        }
        if (remote_server != nullptr) {
            remote_server->Destroy();
            remote_server = nullptr;
        }
        if (remote_clients != nullptr) {
            remote_clients->Destroy();
            remote_clients = nullptr;
        }
        server_connection = nullptr;
    }
    // After a failure client is already null, so this part runs only for a client that started.
    if (client != nullptr) {
        client->video_capture_enabled = qsClientLaunchOptions::Get().fixed_step;
        if (qcClient::GetHudArtLoadCount() != 0) {
            client->LoadHudArt();
        }
        client->HandleControllerChanges();
    }
    // Reached on success and failure alike, once the member pointers have their final values.
    HandRecordsToGUI();
    if (gui != nullptr) {
        gui->FindLockedController();
    }
    return ok;
}

// Every pointer is tested and then cleared, so one routine serves all modes, a failed CreateClient
// and a repeated call.
void qcClientApp::DestroyClient()
{
    // The GUI lets go of the session's records before they go.
    if (gui != nullptr) {
        gui->SetInputRecords(nullptr);
        gui->SetPortMapper(nullptr, nullptr);
        gui->SetMenuStateReader(nullptr, nullptr);
    }
    // The hosting stops first: it takes each joined console's connection
    // out of the race server, which must still be there to be told.
    if (remote_clients != nullptr) {
        remote_clients->StopHosting();
        remote_clients->Destroy();
        remote_clients = nullptr;
    }
    if (race_server != nullptr) {
        race_server->Shutdown();
        race_server->Destroy();
        race_server = nullptr;
    }
    if (remote_server != nullptr) {
        remote_server->StopNetwork();
        remote_server->Destroy();
        remote_server = nullptr;
    }
    if (client != nullptr) {
        // The server this pointed at was destroyed above, so it is cleared before Stop runs.
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        client = nullptr;
    }
    // Only an alias of race_server or remote_server, so it is cleared rather than destroyed; left
    // alone it would dangle.
    server_connection = nullptr;
}

// Does nothing when the game is already local.
bool qcClientApp::RestartClient()
{
    if (network_mode != kModeLocal) {
        if (s_online != nullptr && s_online->IsSessionRegistered()) {
            s_online->UnregisterSession();
        }
        DestroyClient();
        // Has to change between the two calls: with the old mode still set, CreateClient would
        // join or host again.
        network_mode = kModeLocal;
        CreateClient();
    }
    return true;
}

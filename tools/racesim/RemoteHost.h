#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

#include <string>

class qcRemoteClientManager;
class qcServer;

namespace platform {
class ProgramOptions;
}

// racesim as a host: its own console is connection 0 of a session that
// other consoles join over system link (racesim --join). The race waits
// until the wanted number of consoles have joined and every human player
// is ready, then runs in real time.
class RemoteHost {
public:
    struct sSettings {
        bool hosting = false;
        std::string session = "racesim";  // the hosted session's name
        u32 consoles = 1;                  // remote consoles the race waits for
        double wait = 120.0;               // seconds to wait for them
    };

    // Adds --host, --consoles and --session-name to racesim's options.
    static void AddOptions(platform::ProgramOptions& options, sSettings& settings);

    RemoteHost() = default;
    ~RemoteHost();
    RemoteHost(const RemoteHost&) = delete;
    RemoteHost& operator=(const RemoteHost&) = delete;

    // Hosts the session for the race server; false with error.
    bool Start(qcServer& server, const sSettings& settings, FcString& error);
    // Once a frame, after the server's update.
    void Update(float dt);
    // A frame in the lobby, before the race is asked for: the server's
    // update, then the links.
    void StepLobby(float dt);
    // Whether the consoles have joined and every human player is ready.
    bool IsReady() const;
    u32 GetConsoleCount() const;

private:
    qcRemoteClientManager* m_manager = nullptr;
    qcServer* m_server = nullptr;
    u32 m_wanted = 1;
};

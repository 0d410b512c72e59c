#pragma once

#include "core/app/FiApp.h"
#include "core/files/FcHostFolderMount.h"
#include "core/string/FcUnicodeString.h"
#include "server/race/qsRaceSettings.h"
#include "server/remote/qsNetworkDevices.h"
#include "services/network/qsStartupStepList.h"

#include <string>

class qcRemoteClientManager;
class qcServer;

// The stand-alone race server: a program with no console of its own that
// hosts a session on the network and steps the race server in a plain loop
// until SIGINT or SIGTERM. It runs only where no other application class
// claims the program (IsMainApplication answers false).
//
// With no console of its own nobody asks it for an event, so it asks
// itself: once enough human players are in the lobby and every one of them
// is ready, it asks for the event of its settings (AI players fill the
// field); once every racer is placed it ends the race with the results, and
// a little later takes the session back to the lobby for the next one.
//
// Settings (option --name VALUE, else QV_NAME, else the default; the
// program registers them):
//   resource-dir      the folder of its files, the content tree ("content"
//                     beside the program)
//   race-track        the track of its events (oval)
//   race-laps         laps, 1 to 255; 0 the server's own count (0)
//   race-blades       the field, 1 to 8, filled with AI players (8)
//   race-players      human players that an event waits for, 1 to 8 (1)
//   server-sleep-ms   the loop's wait each turn, 0 to 1000 (50)
//   server-step-ms    a fixed frame time, 0 to 100; 0 measures (0)
class qcServerApp : public FiApp {
    FC_DECLARE_CLASS(qcServerApp);

public:
    // The step table's entries.
    static constexpr u32 kStepCount = 5;
    // Seconds the results stay before the session goes back to the lobby.
    static constexpr float kResultsHold = 3.0f;
    static constexpr u32 kDefaultSleepMs = 50;

    qcServerApp();
    qcServerApp(const qcServerApp&) = delete;
    qcServerApp& operator=(const qcServerApp&) = delete;
    ~qcServerApp() override;

    // 0 after the loop ends, -1 when start-up fails (no resource folder, no
    // track file for race-track, no session), a setting is bad or the loop
    // ends on an error (said on standard error).
    s32 Run(const FcArray<FcString>& args) override;
    bool IsMainApplication() const override { return false; }
    // Stops the steps, last first, and unloads the idle module libraries.
    void Shutdown();

    bool quit = false;
    qcServer* server = nullptr;
    qcRemoteClientManager* manager = nullptr;
    FcUnicodeString server_name;
    // The module whose host device the manager makes (tests name their own).
    const char* device_module = kNetworkDeviceModule;
    // Loop turns until the loop ends by itself; 0 runs until quit or a
    // termination signal (tests).
    u32 max_turns = 0;

    // What the settings ask for.
    struct sSettings {
        // Empty: the folder "content" beside the program.
        std::string resource_dir;
        std::string track = "oval";
        u32 laps = 0;
        u32 blades = 8;
        u32 players = 1;
        u32 sleep_ms = kDefaultSleepMs;
        u32 step_ms = 0;
        float ready_timeout = 60.0f;
    };
    // From the platform settings; false with why (naming the setting and
    // its value) when one is bad.
    static bool ReadSettings(sSettings& settings, std::string& why);
    const sSettings& GetSettings() const { return m_settings; }
    // The number of events asked for so far.
    u32 GetEventCount() const { return m_events; }

private:
    static bool StartConsole(void* owner);
    static bool StartOptimiser(void* owner);
    static bool StartFileSystem(void* owner);
    static void StopFileSystem(void* owner);
    static bool StartResources(void* owner);
    static bool StartClient(void* owner);
    static void StopClient(void* owner);
    qsStartupStepList Steps();
    void DestroyServerAndManager();
    // The host's part that no console plays here: asking for events, ending
    // them and going back to the lobby.
    void RunEvents(float dt);
    // One line on standard output for each player that joined or left, each
    // race start and each return to the lobby, and the results.
    void LogChanges();
    void LogResults();

    qsStartupStep m_steps[kStepCount];
    sSettings m_settings;
    FcHostFolderMount m_resources;
    u32 m_events = 0;
    float m_resultsTime = 0.0f;
    struct sLoggedPlayer {
        bool present = false;
        std::string name;
        u32 console = 0;
    };
    sLoggedPlayer m_logged[8];
    u32 m_loggedState = 0;
    // Set when the loop ends on an error (an event that cannot be run).
    bool m_fatal = false;
};

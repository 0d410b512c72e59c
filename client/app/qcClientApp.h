#pragma once

#include "client/app/FiFramePump.h"
#include "core/CoreTypes.h"
#include "core/app/FiApp.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "sim/bodies/qsSimFrame.h"

#include <string>
#include <vector>

class FiGraphicsDevice;
class FiInputDevice;
class FiSoundDevice;
class FiStorageDevice;
class FiWindowDevice;
class qcClient;
class qcGUI;
class qcRaceReplay;
class qcRemoteClientManager;
class qcRemoteServerConnection;
class qcServer;
class qiClientOnlineManager;
class qiServerConnection;
class qcClientApp;

// Told when the application's window gains or loses the display.
class FiActivationListener {
public:
    virtual ~FiActivationListener() = default;
    virtual bool IsActive() = 0;
    virtual bool IsActiveAgain() = 0;
    virtual void Activate(u32 argument) = 0;
    virtual void Deactivate(u32 argument) = 0;
};

// One entry of the start-up table.
struct qsStartupStage {
    bool (qcClientApp::*start)();
    void (qcClientApp::*stop)();  // null: none
    const char* name;
    bool required;
};

// What the program's own options ask of the application (the game program
// fills it before it runs the application; a console passes nothing).
struct qsClientLaunchOptions {
    // 0: until the window closes.
    u64 frames = 0;
    // Every frame counts 40 ms (the session's video-capture setting).
    bool fixed_step = false;
    // Every png_every-th frame is written into png_folder (0: none).
    u32 png_every = 0;
    std::string png_folder;
    // Each stage's start and stop on standard output.
    bool trace_stages = false;
    // Each change of the client session's state on standard error.
    bool trace_states = false;
    // An event asked for at start: the track (empty: none), laps (0: the
    // server's), blades (1-8), mode (race, timetrial, hotlap, elimination).
    std::string race_track;
    u32 race_laps = 0;
    u32 race_blades = 8;
    std::string race_mode = "race";
    // Local pilots in split-screen views (1-4), each on its own pad.
    u32 race_players = 1;
    // The run's figures (start-up, race load, racing frame rate) at exit.
    bool stats = false;
    // Milliseconds slept after each frame (0: none), to pace a headless
    // fixed-step run against a real-time host.
    u32 frame_sleep_ms = 0;
    // A joining console's host address (A.B.C.D); empty: not joining by
    // address.
    std::string join_address;
    // Recordings. The last race's recording is saved when its replay
    // starts: as the save of this name ("replay.dat" in the save storage),
    // and as "attract/<track>.fab" in the content overlay. Instead of a
    // race the program plays the save of replay_name, or the object file
    // replay_file (a content name, the overlay first), once and ends; or,
    // with attract, cycles the tracks' attract recordings.
    std::string save_replay;
    bool save_attract = false;
    std::string replay_name;
    std::string replay_file;
    bool attract = false;
    // A writable folder of the save drive put in front of the content
    // tree: what the game writes beside its content goes there.
    static constexpr const char* kContentOverlay = "content/";
    bool WantsContentOverlay() const { return save_attract || attract || !replay_file.empty(); }
    bool WantsLaunchReplay() const { return attract || !replay_name.empty() || !replay_file.empty(); }

    static qsClientLaunchOptions& Get();
};

// The game's application object: brings the services up through the
// thirteen start-up stages, builds the race wiring, runs the frame loop and
// switches between the front end and a race by the client session's state.
// It is also the frame pump of long loads and the window's activation
// listener.
class qcClientApp : public FiApp, public FiActivationListener, public FiFramePump {
    FC_DECLARE_CLASS(qcClientApp);

public:
    static constexpr u32 kStageCount = 13;
    static constexpr u32 kModeLocal = 0;
    static constexpr u32 kModeJoining = 1;
    static constexpr u32 kModeHosting = 2;
    static constexpr u32 kModeDemo = 3;
    static constexpr u32 kFixedStepMs = 40;

    // A stage event for the trace: stage index, start or stop, result.
    struct sStageEvent {
        u32 stage;
        bool start;
        bool ok;

        bool operator==(const sStageEvent&) const = default;
    };

    qcClientApp();
    qcClientApp(const qcClientApp& other);
    qcClientApp& operator=(const qcClientApp&) = delete;
    ~qcClientApp() override;

    // FiApp.
    s32 Run(const FcArray<FcString>& args) override;
    bool IsMainApplication() const override { return true; }

    bool Init();
    void Shutdown();
    // One frame of the loop after PumpFrame answered true: the session's
    // update, the GUI, the switches by the session's state, the drawing.
    void RunFrame();

    // FiFramePump.
    bool PumpFrame() override;
    bool BeginFrame() override;
    void EndFrame() override;

    // FiActivationListener.
    bool IsActive() override;
    bool IsActiveAgain() override { return IsActive(); }
    void Activate(u32 argument) override;
    void Deactivate(u32 argument) override;

    // The race wiring.
    bool CreateClient();
    void DestroyClient();
    bool RestartClient();
    bool ParseNetworkMode();
    void EnterFrontEnd();
    // The client session leaves the front end when it loads a race.
    void LeaveFrontEnd() { front_end = false; }
    void RequestReplaySave(qcRaceReplay* recording);

    // The stage table and its runner.
    static const qsStartupStage* GetStartupStages();
    static bool RunStartupStages(qcClientApp* app, u32 count, const qsStartupStage* table);
    static void StopStartupStages(qcClientApp* app, u32 count, const qsStartupStage* table);

    // Stage actions.
    bool StartFileSystem();
    void StopFileSystem();
    bool StartStorageDevice();
    void StopStorageDevice();
    bool StartWindowDevice();
    void StopWindowDevice();
    bool StartGraphicsDevice();
    void StopGraphicsDevice();
    bool StartInputDevice();
    void StopInputDevice();
    bool StartSoundDevice();
    void StopSoundDevice();
    bool StartFonts();
    void StopFonts();
    bool StartPreamble();
    void StopPreamble() {}
    bool PreCacheGameData();
    void StopPreCache() {}
    bool LoadStartupResources();
    void ReleaseStartupResources();
    bool StartOnlineManager();
    void StopOnlineManager();

    // The hard-disk cache.
    static constexpr u32 kCacheMarker = 0xAABBCCDDu;
    // Whether the target is a current copy of the source: both open, equal
    // sizes, times within 3 seconds either way.
    static bool IsCachedFileCurrent(const char* source, const char* target);
    // The progress callback of the copy: a loading-screen frame.
    static u32 DrawCacheProgress(u64 total, u64 transferred, u64, u64, u32, u32, u32, u32, void* context);

    // The real frame record of the application clock.
    static FsFrameTime MakeFrameTime(float dt);

    // The services, each null while it does not exist.
    static FiStorageDevice* GetStorageDevice();
    static FiInputDevice* GetInputDevice();

    qcClient* GetClient() const { return client; }
    qcServer* GetRaceServer() const { return race_server; }
    qcGUI* GetGUI() const { return gui; }
    const std::vector<sStageEvent>& GetStageTrace() const { return m_stageTrace; }
    // Why start-up failed, for the fatal message.
    const FcString& GetFailure() const { return m_failure; }

    // Launch replays: the next one starts whenever the session is back in
    // the lobby or the front end. A single replay that cannot start, or an
    // attract cycle with nothing to show, ends the program with status 1.
    void ContinueLaunchReplay();
    // The writable content overlay (u:/content/) before the content tree.
    bool MountContentOverlay();
    u32 launch_replays_started = 0;
    u32 attract_track = 0;
    bool quit_requested = false;
    s32 exit_status = 0;

    const FcArray<FcString>* arguments = nullptr;
    u32 network_mode = kModeLocal;
    qcGUI* gui = nullptr;
    bool front_end = false;
    qcClient* client = nullptr;
    qcServer* race_server = nullptr;
    qcRemoteServerConnection* remote_server = nullptr;
    qiServerConnection* server_connection = nullptr;
    qcRemoteClientManager* remote_clients = nullptr;
    FcUnicodeString session_name;
    qsDisplayMode display_mode;
    bool active = false;

private:
    void Trace(u32 stage, bool start, bool ok);
    void Fail(const FcString& why);
    void WriteFramePng();
    void StartLaunchEvent();
    // Without a front end, a joining console looks for a session at the
    // launch options' host address and joins the first it finds.
    void SearchForLaunchSession(float dt);
    float m_searchTime = 0.0f;
    bool m_searching = false;

    std::vector<sStageEvent> m_stageTrace;
    FcString m_failure;
    u64 m_frames = 0;
    bool m_preambleFailed = false;
};

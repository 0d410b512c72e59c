#pragma once

#include "client/app/qcGuiTrace.h"
#include "client/app/qcLaunchStandIn.h"
#include "client/app/qsClientLaunchOptions.h"
#include "client/session/qiClientApplication.h"
#include "core/CoreTypes.h"
#include "core/app/FiActivationListener.h"
#include "core/app/FiApp.h"
#include "core/app/FiFramePump.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "platform/kernel/FramePacer.h"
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

// One entry of the start-up table.
struct qsStartupStage {
    bool (qcClientApp::*start)();
    void (qcClientApp::*stop)();  // null: none
    const char* name;
    bool required;
};

// The game's application object: brings the services up through the
// thirteen start-up stages, builds the race wiring, runs the frame loop and
// switches between the front end and a race by the client session's state.
// It is also the frame pump of long loads, the window's activation listener
// and what the client session asks of its application. The stage actions
// live in qcClientAppStages.cpp, the race wiring in qcClientAppWiring.cpp.
class qcClientApp : public FiApp, public FiActivationListener, public FiFramePump, public qiClientApplication {
    FC_DECLARE_CLASS(qcClientApp);

public:
    static constexpr u32 kStageCount = 13;
    static constexpr u32 kModeLocal = 0;
    static constexpr u32 kModeJoining = 1;
    static constexpr u32 kModeHosting = 2;
    static constexpr u32 kModeDemo = 3;
    static constexpr u32 kFixedStepMs = 40;
    // The frame rate of a real-time run where the display sets none (no
    // window, or a window without vertical sync): a console's 60 Hz.
    static constexpr u32 kUnsyncedFrameRate = 60;
    static constexpr const char16_t* kDefaultSessionName = u"Quintavale";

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
    // The application between a successful Init and its Shutdown (the one
    // the front end's screens act on); null outside.
    static qcClientApp* GetRunning() { return s_running; }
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
    // A network game's wiring (its session unregistered) gives way to a new
    // local one; the local wiring stays as it is. True.
    bool RestartClient();
    bool ParseNetworkMode();
    // The program's launch arguments ("connect", "demo", "server [NAME]",
    // "fullscreen"), checked before the run: false with why for any other
    // word, or two network modes.
    // A session name fits the system-link reply's 20 units with its end.
    static constexpr size_t kMaxSessionNameLength = 19;
    static bool CheckLaunchArguments(const std::vector<std::string>& args, std::string& why);
    void EnterFrontEnd() override;
    void RequestReplaySave(qcRaceReplay* recording) override;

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
    // Says why the graphics device did not start; ends the run (status 1)
    // when the player asked for that backend by name.
    void NoGraphics(FiGraphicsDevice* device);
    void StopGraphicsDevice();
    bool StartInputDevice();
    void StopInputDevice();
    bool StartSoundDevice();
    void StopSoundDevice();
    bool StartFonts();
    void StopFonts();
    bool StartPreamble();
    void StopPreamble();
    bool PreCacheGameData();
    void StopPreCache() {}
    bool LoadStartupResources();
    // What the front end loads in the "resources" stage beside the engine's
    // resources (its definition files); the front end's screens set it at
    // start-up, and its failures never stop the stage.
    using tFrontEndLoader = void (*)();
    static void SetFrontEndLoader(tFrontEndLoader loader) { s_frontEndLoader = loader; }
    // Undoes the loader when the stage stops; null: nothing.
    static void SetFrontEndRelease(tFrontEndLoader release) { s_frontEndRelease = release; }
    // What the front end does each time it is entered again (the profile
    // save after a race, until the screens that save exist); null: nothing.
    static void SetFrontEndEntered(tFrontEndLoader action) { s_frontEndEntered = action; }
    void ReleaseStartupResources();
    // The language menu that the "preamble" stage runs when the console's
    // language has no text file; it answers the chosen language's file name.
    // The front end sets it at start-up; without one the stage takes English.
    using tLanguageMenu = FcString (*)(qcClientApp& app);
    static void SetLanguageMenu(tLanguageMenu menu) { s_languageMenu = menu; }
    static tLanguageMenu GetLanguageMenu() { return s_languageMenu; }
    bool StartOnlineManager();
    void StopOnlineManager();
    // The launch options' online sign-in and hosting, once a frame.
    void UpdateOnlineLaunch();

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

    // qiClientApplication.
    qcGUI* GetGUI() const override { return gui; }
    bool IsFrontEndActive() const override { return front_end; }
    void LeaveFrontEnd() override { front_end = false; }
    const qsDisplayMode& GetDisplayMode() const override { return display_mode; }
    bool HasRemoteConsoles() const override { return remote_clients != nullptr || remote_server != nullptr; }
    bool HostsRaceServer() const override { return race_server != nullptr; }
    void RequestQuit() override { quit_requested = true; }
    void OnLastRaceReplay(qcClient& finished) override;

    const std::vector<sStageEvent>& GetStageTrace() const { return m_stageTrace; }
    // Why start-up failed, for the fatal message.
    const FcString& GetFailure() const { return m_failure; }

    // What the launch options ask in the place of the front end.
    qcLaunchStandIn launch;
    // The GUI's road on standard output (--trace-gui).
    qcGuiTrace gui_trace;
    bool quit_requested = false;
    s32 exit_status = 0;

    const FcArray<FcString>* arguments = nullptr;
    u32 network_mode = kModeLocal;
    // The launch argument "server" asked for hosting: the session is open to
    // the system link's consoles from the start.
    bool launched_as_server = false;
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
    // Records a start-up failure for the fatal message.
    void Fail(const FcString& why);
    void WriteFramePng();
    // Holds a real-time run's frames to the display's refresh (or
    // kUnsyncedFrameRate); runs that count their frames (--frames,
    // --fixed-step) go as fast as they can.
    void PaceFrame();
    // The GUI reads the client session's four local controller records
    // while a session exists.
    void HandRecordsToGUI();

    // The services the stages make (each null while it does not exist).
    static FiStorageDevice* s_storage;
    static FiInputDevice* s_input;
    static FiGraphicsDevice* s_graphics;
    static qiClientOnlineManager* s_online;
    static inline tFrontEndLoader s_frontEndLoader = nullptr;
    static inline tFrontEndLoader s_frontEndEntered = nullptr;
    static inline tFrontEndLoader s_frontEndRelease = nullptr;
    static inline tLanguageMenu s_languageMenu = nullptr;
    static inline qcClientApp* s_running = nullptr;

    std::vector<sStageEvent> m_stageTrace;
    FcString m_failure;
    u64 m_frames = 0;
    // The seconds the frames drawn so far have counted (--trace-frames).
    double m_framesSeconds = 0.0;
    platform::FramePacer m_pacer;
};

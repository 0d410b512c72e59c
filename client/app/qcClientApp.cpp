#include "client/app/qcClientApp.h"

#include "client/app/GameRegion.h"
#include "client/app/qcHardDiskCache.h"
#include "client/app/qcLoadingScreen.h"
#include "client/app/qcRunStats.h"
#include "client/app/qsGameFonts.h"
#include "cameras/qcCameraDirector.h"
#include "client/session/qcClient.h"
#include "platform/kernel/CycleSource.h"
#include "cameras/CameraLinks.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "core/object/FcModuleRegistry.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/qsAdapterInfo.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "widgets/qiWidget.h"
#include "platform/graphics/PngImage.h"
#include "platform/kernel/TerminationSignal.h"
#include "server/race/qcServer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/remote/qcRemoteClientManager.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/input/FiInputDevice.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FiResource.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "services/storage/FiStorageDevice.h"
#include "services/window/FiWindowDevice.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "track/effects/qcAirItem.h"
#include "track/effects/qcPreloadedEffectShaders.h"
#include "track/effects/qcTrailItem.h"
#include "track/engine/qcEngineConeItem.h"
#include "track/engine/qcEngineConeModelItem.h"

#include <cstdio>
#include <cstring>
#include <new>

FC_DEFINE_CLASS(qcClientApp, FiApp, GetGameModule) {}

namespace {

// The chase camera's place in the in-game camera list.
constexpr u32 kChaseCameraShot = 1;

constexpr const char* kStorageModule = "FStorageDeviceXbox";
constexpr const char* kWindowModule = "FWindowDeviceXbox";
constexpr const char* kGraphicsModule = "FGraphicsDeviceXbox";
constexpr const char* kInputModule = "FInputDeviceXbox";
constexpr const char* kSoundModule = "FSoundDeviceXbox";
constexpr const char* kOnlineModule = "qClientOnlineManagerXbox";
constexpr const char* kDiskModule = "FDiskDeviceXbox";
constexpr const char16_t kDefaultSessionName[] = u"Quintavale";

// The services the stages make, each with the module it came from.
FiStorageDevice* s_storage = nullptr;
FiInputDevice* s_input = nullptr;
FiGraphicsDevice* s_graphics = nullptr;
qiClientOnlineManager* s_online = nullptr;

const qsStartupStage kStages[qcClientApp::kStageCount] = {
    {&qcClientApp::StartFileSystem, &qcClientApp::StopFileSystem, "file system", true},
    {&qcClientApp::StartStorageDevice, &qcClientApp::StopStorageDevice, "storage device", false},
    {&qcClientApp::StartWindowDevice, &qcClientApp::StopWindowDevice, "window device", true},
    {&qcClientApp::StartGraphicsDevice, &qcClientApp::StopGraphicsDevice, "graphics device", false},
    {&qcClientApp::StartInputDevice, &qcClientApp::StopInputDevice, "input device", false},
    {&qcClientApp::StartSoundDevice, &qcClientApp::StopSoundDevice, "sound device", false},
    {&qcClientApp::CreateClient, &qcClientApp::DestroyClient, "client", true},
    {&qcClientApp::StartFonts, &qcClientApp::StopFonts, "fonts", true},
    {&qcClientApp::StartPreamble, &qcClientApp::StopPreamble, "preamble", true},
    {&qcClientApp::PreCacheGameData, &qcClientApp::StopPreCache, "pre caching game data", false},
    {&qcClientApp::LoadStartupResources, &qcClientApp::ReleaseStartupResources, "resources", true},
    {&qcClientApp::ParseNetworkMode, nullptr, "network mode", true},
    {&qcClientApp::StartOnlineManager, &qcClientApp::StopOnlineManager, "online manager", false},
};

FcString Quoted(const char* text)
{
    return FcString("\"") + text + "\"";
}

}  // namespace

qsClientLaunchOptions& qsClientLaunchOptions::Get()
{
    static qsClientLaunchOptions options;
    return options;
}

FiStorageDevice* qcClientApp::GetStorageDevice()
{
    return s_storage;
}

FiInputDevice* qcClientApp::GetInputDevice()
{
    return s_input;
}

const qsStartupStage* qcClientApp::GetStartupStages()
{
    return kStages;
}

FsFrameTime qcClientApp::MakeFrameTime(float dt)
{
    return FsFrameTime::FromSeconds(dt);
}

qcClientApp::qcClientApp() : session_name(kDefaultSessionName) {}

qcClientApp::qcClientApp(const qcClientApp& other) = default;

qcClientApp::~qcClientApp() = default;

void qcClientApp::Trace(u32 stage, bool start, bool ok)
{
    m_stageTrace.push_back({stage, start, ok});
    if (qsClientLaunchOptions::Get().trace_stages && stage < kStageCount) {
        std::printf("stage %2u %-22s %s%s%s\n", stage, kStages[stage].name, start ? "start" : "stop",
                    start ? (ok ? " ok" : " failed") : "",
                    start && !ok ? (kStages[stage].required ? " (required)" : " (optional)") : "");
        std::fflush(stdout);
    }
}

void qcClientApp::Fail(const FcString& why)
{
    if (m_failure.IsEmpty()) {
        m_failure = why;
    }
}

bool qcClientApp::RunStartupStages(qcClientApp* app, u32 count, const qsStartupStage* table)
{
    for (u32 i = 0; i < count; ++i) {
        const bool ok = (app->*table[i].start)();
        if (table == kStages) {
            app->Trace(i, true, ok);
        }
        if (!ok && table[i].required) {
            if (app->m_failure.IsEmpty()) {
                app->Fail(FcString("the start-up stage ") + Quoted(table[i].name) + " failed");
            }
            for (u32 j = i; j-- > 0;) {
                if (table[j].stop != nullptr) {
                    (app->*table[j].stop)();
                    if (table == kStages) {
                        app->Trace(j, false, true);
                    }
                }
            }
            return false;
        }
    }
    return true;
}

void qcClientApp::StopStartupStages(qcClientApp* app, u32 count, const qsStartupStage* table)
{
    for (u32 j = count; j-- > 0;) {
        if (table[j].stop != nullptr) {
            (app->*table[j].stop)();
            if (table == kStages) {
                app->Trace(j, false, true);
            }
        }
    }
}

s32 qcClientApp::Run(const FcArray<FcString>& args)
{
    arguments = &args;
    qcRunStats stats;
    FcFrameClock& clock = FcFrameClock::Global();
    if (!clock.application_running) {
        clock.application_running = true;
        clock.application_skip = true;
    }
    if (!Init()) {
        // The stages already started have been stopped; what Init made
        // whatever the stages did goes too.
        delete qcCameraDirector::Get();
        std::fprintf(stderr, "quintavale: start-up failed: %s\n", m_failure.GetChars());
        return -1;
    }
    // The loop relies on a client session; a start-up without one ends here.
    if (client == nullptr) {
        std::fprintf(stderr, "quintavale: start-up failed: no client session\n");
        Shutdown();
        return -1;
    }
    StartLaunchEvent();
    if (client->restart_event && gui != nullptr) {
        client->StartEvent(gui->race_settings);
    } else if (!front_end) {
        EnterFrontEnd();
    }
    // A rebuild of the wiring that fails leaves no client session: the loop
    // ends there rather than run without one.
    stats.NoteFrame(client->state);
    while (client != nullptr && !quit_requested && PumpFrame()) {
        RunFrame();
        if (client != nullptr) {
            stats.NoteFrame(client->state);
            if (auto* console = CastObject<fcGraphicsDeviceXbox>(s_graphics);
                console != nullptr && console->GetPlatformDevice() != nullptr) {
                stats.NoteDevice(console->GetPlatformDevice()->Counters());
            }
        }
    }
    if (qsClientLaunchOptions::Get().stats) {
        stats.Print(stdout);
    }
    if (clock.application_running) {
        clock.application_running = false;
        clock.application_frame_ms = 0;
    }
    Shutdown();
    FcModuleRegistry::Instance()->UnloadIdleLibraries();
    arguments = nullptr;
    return exit_status;
}

void qcClientApp::RunFrame()
{
    const FsFrameTime real = MakeFrameTime(FcFrameClock::Global().application_frame_seconds);
    if (client == nullptr) {
        return;
    }
    const FsFrameTime scaled = client->GetFrameTime(real);
    client->Update(real, scaled);

    // The GUI, in the front end only.
    if (front_end && gui != nullptr) {
        // The in-race menu state arrives with the in-race menus: none is
        // open, so the GUI takes its update.
        if (gui->IsOnlineGame() && s_online != nullptr && !s_online->GetErrorText().IsEmpty()) {
            gui->PushScreen(qcGUI::kScreenOnlineError, false);
        }
        gui->Update(real.dt);
    }

    if (client == nullptr) {
        return;
    }
    if (client->state == qiClientConnection::kStateFrontEnd) {
        const bool hosting = remote_clients != nullptr;
        if (network_mode != kModeLocal) {
            if (s_online != nullptr && s_online->IsSessionRegistered()) {
                s_online->UnregisterSession();
            }
            DestroyClient();
            network_mode = kModeLocal;
            CreateClient();
        }
        // Without a client session the loop cannot go on: the program ends
        // at the next pump.
        if (client == nullptr) {
            return;
        }
        if (client->restart_event && gui != nullptr) {
            client->StartEvent(gui->race_settings);
        } else if (!front_end) {
            EnterFrontEnd();
        }
        if (gui != nullptr) {
            if (!hosting) {
                gui->PushScreen(qcGUI::kScreenDisconnected, true);
            } else {
                const bool multiplayerShown = gui->BackToScreen(qcGUI::kScreenMultiplayer, false) != nullptr;
                if (!multiplayerShown) {
                    gui->BackToScreen(qcGUI::kScreenMainMenu, false);
                }
            }
        }
    } else if (client->state == qiClientConnection::kStateLobby && qsClientLaunchOptions::Get().WantsLaunchReplay()) {
        ContinueLaunchReplay();
    } else if (client->state == qiClientConnection::kStateLobby && !front_end) {
        if (client->restart_event && gui != nullptr) {
            client->StartEvent(gui->race_settings);
        } else {
            EnterFrontEnd();
        }
    }

    if (BeginFrame()) {
        if (front_end && gui != nullptr) {
            gui->Render(real.dt);
        }
        client->Render(display_mode, scaled, this);
        EndFrame();
    }
}

void qcClientApp::SearchForLaunchSession(float dt)
{
    const std::string& address = qsClientLaunchOptions::Get().join_address;
    if (remote_server == nullptr || address.empty() || remote_server->IsConnected() ||
        !remote_server->GetTarget().name.IsEmpty() || remote_server->HasGivenUp()) {
        return;
    }
    FiNetworkDeviceClient* device = remote_server->GetDevice();
    if (device == nullptr) {
        return;
    }
    if (!m_searching) {
        m_searching = device->StartSearch(FcString(address.c_str()));
        m_searchTime = 0.0f;
    }
    if (FcList<FsFoundSession>* found = remote_server->GetFoundSessions()) {
        if (found->head != nullptr) {
            // The name is the terminated wide text at the start of the record.
            const FsFoundSession& session = found->head->value;
            u32 length = 0;
            while (length < FsFoundSession::kNameUnits && session.name[length] != 0) {
                ++length;
            }
            std::string name;
            for (u32 i = 0; i < length; ++i) {
                name += static_cast<char>(session.name[i] < 128 ? session.name[i] : '?');
            }
            qsSessionTarget& target = remote_server->GetTarget();
            target.kind = 0;
            target.name = FcUnicodeString::FromString(FcString(name.c_str()));
        }
        delete found;
    }
    // A search probes a few times only: the host may not have been up yet.
    m_searchTime += dt;
    if (remote_server->GetTarget().name.IsEmpty() && m_searchTime >= 0.5f) {
        m_searchTime = 0.0f;
        device->StopSearch();
        m_searching = device->StartSearch(FcString(address.c_str()));
    }
}

void qcClientApp::EnterFrontEnd()
{
    FcMusicPlayer::Get().StopAll();
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->StopAllSounds();
    }
    // The GUI's video queue and media sets arrive with the GUI framework.
    front_end = true;
    FcMusicPlayer::Get().Play(0, "gui_music", "audio/gui");
    if (gui != nullptr && gui->current_screen != nullptr) {
        gui->transition = qcGUI::kFadingIn;
        gui->fade_accumulator = gui->second_fade_accumulator = gui->fade = 0.0f;
    }
}

bool qcClientApp::PumpFrame()
{
    if (FiWindowDevice* window = GetWindowDevice()) {
        if (!window->PumpMessages()) {
            return false;
        }
    }
    // SIGINT and SIGTERM end the program as closing its window does.
    if (platform::IsTerminationRequested()) {
        return false;
    }
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (options.frames != 0 && m_frames >= options.frames) {
        return false;
    }
    FcFrameClock& clock = FcFrameClock::Global();
    // The step is chosen before the tick it governs, so that no frame of a
    // fixed-step run counts the host's own time.
    clock.fixed_step = client != nullptr && client->video_capture_enabled ? kFixedStepMs : 0;
    clock.Tick();
    const FsFrameTime real = MakeFrameTime(clock.application_frame_seconds);
    if (active) {
        if (s_input != nullptr) {
            s_input->Update();
        }
        if (FiSoundDevice* sound = GetSoundDevice()) {
            sound->Update();
            FcMusicPlayer::Get();
        }
    }
    if (s_online != nullptr) {
        s_online->Update(real.dt);
    }
    if (race_server != nullptr) {
        if (client != nullptr && client->state == qiClientConnection::kStateStarted) {
            client->ConnectToServer(0);
        }
        race_server->Update(real);
    }
    if (remote_server != nullptr) {
        remote_server->Poll(real);
        SearchForLaunchSession(real.dt);
    }
    if (remote_clients != nullptr) {
        remote_clients->Update(real.dt);
    }
    return true;
}

bool qcClientApp::BeginFrame()
{
    if (active && s_graphics != nullptr) {
        s_graphics->BeginFrame();
    }
    return active;
}

void qcClientApp::EndFrame()
{
    if (const u32 sleep = qsClientLaunchOptions::Get().frame_sleep_ms; sleep != 0) {
        platform::SleepMs(sleep);
    }
    if (s_graphics != nullptr) {
        s_graphics->EndFrame();
        ++m_frames;
        const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
        if (options.png_every != 0 && m_frames % options.png_every == 0) {
            WriteFramePng();
        }
    }
}

void qcClientApp::WriteFramePng()
{
    auto* console = CastObject<fcGraphicsDeviceXbox>(s_graphics);
    if (console == nullptr || console->GetPlatformDevice() == nullptr) {
        return;
    }
    platform::PngImage image;
    image.width = console->GetWidth();
    image.height = console->GetHeight();
    if (!console->GetPlatformDevice()->ReadColour(console->back_buffer, image.argb)) {
        std::fprintf(stderr, "quintavale: frame %llu cannot be read back\n", static_cast<unsigned long long>(m_frames));
        return;
    }
    for (std::uint32_t& pixel : image.argb) {
        pixel |= 0xFF000000u;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(m_frames));
    const std::string& folder = qsClientLaunchOptions::Get().png_folder;
    const std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
    std::string error;
    if (!image.Write(path, error)) {
        std::fprintf(stderr, "quintavale: %s\n", error.c_str());
    }
}

bool qcClientApp::IsActive()
{
    return active && (s_graphics == nullptr || s_graphics->IsActive());
}

void qcClientApp::Activate(u32)
{
    if (s_graphics != nullptr) {
        s_graphics->Activate();
    }
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->Activate();
    }
    active = true;
}

void qcClientApp::Deactivate(u32)
{
    if (s_graphics != nullptr) {
        s_graphics->Deactivate();
    }
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->Deactivate();
    }
    active = false;
}

void qcClientApp::RequestReplaySave(qcRaceReplay* recording)
{
    if (gui == nullptr) {
        return;
    }
    if (recording != nullptr) {
        gui->pending_replay_save = recording;
    }
    gui->replay_to_overwrite = FcUnicodeString(u"");
}

bool qcClientApp::Init()
{
    const bool ok = RunStartupStages(this, kStageCount, kStages);
    if (ok) {
        active = true;
        qiWidget::InitScreenMetrics(display_mode);
        gui = qcGUI::Create();
        if (gui != nullptr) {
            gui->app = this;
        }
    }
    // The director makes itself the global one; null when memory runs out.
    if (qcCameraDirector::Get() == nullptr) {
        new (std::nothrow) qcCameraDirector();
    }
    static const bool templatesLoaded = [] {
        GetBladeSimTemplates().LoadBladeSimTemplates();
        return true;
    }();
    (void)templatesLoaded;
    return ok;
}

void qcClientApp::Shutdown()
{
    delete qcCameraDirector::Get();
    StopStartupStages(this, kStageCount, kStages);
    if (gui != nullptr) {
        gui->Destroy();
        gui = nullptr;
    }
}

// --- Stage actions ---------------------------------------------------------

bool qcClientApp::StartFileSystem()
{
    FiFileVolume* volume = CreateFileVolume(kDiskModule);
    if (volume == nullptr) {
        Fail(FcString("no disk volume in the module ") + Quoted(kDiskModule));
        return false;
    }
    FcFileVolumeList::Instance().Append(volume);
    // The content folder is the disc's game folder itself.
    volume->SetBasePath(qcHardDiskCache::kDiscBasePath);
    if (qsClientLaunchOptions::Get().WantsContentOverlay() && !MountContentOverlay()) {
        Fail("the content overlay could not be made");
        return false;
    }
    return true;
}

void qcClientApp::StopFileSystem()
{
    FcFileVolumeList& list = FcFileVolumeList::Instance();
    while (list.GetCount() != 0) {
        if (FiFileVolume* volume = list.PopFront()) {
            volume->Destroy();
        }
    }
}

bool qcClientApp::StartStorageDevice()
{
    s_storage = CreateDevice<FiStorageDevice>(kStorageModule);
    return s_storage != nullptr;
}

void qcClientApp::StopStorageDevice()
{
    DestroyDevice(s_storage, kStorageModule);
}

bool qcClientApp::StartWindowDevice()
{
    FiWindowDevice* window = CreateWindowDevice(kWindowModule);
    if (window == nullptr) {
        Fail(FcString("no window device in the module ") + Quoted(kWindowModule));
        return false;
    }
    bool windowed = true;
    if (arguments != nullptr) {
        for (const FcString& arg : *arguments) {
            if (arg == FcString("fullscreen")) {
                windowed = false;
            }
        }
    }
    if (!window->Open(static_cast<FiActivationListener*>(this), "Quintavale", 640, 480, windowed, 0, 0)) {
        DestroyDevice(window, kWindowModule);
        Fail("the window cannot be opened");
        return false;
    }
    SetWindowDevice(window);
    return true;
}

void qcClientApp::StopWindowDevice()
{
    FiWindowDevice* window = GetWindowDevice();
    if (window == nullptr) {
        return;
    }
    window->Close();
    SetWindowDevice(nullptr);
    DestroyDevice(window, kWindowModule);
}

bool qcClientApp::StartGraphicsDevice()
{
    FiGraphicsDevice* device = CreateGraphicsDevice(kGraphicsModule);
    if (device == nullptr) {
        return false;
    }
    FiWindowDevice* window = GetWindowDevice();
    if (!device->Init(window != nullptr ? window->GetNativeHandle() : nullptr)) {
        DestroyDevice(device, kGraphicsModule);
        return false;
    }
    const bool windowed = window != nullptr && window->IsWindowed();
    const FcArray<qsAdapterInfo>& adapters = device->GetAdapterInfo();
    bool chosen = false;
    qsDisplayMode mode;
    if (adapters.count != 0) {
        const qsAdapterInfo adapter = adapters[0];
        chosen = ChooseDisplayMode(adapter, mode);
        device->SelectAdapter(adapter);
    }
    if (!windowed && chosen) {
        device->SetDisplayMode(mode);
        display_mode = mode;
    } else {
        device->UseDefaultDisplayMode();
    }
    if (!device->Open()) {
        device->Shutdown();
        DestroyDevice(device, kGraphicsModule);
        return false;
    }
    s_graphics = device;
    SetApplicationGraphicsDevice(device);
    FcPrimitiveBatch::Get();
    return true;
}

void qcClientApp::StopGraphicsDevice()
{
    if (s_graphics == nullptr) {
        return;
    }
    // The resources that hold device objects go before the device.
    qcLoadingScreen::Get().ReleaseArt();
    s_graphics->Close();
    s_graphics->Shutdown();
    SetApplicationGraphicsDevice(nullptr);
    DestroyDevice(s_graphics, kGraphicsModule);
}

bool qcClientApp::StartInputDevice()
{
    s_input = CreateInputDevice(kInputModule);
    if (s_input == nullptr) {
        return false;
    }
    FiWindowDevice* window = GetWindowDevice();
    if (!s_input->Init(window != nullptr ? window->GetNativeHandle() : nullptr)) {
        DestroyDevice(s_input, kInputModule);
        return false;
    }
    // The controller set and its controllers find the device here.
    SetInputDevice(s_input);
    return true;
}

void qcClientApp::StopInputDevice()
{
    if (s_input == nullptr) {
        return;
    }
    SetInputDevice(nullptr);
    s_input->Shutdown();
    DestroyDevice(s_input, kInputModule);
}

bool qcClientApp::StartSoundDevice()
{
    FiSoundDevice* sound = CreateSoundDevice(kSoundModule);
    if (sound == nullptr) {
        return false;
    }
    FiWindowDevice* window = GetWindowDevice();
    if (!sound->Init(window != nullptr ? window->GetNativeHandle() : nullptr, nullptr)) {
        DestroyDevice(sound, kSoundModule);
        return false;
    }
    sound->SetVolume(0, 0.8f);
    sound->SetVolume(2, 0.8f);
    sound->SetVolume(1, 0.8f);
    sound->Activate();
    SetSoundDevice(sound);
    return true;
}

void qcClientApp::StopSoundDevice()
{
    FiSoundDevice* sound = GetSoundDevice();
    if (sound == nullptr) {
        return;
    }
    FcMusicPlayer::Get().DestroySounds();
    sound->Shutdown();
    SetSoundDevice(nullptr);
    DestroyDevice(sound, kSoundModule);
}

bool qcClientApp::StartFonts()
{
    LoadGameFonts(GetGameFonts());
    return true;
}

void qcClientApp::StopFonts()
{
    ReleaseGameFonts(GetGameFonts());
}

bool qcClientApp::StartPreamble()
{
    FcString language = GetLanguageName();
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    if (!(language == FcString("unknown")) && registry.Load(FcString("text/") + language + ".csv")) {
        return true;
    }
    // The boot-time language menu arrives with the front end: English.
    language = "english";
    const FcString file = FcString("text/") + language + ".csv";
    if (registry.Load(file)) {
        return true;
    }
    Fail(FcString("the localised text ") + Quoted(file.GetChars()) + " cannot be read");
    return false;
}

bool qcClientApp::PreCacheGameData()
{
    qcHardDiskCache cache;
    cache.Run(&qcClientApp::DrawCacheProgress);
    return true;
}

bool qcClientApp::IsCachedFileCurrent(const char* source, const char* target)
{
    return qcHardDiskCache::IsCachedFileCurrent(source, target);
}

u32 qcClientApp::DrawCacheProgress(u64, u64, u64, u64, u32, u32, u32, u32, void*)
{
    if (s_graphics != nullptr) {
        s_graphics->BeginFrame();
        qcLoadingScreen::Get().Draw("gui_loading", false, 1);
        s_graphics->EndFrame();
    }
    return 0;
}

bool qcClientApp::LoadStartupResources()
{
    // The progress database's definitions arrive with the front end; the
    // files are checked to be there.
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->LoadBank("audio/music");
    }
    // The GUI's media: its textures, cues and previews, in front-end mode.
    if (GetGUIMediaManager() == nullptr) {
        if (auto* media = new (std::nothrow) qcGUIMediaManager) {
            SetGUIMediaManager(media);
            media->SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd);
        }
    }
    // The effects' shared shaders, those the front end's content preloads
    // for them (else their own files), once a run.
    if (GetGUIMediaManager() != nullptr) {
        qcPreloadedEffectShaders::Load();
    }
    qcTrailItem::AcquireShader();
    qcAirItem::AcquireShader();
    if (s_graphics != nullptr) {
        s_graphics->InitScreenEffects();
    }
    // The engines' shared shader and flame scenes, before any blade is read.
    qcEngineConeItem::AcquireShader();
    qcEngineConeModelItem::LoadSharedScenes();
    if (client != nullptr) {
        client->LoadHudArt();
    }
    return true;
}

void qcClientApp::ReleaseStartupResources()
{
    qcEngineConeModelItem::ReleaseSharedScenes();
    qcEngineConeItem::ReleaseShader();
    qcPreloadedEffectShaders::Release();
    delete GetGUIMediaManager();
    SetGUIMediaManager(nullptr);
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->UnloadBank("audio/music");
    }
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
}

bool qcClientApp::StartOnlineManager()
{
    auto* manager = static_cast<qiClientOnlineManager*>(
        FcModuleRegistry::Instance()->CreateInModule(qiClientOnlineManager::GetStaticClass(), kOnlineModule));
    if (manager == nullptr) {
        return false;
    }
    if (!manager->Startup()) {
        FiObject* object = manager;
        FcModuleRegistry::Instance()->DestroyInModule(object, kOnlineModule);
        return false;
    }
    s_online = manager;
    SetClientOnlineManager(manager);
    if (client != nullptr) {
        manager->SetClient(client);
    }
    return true;
}

void qcClientApp::StopOnlineManager()
{
    if (s_online == nullptr) {
        return;
    }
    s_online->Shutdown();
    SetClientOnlineManager(nullptr);
    FiObject* object = s_online;
    s_online = nullptr;
    FcModuleRegistry::Instance()->DestroyInModule(object, kOnlineModule);
}

// --- The race wiring ---------------------------------------------------------

bool qcClientApp::ParseNetworkMode()
{
    network_mode = kModeLocal;
    if (arguments == nullptr) {
        return true;
    }
    const FcArray<FcString>& args = *arguments;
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
            session_name = i + 1 < args.count ? FcUnicodeString::FromString(args[i + 1])
                                              : FcUnicodeString(kDefaultSessionName);
            return true;
        }
    }
    return true;
}

bool qcClientApp::CreateClient()
{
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
            client->server = remote_server;
            remote_server->SetClient(client);
            if (client->Start(this)) {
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
            client->server = race_server;
            remote_clients->SetServer(race_server);
            if (client->Start(this)) {
                if (s_online != nullptr && !s_online->GetSignedInName().IsEmpty()) {
                    session_name = FcUnicodeString::FromString(s_online->GetSignedInName());
                }
                // The profile's player name arrives with the front end.
                const bool systemLink = gui != nullptr && gui->system_link;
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
    if (client != nullptr) {
        client->video_capture_enabled = qsClientLaunchOptions::Get().fixed_step;
        if (qcClient::GetHudArtLoadCount() != 0) {
            client->LoadHudArt();
        }
        client->HandleControllerChanges();
    }
    if (gui != nullptr) {
        gui->FindLockedController();
    }
    return ok;
}

void qcClientApp::DestroyClient()
{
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
    if (remote_clients != nullptr) {
        remote_clients->StopHosting();
        remote_clients->Destroy();
        remote_clients = nullptr;
    }
    if (client != nullptr) {
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        client = nullptr;
    }
    server_connection = nullptr;
}

bool qcClientApp::RestartClient()
{
    if (network_mode != kModeLocal) {
        if (s_online != nullptr && s_online->IsSessionRegistered()) {
            s_online->UnregisterSession();
        }
        DestroyClient();
        network_mode = kModeLocal;
        CreateClient();
    }
    return true;
}

void qcClientApp::StartLaunchEvent()
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (client == nullptr || gui == nullptr || options.race_track.empty()) {
        return;
    }
    // The client stage ran before the launch arguments named the network
    // mode: a joining or hosting console gets its wiring now.
    if (!options.join_address.empty()) {
        network_mode = kModeJoining;
    }
    const bool networked = network_mode == kModeJoining || network_mode == kModeHosting;
    if (networked && remote_server == nullptr && remote_clients == nullptr) {
        DestroyClient();
        if (!CreateClient() || client == nullptr) {
            return;
        }
    }
    qsRaceSettings& race = gui->race_settings;
    race = qsRaceSettings{};
    race.name = options.race_track.c_str();
    // The field holds at least the local pilots.
    race.wanted_players = options.race_blades < options.race_players ? options.race_players : options.race_blades;
    client->launch_players = options.race_players;
    race.lap_count = options.race_laps;
    race.time_trial = options.race_mode == "timetrial" ? 1 : 0;
    race.hot_lap = options.race_mode == "hotlap" ? 1 : 0;
    race.elimination = options.race_mode == "elimination" ? 1 : 0;
    // A joining or hosting console plays a network game.
    race.online = networked ? 1 : 0;
    // The launch event is watched from behind the blade.
    for (u32 view = 0; view < 4; ++view) {
        SetChosenCamera(view, kChaseCameraShot);
    }
    // Until the front end exists, the event is asked for again whenever the
    // session is back in the lobby.
    client->restart_event = true;
}

// The application's start-up stages: the table, its runner and each
// stage's start and stop.
#include "client/app/qcClientApp.h"

#include "client/app/qcHardDiskCache.h"
#include "client/app/qcOnlineLaunchStandIn.h"
#include "client/app/qcVoiceLaunchStandIn.h"
#include "client/session/qcClient.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "core/object/FcModuleRegistry.h"
#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/qsAdapterInfo.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/fcMovieScreenXbox.h"
#include "gui/GameRegion.h"
#include "gui/qcDisplayMaps.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcLoadingScreen.h"
#include "gui/qsGameFonts.h"
#include "platform/graphics/GlContext.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/input/PadCalls.h"
#include "platform/settings/PlatformSettings.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/input/FiInputDevice.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/movie/FiMovieScreen.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FiResource.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "services/storage/FiStorageDevice.h"
#include "services/window/FiWindowDevice.h"
#include "track/effects/qcAirItem.h"
#include "track/effects/qcPreloadedEffectShaders.h"
#include "track/effects/qcTrailItem.h"
#include "track/engine/qcEngineConeItem.h"
#include "track/engine/qcEngineConeModelItem.h"

#include <cstdio>
#include <new>
#include <set>
#include <string>


namespace {

constexpr const char* kStorageModule = "FStorageDeviceXbox";
constexpr const char* kWindowModule = "FWindowDeviceXbox";
constexpr const char* kGraphicsModule = "FGraphicsDeviceXbox";
constexpr const char* kInputModule = "FInputDeviceXbox";
constexpr const char* kSoundModule = "FSoundDeviceXbox";
constexpr const char* kOnlineModule = "qClientOnlineManagerXbox";
constexpr const char* kDiskModule = "FDiskDeviceXbox";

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

FiStorageDevice* qcClientApp::s_storage = nullptr;
FiInputDevice* qcClientApp::s_input = nullptr;
FiGraphicsDevice* qcClientApp::s_graphics = nullptr;
qiClientOnlineManager* qcClientApp::s_online = nullptr;

const qsStartupStage* qcClientApp::GetStartupStages()
{
    return kStages;
}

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
    if (!qcLaunchStandIn::MountContentOverlay()) {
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
    SetApplicationStorageDevice(s_storage);
    return s_storage != nullptr;
}

void qcClientApp::StopStorageDevice()
{
    SetApplicationStorageDevice(nullptr);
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

void qcClientApp::NoGraphics(FiGraphicsDevice* device)
{
    // The game can run without a picture, but never without saying so; a
    // backend asked for by name that cannot start ends the run.
    const auto* console = CastObject<fcGraphicsDeviceXbox>(device);
    const std::string why = console != nullptr ? console->GetLastError() : std::string("no reason given");
    const std::string backend = platform::PlatformSettings::Instance().Get("graphics", "auto");
    // With a display "auto" means a window: one that cannot open ends the run
    // as the named backends do (only "--graphics headless" plays unseen).
    if (backend == "auto" && platform::GlContext::CanOpenWindow()) {
        std::fprintf(stderr, "quintavale: no window could be opened: %s (--graphics headless plays without one)\n",
                     why.c_str());
        exit_status = 1;
        quit_requested = true;
        return;
    }
    if (backend == "window" || backend == "headless") {
        std::fprintf(stderr, "quintavale: --graphics %s: %s\n", backend.c_str(), why.c_str());
        exit_status = 1;
        quit_requested = true;
        return;
    }
    std::fprintf(stderr, "quintavale: no graphics device (%s): nothing is drawn\n", why.c_str());
}

namespace {

// The open graphics device as the movie device's screen (the front end's
// films draw through it).
fcMovieScreenXbox* s_movieScreen = nullptr;

} // namespace

bool qcClientApp::StartGraphicsDevice()
{
    FiGraphicsDevice* device = CreateGraphicsDevice(kGraphicsModule);
    if (device == nullptr) {
        return false;
    }
    FiWindowDevice* window = GetWindowDevice();
    if (!device->Init(window != nullptr ? window->GetNativeHandle() : nullptr)) {
        NoGraphics(device);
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
        NoGraphics(device);
        device->Shutdown();
        DestroyDevice(device, kGraphicsModule);
        return false;
    }
    s_graphics = device;
    SetApplicationGraphicsDevice(device);
    if (auto* console = dynamic_cast<fcGraphicsDeviceXbox*>(device)) {
        // Nothing in the application reads the recording backend's call log:
        // kept, it grows with every frame, and its copies as it grows stall a
        // long run's frames for seconds (a network peer then times out).
        if (auto* recording = dynamic_cast<platform::RecordingDevice*>(console->GetPlatformDevice())) {
            recording->SetLogging(false);
            recording->ClearCalls();
        }
        s_movieScreen = new (std::nothrow) fcMovieScreenXbox(*console);
        SetMovieScreen(s_movieScreen);
    }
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
    SetMovieScreen(nullptr);
    delete s_movieScreen;
    s_movieScreen = nullptr;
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
        // Sound switched off is no news; a device that is missing is.
        if (platform::PlatformSettings::Instance().Get("audio", "auto") != "none") {
            std::fprintf(stderr, "quintavale: no sound device could be opened: the game runs silent\n");
        }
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

namespace {

// The languages a console can have, in the language menu's order.
constexpr const char* kLanguageFiles[] = {"english", "german", "french", "spanish", "italian"};

FcString TextFileOf(const FcString& language)
{
    return FcString("text/") + language + ".csv";
}

// The language's text file, whole and holding texts; a file that is there
// but cannot be used is said, and the caller goes on without it.
bool LoadUsableText(FcLocalisedStringRegistry& registry, const FcString& file)
{
    const bool loaded = registry.Load(file);
    if (loaded && registry.GetLoadProblem().IsEmpty()) {
        return true;
    }
    if (!registry.GetLoadProblem().IsEmpty()) {
        WarnContentUnusable(file.GetChars(), "damaged", registry.GetLoadProblem().GetChars());
    }
    return false;
}

// Whether any language's text file can be used, read into a table of its
// own so that the program's stays as it is.
bool AnyLanguageReadable()
{
    for (const char* language : kLanguageFiles) {
        FcLocalisedStringRegistry probe;
        if (probe.Load(TextFileOf(FcString(language))) && probe.GetLoadProblem().IsEmpty()) {
            return true;
        }
    }
    return false;
}

void AddKey(std::set<u32>& keys, const FcString& key)
{
    if (!key.IsEmpty()) {
        FcString lower = key;
        lower.ToLower();
        keys.insert(CrcOfName(lower.GetChars()));
    }
}

// A file cut short at a line end reads as a whole file with fewer texts: the
// texts the other languages' files hold, and those the game's own tables
// name (pilots, blades, tracks), that the loaded language lacks are counted
// and said, so that keys on the screens have a reason on standard error.
void WarnMissingTexts(const FcLocalisedStringRegistry& registry, const FcString& language)
{
    std::set<u32> wanted;
    for (const char* other : kLanguageFiles) {
        if (language == other) {
            continue;
        }
        FcLocalisedStringRegistry probe;
        if (!probe.Load(TextFileOf(FcString(other)))) {
            continue;
        }
        for (auto it = probe.map.Begin(); it.node != nullptr; probe.map.Next(it)) {
            wanted.insert(it.node->key);
        }
    }
    const qcDisplayMaps::tBladeMap& blades = qcDisplayMaps::BladeMap();
    for (auto it = blades.Begin(); it.node != nullptr; blades.Next(it)) {
        AddKey(wanted, it.node->value.player_name_key);
        AddKey(wanted, it.node->value.player_slogan_key);
        AddKey(wanted, it.node->value.blade_name_key);
        AddKey(wanted, it.node->value.blade_slogan_key);
    }
    const qcDisplayMaps::tTrackMap& tracks = qcDisplayMaps::TrackMap();
    for (auto it = tracks.Begin(); it.node != nullptr; tracks.Next(it)) {
        AddKey(wanted, it.node->value.name_key);
        AddKey(wanted, it.node->value.slogan_key);
    }
    u32 missing = 0;
    for (const u32 key : wanted) {
        missing += registry.map.Find(key) == nullptr ? 1 : 0;
    }
    if (missing != 0) {
        std::fprintf(stderr,
                     "warning: %s: %u of %zu texts missing (texts the other languages have or the game asks for): "
                     "their keys will be shown in their place\n",
                     TextFileOf(language).GetChars(), missing, wanted.size());
    }
}

}  // namespace

bool qcClientApp::StartPreamble()
{
    FcString language = GetLanguageName();
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    if (!(language == FcString("unknown")) && LoadUsableText(registry, TextFileOf(language))) {
        WarnMissingTexts(registry, language);
        return true;
    }
    // A console with no language, or one whose text cannot be read (English
    // included: a disc may hold other languages only): the player chooses.
    // Nobody can choose when no language's text can be read at all, or when
    // the run has no pads that could ever answer; English is then the last
    // resort, as it is when the chosen file cannot be read either.
    if (!AnyLanguageReadable()) {
        Fail("no language's text file can be read (text/english.csv, text/german.csv, text/french.csv, "
             "text/spanish.csv, text/italian.csv)");
        return false;
    }
    const bool anyInput = platform::GetPadCalls().MayHaveInput();
    FcString chosen("english");
    if (s_languageMenu != nullptr && anyInput) {
        chosen = s_languageMenu(*this);
        if (!(chosen == FcString("english")) && LoadUsableText(registry, TextFileOf(chosen))) {
            WarnMissingTexts(registry, chosen);
            return true;
        }
    }
    const FcString file("text/english.csv");
    if (registry.Load(file)) {
        // Keys in place of what cannot be read.
        if (!registry.GetLoadProblem().IsEmpty()) {
            std::fprintf(stderr, "warning: %s: keys will be shown in place of texts\n",
                         registry.GetLoadProblem().GetChars());
        }
        WarnMissingTexts(registry, FcString("english"));
        return true;
    }
    if (!anyInput) {
        Fail(FcString("the localised text ") + Quoted(file.GetChars()) +
             " cannot be read, and with no pads no other language can be chosen");
    } else {
        Fail(FcString("the localised text ") + Quoted(TextFileOf(chosen).GetChars()) + " cannot be read");
    }
    return false;
}

void qcClientApp::StopPreamble()
{
    // The text belongs to this run of the application: a later one in the
    // same process (a test's, or a restart) starts from an empty table, as a
    // fresh program does, and never reads this run's language.
    GetLocalisedStringRegistry().map.Clear();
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
    if (s_frontEndLoader != nullptr) {
        s_frontEndLoader();
    }
    if (client != nullptr) {
        client->LoadHudArt();
    }
    return true;
}

void qcClientApp::ReleaseStartupResources()
{
    if (s_frontEndRelease != nullptr) {
        s_frontEndRelease();
    }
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

namespace {

qcOnlineLaunchStandIn s_onlineLaunch;
qcVoiceLaunchStandIn s_voiceLaunch;

// The manager learns of a system-link race from the GUI, which lies above it.
bool IsSystemLinkRace(const qcClient* client)
{
    return client->app != nullptr && client->app->GetGUI() != nullptr && client->app->GetGUI()->system_link;
}

} // namespace

void qcClientApp::UpdateOnlineLaunch()
{
    if (s_online != nullptr) {
        s_onlineLaunch.Update(*s_online);
        s_voiceLaunch.Update(*s_online, client);
    }
}

bool qcClientApp::StartOnlineManager()
{
    qiClientOnlineManager::SetSystemLinkQuery(&IsSystemLinkRace);
    auto* manager = static_cast<qiClientOnlineManager*>(
        FcModuleRegistry::Instance()->CreateObjectFromModule(qiClientOnlineManager::GetStaticClass(), kOnlineModule));
    if (manager == nullptr) {
        return false;
    }
    // Without the service the manager is kept all the same: system link
    // finds its sessions and carries its voice through it, and every
    // service call answers as for a console that cannot reach the service.
    manager->Startup();
    s_online = manager;
    SetClientOnlineManager(manager);
    if (client != nullptr) {
        manager->SetClient(client);
    }
    s_onlineLaunch.Start(*manager);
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

/*
 * Hosts races as a program without a console of its own. Run reads the settings, brings up five
 * startup steps, loops until it is told to stop, and then stops the steps. Each turn updates the
 * manager first, then the server, then RunEvents, which takes the server from lobby to race to
 * results and back, and last LogChanges, which prints what differs from the turn before. The steps
 * are static functions that receive the app as their owner pointer. StartClient creates the server
 * and the manager, and DestroyServerAndManager is where both are released.
 */
#include "server/remote/qcServerApp.h"

#include "core/app/AppRunner.h"
#include "core/files/FiFileVolume.h"
#include "core/files/FiInputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/time/FcFrameClock.h"
#include "platform/files/HostPaths.h"
#include "platform/kernel/CycleSource.h"
#include "platform/kernel/Language.h"
#include "platform/kernel/TerminationSignal.h"
#include "platform/settings/PlatformSettings.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/remote/qcRemoteClientManager.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/track/TrackFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

FC_DEFINE_CLASS(qcServerApp, FiApp, GetGameModule) {}

namespace {

// The program-wide application-running flags that the client application
// sets at its start.
bool s_applicationRunning[2] = {false, false};

// A whole number from lo to hi from the named setting, or its default.
bool ReadNumber(const char* name, u32 lo, u32 hi, u32& out, std::string& why)
{
    const std::string text = platform::PlatformSettings::Instance().Get(name, "");
    if (text.empty()) {
        // An unset value is no error: out is left alone, so the caller's default stands.
        return true;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The first character must be a digit because strtoull also accepts leading blanks and signs,
    // and would turn "-1" into a huge number. The end test refuses "5x". A number too long for the
    // type comes back as the largest value and fails the upper bound.
    if (text[0] < '0' || text[0] > '9' || end == nullptr || *end != '\0' || value < lo || value > hi) {
        why = std::string(name) + " '" + text + "': a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi) + " is wanted";
        return false;
    }
    out = static_cast<u32>(value);
    return true;
}

// How a player is named in the log: its profile's name, else its
// character's number (the AI players carry no name).
std::string LogName(const qcServerPlayer& player)
{
    std::string name = player.profile.name.GetChars();
    if (name.empty()) {
        return "AI " + std::to_string(player.profile.character);
    }
    // The AI players carry their pilot's text key: the pilot's name is its
    // end.
    const std::string key = "player_short_";
    // Searching from position 0 tests the start of the name only, so "player_short_vega" becomes
    // "Vega". A name that is just the key is kept whole, which also means name[0] exists below.
    if (name.rfind(key, 0) == 0 && name.size() > key.size()) {
        name = name.substr(key.size());
        // Goes through unsigned char because toupper is undefined for negative values, which a
        // plain char can hold.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

// "m:ss.hh" of a race time in seconds.
std::string LogTime(float seconds)
{
    // Rounds to hundredths once, before splitting, so 59.999 gives "1:00.00" and never "0:60.00".
    // A time of 83.456 becomes 8346 hundredths and prints as "1:23.46". Zero, negative and NaN
    // times print as zero.
    const long hundredths = seconds > 0.0f ? static_cast<long>(seconds * 100.0f + 0.5f) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
    return text;
}

// One line of the log on standard output, at once: whoever reads the log
// (a person, a test) sees each event as it happens.
void LogLine(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

qcServerApp::qcServerApp() : server_name(u"Quintavale server")
{
    // The order matters: StartResources opens the track through the volume that StartFileSystem
    // mounted. A null second entry marks a step with nothing to undo.
    m_steps[0] = {StartConsole, nullptr, "console", false};
    m_steps[1] = {StartOptimiser, nullptr, "optimiser", false};
    // Without its files, its track or its session the server cannot work:
    // those steps are required.
    m_steps[2] = {StartFileSystem, StopFileSystem, "file system", true};
    m_steps[3] = {StartResources, nullptr, "resources", true};
    m_steps[4] = {StartClient, StopClient, "client", true};
}

qcServerApp::~qcServerApp()
{
    // Covers an app destroyed without a completed Run. After a normal stop both pointers are
    // already null and this does nothing.
    DestroyServerAndManager();
}

// The settings passed in carry the defaults, and each named value found replaces one. The first
// bad value ends the reading with its reason in why; values read before it are already stored.
bool qcServerApp::ReadSettings(sSettings& settings, std::string& why)
{
    platform::PlatformSettings& values = platform::PlatformSettings::Instance();
    // The program's own content folder is used only when the caller gave none, and serves as the
    // default for the named setting.
    if (settings.resource_dir.empty()) {
        settings.resource_dir = platform::HostPaths::ProgramContentFolder();
    }
    settings.resource_dir = values.Get("resource-dir", settings.resource_dir);
    if (settings.resource_dir.empty()) {
        why = "resource-dir '': a folder is wanted";
        return false;
    }
    // Host paths keep their case; only the separators are made one.
    for (char& c : settings.resource_dir) {
        c = c == '\\' ? '/' : c;
    }
    const std::string track = values.Get("race-track", settings.track);
    FcString name;
    FcString error;
    // The normalised name is what gets stored, so the file check in StartResources and the load in
    // RunEvents work from the same spelling.
    if (!NormaliseTrackName(track.c_str(), name, error)) {
        why = "race-track '" + track + "': " + error.GetChars();
        return false;
    }
    settings.track = name.GetChars();
    // The chain stops at the first failure, so why describes that setting and is not overwritten
    // by a later one.
    return ReadNumber("race-laps", 0, 255, settings.laps, why) &&
           ReadNumber("race-blades", 1, 8, settings.blades, why) &&
           ReadNumber("race-players", 1, 8, settings.players, why) &&
           ReadNumber("server-sleep-ms", 0, 1000, settings.sleep_ms, why) &&
           ReadNumber("server-step-ms", 0, 100, settings.step_ms, why) &&
           qcServer::ReadReadyTimeout(settings.ready_timeout, why);
}

// Starting and stopping both use this list. The owner given here is the pointer each step casts
// back to qcServerApp.
qsStartupStepList qcServerApp::Steps()
{
    qsStartupStepList list;
    list.owner = this;
    list.count = kStepCount;
    list.steps = m_steps;
    return list;
}

bool qcServerApp::StartConsole(void*)
{
    return true;
}

bool qcServerApp::StartOptimiser(void*)
{
    FcArray<FcString> args;
    args.Add(FcString("resource/"));
    // An exit code of 0 counts as success. The step is not marked as required, so a failed run
    // does not keep the server from starting.
    return RunApplicationByName("Optimise", "fcOptimiser", args) == 0;
}

bool qcServerApp::StartFileSystem(void* owner)
{
    qcServerApp& app = *static_cast<qcServerApp*>(owner);
    FcString error;
    if (!app.m_resources.Mount(app.m_settings.resource_dir, error)) {
        std::fprintf(stderr, "qvserver: resource folder %s\n", error.GetChars());
        return false;
    }
    app.m_resources.GetVolume()->SetWritable(true);
    return true;
}

void qcServerApp::StopFileSystem(void* owner)
{
    // Only the volume this step put on the list: others may share it.
    static_cast<qcServerApp*>(owner)->m_resources.Unmount();
}

// Checks at startup that the configured track can be opened, so a wrong name is reported before
// any console joins and not at the first event.
bool qcServerApp::StartResources(void* owner)
{
    // The track of its events is there from the start, or none could run.
    const qcServerApp& app = *static_cast<qcServerApp*>(owner);
    FcString fileName;
    FcString error;
    if (!MakeTrackFileName(FcString(app.m_settings.track.c_str()), fileName, error)) {
        std::fprintf(stderr, "qvserver: race-track '%s': %s\n", app.m_settings.track.c_str(), error.GetChars());
        return false;
    }
    // The file is opened only to prove that it exists; nothing is read from it here. The caller
    // owns the returned reader, hence the delete below.
    FiInputFile* file = app.m_resources.GetVolume() != nullptr ? app.m_resources.GetVolume()->OpenRead(fileName)
                                                                : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "qvserver: race-track '%s': no track file %s in the resource folder %s\n",
                     app.m_settings.track.c_str(), fileName.GetChars(), app.m_settings.resource_dir.c_str());
        return false;
    }
    delete file;
    // The name the server gives a player whose console sent none ("Player
    // 8", which every console shows) is a text of the language.
    GetLocalisedStringRegistry().LoadLanguage(platform::GetLanguage());
    // Nothing is drawn here: textures, fonts and scene nodes are not read.
    for (const char* name : {"FiTextureImage", "FcFont", "FiSceneNode"}) {
        // A class that is not registered in this program is passed over. The policy is set on the
        // class itself, so it holds for every later load, and it has to be in place before
        // RunEvents loads a track.
        if (FiClass* c = FcModuleRegistry::Instance()->FindClass(name)) {
            c->load_policy = FiClass::kLoadSkip;
        }
    }
    return true;
}

// Succeeds only when the manager and the server both exist and hosting has begun. The device
// module and the server are handed to the manager before StartHosting, which needs them in place.
bool qcServerApp::StartClient(void* owner)
{
    qcServerApp& app = *static_cast<qcServerApp*>(owner);
    app.manager = qcRemoteClientManager::Create();
    app.server = qcServer::Create();
    bool started = false;
    if (app.manager != nullptr && app.server != nullptr) {
        app.manager->device_module = app.device_module;
        app.manager->SetServer(app.server);
        // No console of its own: the first console to join is connection 0.
        if (app.manager->StartHosting(app.server_name, false, true)) {
            app.server->Reset();
            started = true;
        }
    }
    if (!started) {
        // The manager's own message is preferred; the general text serves when there is no manager
        // or it gave no reason.
        const std::string why = app.manager != nullptr && !app.manager->GetStartError().empty()
                                    ? app.manager->GetStartError()
                                    : std::string("no network device, or it refused");
        std::fprintf(stderr, "qvserver: the session could not be hosted: %s\n", why.c_str());
        // Releases whichever of the two was created, so a failed step leaves both pointers null.
        app.DestroyServerAndManager();
    }
    return started;
}

void qcServerApp::StopClient(void* owner)
{
    qcServerApp& app = *static_cast<qcServerApp*>(owner);
    if (app.server != nullptr) {
        // The server is shut down while the manager still exists; only then are both released.
        app.server->Shutdown();
    }
    app.DestroyServerAndManager();
}

// May be called repeatedly, since each pointer is cleared once its object is destroyed.
// StopClient, a failed StartClient and the destructor all rely on that.
void qcServerApp::DestroyServerAndManager()
{
    if (server != nullptr) {
        server->Destroy();
        server = nullptr;
    }
    if (manager != nullptr) {
        // The server is gone: the manager must not hand it anything.
        manager->SetServer(nullptr);
        // Hosting ends before the manager itself is destroyed.
        manager->StopHosting();
        manager->Destroy();
        manager = nullptr;
    }
}

// The first argument, when there is one, replaces the default session name. Returns -1 for bad
// settings, a failed required step or a track that would not load, and 0 otherwise.
s32 qcServerApp::Run(const FcArray<FcString>& args)
{
    if (args.count >= 1) {
        server_name = FcUnicodeString::FromString(args[0]);
    }
    std::string why;
    if (!ReadSettings(m_settings, why)) {
        std::fprintf(stderr, "qvserver: %s\n", why.c_str());
        return -1;
    }
    m_fatal = false;
    if (!RunStartupSteps(Steps())) {
        return -1;
    }
    if (!s_applicationRunning[0]) {
        s_applicationRunning[0] = true;
        s_applicationRunning[1] = true;
    }
    FcFrameClock& clock = FcFrameClock::Global();
    clock.Start();
    clock.StartApplicationClock();
    clock.fixed_step = m_settings.step_ms;
    if (server != nullptr) {
        server->Reset();
    }
    u32 turns = 0;
    // A max_turns of 0 means no limit, while 3 lets the body run three times. A quit set inside a
    // turn takes effect at this test, so the rest of that turn still runs.
    while (!quit && !platform::IsTerminationRequested() && (max_turns == 0 || turns < max_turns)) {
        turns += 1;
        platform::SleepMs(m_settings.sleep_ms);
        clock.Tick();
        const float dt = clock.application_frame_seconds;
        // Without a session (the client step failed) there is nothing to step.
        if (manager != nullptr) {
            // The manager goes first, so the server's step and the event logic see what it did in
            // this same turn.
            manager->Update(dt);
        }
        if (server != nullptr) {
            server->Update(FsFrameTime::FromSeconds(dt));
            RunEvents(dt);
            LogChanges();
        }
    }
    // The clock is shared by the whole program, so the step set for this run is taken back.
    clock.fixed_step = 0;
    Shutdown();
    // A loop that ended on a fatal error is a failure, never a clean exit.
    return m_fatal ? -1 : 0;
}

// Decides the next move from the server's state alone, so it can be called every turn. In the
// other states it does nothing.
void qcServerApp::RunEvents(float dt)
{
    switch (server->GetState()) {
    case qcServer::kStateLobby: {
        // A track name that is already set means an event has been asked for. Without this test
        // the load would be repeated on every turn spent in the lobby.
        if (!server->GetTrackName().IsEmpty()) {
            return;
        }
        u32 humans = 0;
        bool ready = true;
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = server->GetPlayer(i);
            if (player != nullptr && player->control_method == qiPlayer::kControlHuman) {
                humans += 1;
                // A single human who is not ready holds back the event for everyone, however many
                // others are ready.
                ready = ready && player->state == qiPlayer::kStateReady;
            }
        }
        // With race-players at 2, one ready human waits, two ready humans start, and three with
        // one not ready wait again.
        if (humans < m_settings.players || !ready) {
            return;
        }
        qsRaceSettings event;
        event.name = m_settings.track.c_str();
        event.wanted_players = m_settings.blades;
        event.lap_count = m_settings.laps;
        event.fill_with_ai = 1;
        event.multiplayer = 1;
        if (!server->LoadTrack(event)) {
            std::fprintf(stderr, "qvserver: track \"%s\": %s\n", m_settings.track.c_str(),
                         server->GetLastError().GetChars());
            // Every event uses the same track, so a failed load ends the program with a failure
            // code instead of being tried again on each turn.
            quit = true;
            m_fatal = true;
            return;
        }
        m_events += 1;
        return;
    }
    case qcServer::kStateRacing:
    case qcServer::kStateFinished:
        if (server->IsEveryRacerPlaced()) {
            // Logged before the race is ended, so the printed places and times do not depend on
            // what EndRaceWithResults leaves of them.
            LogResults();
            server->EndRaceWithResults();
            m_resultsTime = 0.0f;
        }
        return;
    case qcServer::kStateResults:
        // Counts from the zero set when the race ended, which gives the consoles kResultsHold
        // seconds of results before the lobby.
        m_resultsTime += dt;
        if (m_resultsTime >= kResultsHold) {
            server->ReturnToLobby();
        }
        return;
    default:
        return;
    }
}

void qcServerApp::Shutdown()
{
    // The steps are stopped first, because a library can become idle only after the objects made
    // from it are gone.
    StopStartupSteps(Steps());
    FcModuleRegistry::Instance()->UnloadIdleLibraries();
}

// LogChanges uses the place number as an index into m_logged, so a change in the number of places
// must be matched there.
static_assert(qcServer::kMaxPlayers == 8, "one logged entry per player place");

// Works by comparison with the previous turn: m_logged remembers who held each place and
// m_loggedState the server's last state. A line is printed only when something changed.
void qcServerApp::LogChanges()
{
    // Human players coming and going: the consoles' pilots.
    for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
        const qcServerPlayer* player = server->GetPlayer(i);
        const bool human = player != nullptr && player->control_method == qiPlayer::kControlHuman;
        sLoggedPlayer& known = m_logged[i];
        if (human && !known.present) {
            known = {true, LogName(*player), player->cid};
            LogLine("joined: " + known.name + " (console " + std::to_string(known.console) + ")");
        } else if (!human && known.present) {
            // Uses the remembered name and console, since the player object may no longer exist.
            LogLine("left: " + known.name + " (console " + std::to_string(known.console) + ")");
            known = {};
        }
    }
    const u32 state = server->GetState();
    // A return from finished to racing belongs to the same race and is not announced again.
    if (state == qcServer::kStateRacing && m_loggedState != qcServer::kStateRacing &&
        m_loggedState != qcServer::kStateFinished) {
        u32 blades = 0;
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = server->GetPlayer(i);
            blades += player != nullptr && qiPlayer::TakesPart(player->state) ? 1 : 0;
        }
        LogLine("race started: " + m_settings.track + ", " + std::to_string(blades) + " blades");
    } else if (state == qcServer::kStateLobby && m_loggedState != qcServer::kStateLobby && m_events != 0) {
        // Requiring at least one event keeps the lobby at program start out of the log.
        LogLine("lobby: waiting for " + std::to_string(m_settings.players) + " ready players");
    }
    // Stored last, because the tests above need the state of the turn before.
    m_loggedState = state;
}

void qcServerApp::LogResults()
{
    std::vector<const qcServerPlayer*> placed;
    for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
        const qcServerPlayer* player = server->GetPlayer(i);
        // A final place of 0 means the player was not placed, so it is left out of the line.
        if (player != nullptr && player->final_place != 0) {
            placed.push_back(player);
        }
    }
    std::sort(placed.begin(), placed.end(),
              [](const qcServerPlayer* a, const qcServerPlayer* b) { return a->final_place < b->final_place; });
    std::string line = "results:";
    for (const qcServerPlayer* player : placed) {
        // Builds a line such as "results: 1. Vega 1:23.46, 2. AI 4 1:25.10". The last entry is
        // recognised by its pointer and gets no comma. With nobody placed the line is just
        // "results:".
        line += " " + std::to_string(player->final_place) + ". " + LogName(*player) + " " +
                LogTime(player->total_race_time) + (player == placed.back() ? "" : ",");
    }
    LogLine(line);
}

/*
 * Runs a race on the game's server inside one process and prints its trace, results, counts and a
 * hash of the blades. Start mounts the content, seeds the random generator and wires a console to
 * the server; each Step then gives the console's answers, updates the server and gathers counts,
 * until m_over is set. The server's notifications land in Console, which records them in the
 * session's players, results and pending flags, and Step acts on those later. The print methods
 * read what has been gathered and need a Start that succeeded.
 */
#include "tools/racesim/RaceSession.h"
#include "tools/racesim/SessionConsole.h"
#include "tools/racesim/ResultsTable.h"

#include "core/maths/FcQuaternion.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "platform/kernel/Language.h"
#include "server/ai/qcAIDriver.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsRaceSettings.h"
#include "server/race/qsVoicePacketList.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/server/qcServerTrack.h"
#include "sim/state/qsServerKeyframe.h"
#include "sim/track/qcCommonTrack.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <typeinfo>

namespace {

constexpr u8 kConsole = 0;
// Runs of notifications that the trace gathers into one line.
constexpr int kRunKeyframes = 1;
constexpr int kRunCountdown = 2;
// Frames the console waits for the lobby after the race time is up.
constexpr u64 kGraceFrames = 600;

// The blade's controller when it is an AI driver: a class nothing derives
// from, which the controller's type tells without the search of a cast.
const qcAIDriver* AIDriverOf(const qiBladeController* controller)
{
    // The null check must come first, since typeid on a dereferenced null pointer throws. The
    // harness's own driver gives null here too, so its blades add nothing to the AI counts.
    return controller != nullptr && typeid(*controller) == typeid(qcAIDriver)
               ? static_cast<const qcAIDriver*>(controller)
               : nullptr;
}

// One NaN or infinity in any of these values makes the blade count as non-finite.
bool IsFiniteBlade(const qcBladeSim& blade)
{
    return IsFiniteVector(blade.position) && IsFiniteQuaternion(blade.orientation) &&
           IsFiniteVector(blade.velocity) && IsFiniteVector(blade.angular_momentum) && std::isfinite(blade.damage);
}

// The 64-bit FNV-1a hash: each byte is mixed in by an exclusive or, then a multiplication that
// wraps at 64 bits. The result depends on the order of the Add calls, and on the machine's byte
// order, because values go in as they lie in memory.
class Fnv1a {
public:
    void Add(const void* data, size_t size)
    {
        const u8* bytes = static_cast<const u8*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash = (m_hash ^ bytes[i]) * 0x100000001B3ull;
        }
    }
    // Hashes the bit pattern, not the value: 0.0 and -0.0 differ, and a rounding difference in the
    // last bit changes the hash. That strictness is what makes equal hashes a sign of equal runs.
    void Add(float v)
    {
        u32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        Add(&bits, sizeof bits);
    }
    void Add(u32 v) { Add(&v, sizeof v); }
    // Added component by component, so that no padding or extra member of the vector type can
    // enter the hash.
    void Add(const FcVector& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const FcQuaternion& q)
    {
        Add(q.w);
        Add(q.x);
        Add(q.y);
        Add(q.z);
    }
    u64 Get() const { return m_hash; }

private:
    u64 m_hash = 0xCBF29CE484222325ull;
};

}  // namespace

// The harness's console: what the race server tells it lands here, as the
// client session would take it.
class RaceSession::Console final : public qiClientConnection {
public:
    // The session owns this object and outlives it, so the reference stays valid. The
    // notifications write straight into the session's private members.
    explicit Console(RaceSession& session) : m_session(session) {}
    FiObject* Clone() const override { return nullptr; }

    void ConnectionAdded(u8 connection) override { m_session.Trace("ConnectionAdded %u", connection); }
    void ConnectionRemoved(u8 connection) override { m_session.Trace("ConnectionRemoved %u", connection); }
    void PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 port, const qsPlayerInfo& info, u8 control,
                     u32 playerState) override
    {
        m_session.Trace("PlayerAdded player %u owner %u local %u port %u character %u \"%s\" %s state %u", player,
                        owner, localPlayer, port, info.character, info.name.GetChars(),
                        control == qiPlayer::kControlHuman ? "human" : "AI", playerState);
        // The player tables have eight entries, so a larger number is traced but not stored. A
        // number used again starts from a blank entry, which drops the lap data and place of the
        // player who had it before.
        if (player < 8) {
            sPlayer& p = m_session.m_players[player];
            p = sPlayer();
            p.present = true;
            p.info = info;
            p.control = control;
            p.state = playerState;
        }
    }
    void PlayerRejected(u8 localPlayer) override { m_session.Trace("PlayerRejected local %u", localPlayer); }
    void PlayerRemoved(u8 player, float serverTime) override
    {
        m_session.Trace("PlayerRemoved player %u at %.3f", player, static_cast<double>(serverTime));
        // Only the flag is cleared. The rest of the entry stays as it was until a new player takes
        // the number.
        if (player < 8) {
            m_session.m_players[player].present = false;
        }
    }
    void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) override
    {
        m_session.Trace("PlayerInfoChanged player %u character %u", player, info.character);
        if (player < 8) {
            m_session.m_players[player].info = info;
        }
    }
    void LoadTrack(const FcString& track, u8 laps) override
    {
        m_session.Trace("LoadTrack %s laps %u", track.GetChars(), laps);
        m_session.m_lapCount = laps;
        // Loaded at once: the console answers on its next frame.
        state = kStateTrackLoaded;
        // The answer is not given here, because this call comes from within the server. Step calls
        // TrackLoaded on the next frame, or drops the flag when the client session gives its own
        // answers.
        m_session.m_loadPending = true;
    }
    void UpdateCountdown(float progress) override
    {
        // A progress of exactly 0 gets a line of its own, and printing it also flushes the
        // gathered runs. Other values only extend the countdown run.
        if (progress == 0.0f) {
            m_session.Trace("UpdateCountdown 0");
        } else {
            m_session.TraceRun(kRunCountdown, progress);
        }
    }
    void PlaceOnGrid(u8 player, const FcVector&, const FcQuaternion&, u32 place, bool start) override
    {
        m_session.Trace("PlaceOnGrid player %u place %u start %u", player, place, start ? 1u : 0u);
    }
    void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) override
    {
        char list[64] = "";
        for (u32 i = 0; i < positions.count && i < 8; ++i) {
            // Each number is appended at the end of the text so far. Eight of them take at most 32
            // characters (" 255" eight times), so the buffer of 64 always has room.
            std::snprintf(list + std::strlen(list), sizeof list - std::strlen(list), " %u", positions[i]);
        }
        m_session.Trace("RaceInitialised blades %u positions%s", keyframe.blade_count, list);
        if (m_session.m_proxyTrace != nullptr) {
            m_session.m_proxyTrace->Initialise(keyframe);
        }
        // The intro is skipped: ready on the next frame.
        state = kStateIntro;
        m_session.m_readyPending = true;
        // The lanes are handed out only when the harness drives, because SetLanes casts each
        // blade's driver to the harness's class.
        if (m_session.m_settings.driver == Driver::kHarness) {
            m_session.SetLanes();
        }
    }
    void StartRace() override { m_session.Trace("StartRace"); }
    void RaceResults(float serverTime, const FcArray<u8>& places) override
    {
        char list[64] = "";
        for (u32 i = 0; i < places.count && i < 8; ++i) {
            std::snprintf(list + std::strlen(list), sizeof list - std::strlen(list), " %u", places[i]);
        }
        m_session.Trace("RaceResults at %.3f places%s", static_cast<double>(serverTime), list);
        // The places are in player order, over the players that raced.
        u32 k = 0;
        // k moves on only for players who raced. With players 0, 1 and 3 present, 1 a spectator,
        // and places {2, 1}, player 0 gets place 2 and player 3 gets place 1.
        for (sPlayer& p : m_session.m_players) {
            if (p.present && p.state != qiPlayer::kStateSpectator && k < places.count) {
                p.place = places[k++];
            }
        }
        // Copied so that players who leave or change state after the results cannot alter what
        // PrintResults shows.
        for (u32 i = 0; i < 8; ++i) {
            m_session.m_results[i] = m_session.m_players[i];
        }
        m_session.m_resultsReceived = true;
        m_session.m_resultsTime = serverTime;
    }
    void ReturnToLobby() override
    {
        m_session.Trace("ReturnToLobby");
        state = kStateLobby;
        // A return to the lobby before any results does not end the session; Step then goes on
        // until its time limit.
        if (m_session.m_resultsReceived) {
            m_session.m_over = true;
        }
    }
    void PlayerStateChanged(u8 player, u32 playerState) override
    {
        m_session.Trace("PlayerStateChanged player %u state %u", player, playerState);
        if (player < 8) {
            m_session.m_players[player].state = playerState;
        }
    }
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override
    {
        // Keyframes are gathered into a run instead of being printed one by one, which would bury
        // the other notifications.
        m_session.TraceRun(kRunKeyframes, keyframe.server_time);
        if (m_session.m_proxyTrace != nullptr) {
            m_session.m_proxyTrace->Receive(keyframe);
        }
    }
    void SetLapData(u8 player, const sLapData& lap) override
    {
        m_session.Trace("SetLapData player %u lap %d position %u last %.3f best %.3f total %.3f target %.3f", player,
                        lap.lap_count, lap.overall_position, static_cast<double>(lap.last_lap_time),
                        static_cast<double>(lap.best_lap_time), static_cast<double>(lap.total_race_time),
                        static_cast<double>(lap.target_time));
        if (player < 8) {
            // The flag tells real lap data from the blank entry; the time trial's end check and
            // the results table both depend on it.
            m_session.m_players[player].has_lap = true;
            m_session.m_players[player].lap = lap;
        }
    }
    void RaceFinished(u8 winner) override { m_session.Trace("RaceFinished winner %u", winner); }
    void SetPlayerPosition(u8 player, u8 position) override
    {
        m_session.Trace("SetPlayerPosition player %u position %u", player, position);
    }
    void SetPaused(bool paused, u8 player) override { m_session.Trace("SetPaused %u player %u", paused, player); }
    void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) override
    {
        m_session.Trace("ReceiveVoiceData from %u packets %u", source, packets.packets.count);
    }
    void SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) override
    {
        m_session.Trace("SetVoiceMute %u %u %u %u", connection, a, b, flag ? 1u : 0u);
    }
    void SetCommunicatorState(u8 connection, u8 localPlayer, bool flag) override
    {
        m_session.Trace("SetCommunicatorState %u %u %u", connection, localPlayer, flag ? 1u : 0u);
    }
    void SetLobbyTrack(u32 track, u32 value) override { m_session.Trace("SetLobbyTrack %u value %u", track, value); }

private:
    RaceSession& m_session;
};

// The parser below compares against these names, so what is printed can also be read back. Plain
// race is the default case, which means a mode added without a case of its own would be printed as
// "race".
const char* RaceSession::ModeName(Mode mode)
{
    switch (mode) {
    case Mode::kTimeTrial:
        return "timetrial";
    case Mode::kHotLap:
        return "hotlap";
    case Mode::kElimination:
        return "elimination";
    default:
        return "race";
    }
}

// The match is exact, including case, and mode is left untouched when it fails. A new mode has to
// be added to this list as well as to ModeName.
bool RaceSession::ParseMode(const std::string& text, Mode& mode)
{
    for (Mode m : {Mode::kRace, Mode::kTimeTrial, Mode::kHotLap, Mode::kElimination}) {
        if (text == ModeName(m)) {
            mode = m;
            return true;
        }
    }
    return false;
}

const char* RaceSession::DriverName(Driver driver)
{
    return driver == Driver::kHarness ? "harness" : "ai";
}

// Works as ParseMode does: "ai" is taken, "AI" is refused, and driver keeps its value on failure.
bool RaceSession::ParseDriver(const std::string& text, Driver& driver)
{
    for (Driver d : {Driver::kAI, Driver::kHarness}) {
        if (text == DriverName(d)) {
            driver = d;
            return true;
        }
    }
    return false;
}

const char* RaceSession::ConsoleName(ConsoleKind console)
{
    return console == ConsoleKind::kHarness ? "harness" : "session";
}

// Unknown text returns false and leaves console as it was.
bool RaceSession::ParseConsole(const std::string& text, ConsoleKind& console)
{
    for (ConsoleKind c : {ConsoleKind::kSession, ConsoleKind::kHarness}) {
        if (text == ConsoleName(c)) {
            console = c;
            return true;
        }
    }
    return false;
}

RaceSession::RaceSession(std::FILE* out) : m_out(out) {}

// The order matters. The server is shut down while the client and the console it may notify still
// exist. The client loses its server pointer before Stop, so it cannot call into a server already
// shut down. The console goes after the client, which was built on a reference to it. Null checks
// cover a Start that failed halfway.
RaceSession::~RaceSession()
{
    m_proxyTrace.reset();
    if (m_server != nullptr) {
        m_server->Shutdown();
    }
    if (m_client != nullptr) {
        m_client->server = nullptr;
        m_client->Stop();
        delete m_client;
    }
    if (m_server != nullptr) {
        m_server->Destroy();
    }
    delete m_console;
}

// The notification is counted even when tracing is off, so the summary is the same either way. The
// time printed is the server's, or 0 while there is no server yet.
void RaceSession::Trace(const char* format, ...)
{
    m_totals.notifications += 1;
    if (!m_settings.trace) {
        return;
    }
    // The gathered runs began before this line, so they are printed first to keep the trace in
    // order.
    FlushRun();
    std::fprintf(m_out, "%9.3f  ", m_server != nullptr ? static_cast<double>(m_server->GetServerTime()) : 0.0);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_out, format, args);
    va_end(args);
    std::fputc('\n', m_out);
}

// Adds a value to the run of its kind without printing. Keyframes at 1.0, 1.1 and 1.2 come out
// later as one line with "x3 1.000 .. 1.200". Each value still counts as one notification.
void RaceSession::TraceRun(int kind, float value)
{
    m_totals.notifications += 1;
    if (!m_settings.trace) {
        return;
    }
    // Slot 0 holds keyframes and slot 1 the countdown; FlushRun relies on the same numbering for
    // its labels.
    sRun& run = m_runs[kind == kRunKeyframes ? 0 : 1];
    if (run.count == 0) {
        run.first = value;
        // The start is the server's time at the first value, which can differ from the value
        // itself: a countdown run holds progress, not time. FlushRun sorts by this start.
        run.start = m_server != nullptr ? m_server->GetServerTime() : 0.0f;
    }
    run.count += 1;
    run.last = value;
}

void RaceSession::FlushRun()
{
    // The run that began first is printed first.
    const bool countdownFirst = m_runs[1].count != 0 && (m_runs[0].count == 0 || m_runs[1].start <= m_runs[0].start);
    // With a countdown begun at 2.0 and keyframes begun at 2.5 the order is {1, 0}. Equal starts
    // put the countdown first, and an empty run is skipped.
    const int order[2] = {countdownFirst ? 1 : 0, countdownFirst ? 0 : 1};
    for (int k : order) {
        sRun& run = m_runs[k];
        if (run.count == 0) {
            continue;
        }
        std::fprintf(m_out, "%9.3f  %s x%" PRIu64 " %.3f .. %.3f\n", static_cast<double>(run.start),
                     k == 0 ? "UpdateKeyframe" : "UpdateCountdown", run.count, static_cast<double>(run.first),
                     static_cast<double>(run.last));
        // Emptied after printing, so the next value begins a new run and a second flush prints
        // nothing.
        run = sRun();
    }
}

// Sets the session up in an order that matters: content before the templates read from it, the
// harness's drivers before any blade is made, and the seed before the server draws random numbers.
// On false, error says why and the parts already made are left for the destructor.
bool RaceSession::Start(const sSettings& settings, FcString& error)
{
    m_settings = settings;
    m_dt = settings.dt;
    if (settings.seed > kMaxSeed) {
        error = "the seed lies beyond 2147483647";
        return false;
    }
    if (!m_content.Mount(settings.content, error)) {
        error = FcString("content folder ") + error;
        return false;
    }
    qcBladeCatalogue& catalogue = GetBladeSimTemplates();
    catalogue.LoadBladeSimTemplates();
    // Each template is checked now, so a missing or broken one is reported with its problem and
    // the content folder instead of surfacing during the race.
    for (u32 type = 0; type < qcBladeCatalogue::kBladeCount; ++type) {
        if (catalogue.GetTemplate(type) == nullptr) {
            error = FcString("blade template ") + catalogue.GetLoadProblem(type) + " (content folder " +
                    settings.content.c_str() + ")";
            return false;
        }
    }
    if (!settings.trace_proxies.empty()) {
        m_proxyTrace.reset(new (std::nothrow) ProxyTrace());
        // Open fills error itself; only a failed allocation needs its message set here.
        if (m_proxyTrace == nullptr || !m_proxyTrace->Open(settings.trace_proxies, error)) {
            if (m_proxyTrace == nullptr) {
                error = "out of memory for the proxy trace";
            }
            return false;
        }
    }
    // Names of players and blades, in the console's language.
    GetLocalisedStringRegistry().LoadLanguage(platform::GetLanguage());

    // The harness's driver goes into every blade made from here on; without
    // it the blades get their AI drivers.
    if (settings.driver == Driver::kHarness) {
        // Held by the session, so the previous driver maker comes back when the session ends.
        m_drivers.reset(new (std::nothrow) ScopedCentreLineDrivers());
        if (m_drivers == nullptr) {
            error = "out of memory for the harness's drivers";
            return false;
        }
    }

    // Everything after this draws from the seeded generator only.
    FcRandom::Global();
    // Gives each seed its own odd number: 0 becomes 1, 1 becomes 3, and the largest allowed seed,
    // 2147483647, becomes 4294967295, the most that 32 bits hold. Larger seeds would wrap and
    // repeat earlier ones, hence the check at the top.
    FcRandomGenerator::Shared().Reset(settings.seed * 2u + 1u);

    m_server = qcServer::Create();
    m_console = new (std::nothrow) Console(*this);
    if (m_server == nullptr || m_console == nullptr) {
        error = "out of memory for the race server";
        return false;
    }
    m_server->Reset();
    qsPlayerInfo pilot;
    // Drawn after seeding, so the same seed gives the same character. Another draw placed before
    // this one would change the race of every seed.
    pilot.character = FcRandomGenerator::Shared().NextU32() % kCharacterCount;
    if (settings.console == ConsoleKind::kSession) {
        // The game's client session joins over the local wiring and offers
        // its pilot; it sets the pilot ready when it asks for the event.
        m_client = new (std::nothrow) SessionConsole(*m_console);
        if (m_client == nullptr) {
            error = "out of memory for the client session";
            return false;
        }
        // The client needs its server before it starts and connects, and it must be connected
        // before it can offer a player.
        m_client->server = m_server;
        m_client->Start(nullptr);
        m_client->ConnectToServer(kConsole);
        // A true result alone is not enough: player 0 must also exist on the client's side, since
        // the session treats number 0 as the console's pilot throughout.
        if (!m_client->AddLocalPlayer(true, 0, 0, pilot.name, pilot.online_id, pilot.character) ||
            m_client->GetPlayer(0) == nullptr) {
            error = "the race server did not take the console's pilot";
            return false;
        }
    } else {
        m_server->ConnectClient(kConsole, m_console);
        // There is no client session here to keep the console's state, so it is set by hand, and
        // the pilot is marked ready at once.
        m_console->state = qiClientConnection::kStateLobby;
        m_server->AddPlayer(kConsole, 0, 0, pilot);
        m_server->SetPlayerState(0, qiPlayer::kStateReady);
    }
    // The console's pilot leaves the race to the AI: its player races as an
    // AI player (its blade flagged for the AI on the grid, with a launch
    // delay like the others'), still the console's own.
    qcServerPlayer* own = m_server->GetPlayer(0);
    if (settings.driver == Driver::kAI && own != nullptr) {
        own->control_method = qiPlayer::kControlAI;
    }
    // With wait_for_event set, Start succeeds without a race, and the caller has to call
    // AskForEvent later.
    return settings.wait_for_event || AskForEvent(error);
}

// Turns the settings into a race request and sends it through the client session when there is
// one, otherwise straight to the server. On failure, error names the track and gives the server's
// last error.
bool RaceSession::AskForEvent(FcString& error)
{
    const sSettings& settings = m_settings;
    qsRaceSettings race;
    race.name = settings.track.c_str();
    race.wanted_players = settings.blades;
    race.lap_count = settings.laps;
    // The mode is a single value, so at most one of these three flags is 1; a plain race leaves
    // them all 0.
    race.time_trial = settings.mode == Mode::kTimeTrial ? 1 : 0;
    race.hot_lap = settings.mode == Mode::kHotLap ? 1 : 0;
    race.elimination = settings.mode == Mode::kElimination ? 1 : 0;
    if (m_client != nullptr) {
        m_client->StartEvent(race);
        // The client's state is the answer to StartEvent: any state other than waiting counts as a
        // refusal.
        if (m_client->state != qiClientConnection::kStateWaiting) {
            error = FcString("track \"") + settings.track.c_str() + "\": " + m_server->GetLastError();
            return false;
        }
    } else if (!m_server->LoadTrack(race)) {
        error = FcString("track \"") + settings.track.c_str() + "\": " + m_server->GetLastError();
        return false;
    }
    // Read back from the server and not copied from the settings, so the time trial's end check
    // and the results heading use the count the server holds.
    m_lapCount = m_server->GetSettings().lap_count;
    return true;
}

void RaceSession::SetLanes()
{
    // Four lanes across the floor, by player.
    for (u32 i = 0; i < 8; ++i) {
        qcServerPlayer* player = m_server->GetPlayer(i);
        qcBladeSim* blade = player != nullptr ? player->blade : nullptr;
        // i % 4 gives 0 to 3, so the lanes lie at -6, -2, 2 and 6 times TrackDistanceScale from
        // the base line. Players 4 to 7 share the lanes of players 0 to 3.
        const float lane = (static_cast<float>(i % 4) - 1.5f) * 4.0f * TrackDistanceScale;
        if (blade != nullptr && blade->ai_driver != nullptr) {
            // The cast is unchecked. It holds because this method is called only with the
            // harness's drivers installed, when blades are made with a CentreLineDriver.
            static_cast<CentreLineDriver*>(blade->ai_driver)->lane = lane;
        }
        // The console's player is driven by the session's own m_pilotDriver, which Step runs, so
        // that driver needs the lane too.
        if (i == 0) {
            m_pilotDriver.lane = lane;
        }
    }
}

// The time limit ends a race in every mode. Otherwise a time trial ends once the pilot has the
// laps asked for, and the other modes end when every racer has a place.
bool RaceSession::RaceIsDone() const
{
    if (GetRaceTime() >= m_settings.seconds) {
        return true;
    }
    if (m_settings.mode == Mode::kTimeTrial) {
        const sPlayer& pilot = m_players[0];
        // The lap count is compared as a signed number, so a negative one stays below the target;
        // as an unsigned number it would look like a finished race.
        return pilot.has_lap && pilot.lap.lap_count >= static_cast<s32>(m_lapCount);
    }
    return m_server->IsEveryRacerPlaced();
}

// Runs one frame: first the console's answers to earlier notifications, then the pilot's input,
// then the server's update, and last the counts. The state is read once at the top, so the checks
// in this method see the state before the update, while RecordGrid and TrackProgress ask the
// server again.
void RaceSession::Step()
{
    const FsFrameTime frame = FsFrameTime::FromSeconds(m_dt);
    const u32 state = m_server->GetState();

    // The console's answers, a frame after what it was told: the client
    // session gives its own.
    const bool racing = state == qcServer::kStateRacing || state == qcServer::kStateFinished;
    if (m_client != nullptr) {
        // The session ends the race itself once every blade has its place
        // (or the field had its time after the winner): the blades as they
        // stand before it does.
        const bool mayEnd = racing && !m_endSent && m_client->winner_seen;
        // Taken before the client's update, because ending the race in there may change the
        // blades. It is worked out only when the client could end the race in this frame, which
        // saves hashing on all the others.
        const u64 standing = mayEnd ? HashBladeStates() : 0;
        // Console still sets these flags when the client session is used, but the client answers
        // for itself, so they are dropped to keep the answers from being given twice.
        m_loadPending = false;
        m_readyPending = false;
        m_client->Update(frame, frame);
        if (mayEnd && m_client->end_sent) {
            m_endSent = true;
            m_finalHash = standing;
        }
        // The client did not end the race in this frame, but the time limit or the mode's own
        // condition has been met, so the harness ends it. m_endSent keeps this to one EndRace and
        // one final hash.
        if (racing && !m_endSent && RaceIsDone()) {
            m_endSent = true;
            m_finalHash = HashBladeStates();
            m_server->EndRace(kConsole);
        }
    }
    if (m_client == nullptr && m_loadPending) {
        // Cleared before the call, so that a new request raised while the server handles the
        // answer is kept for the next frame.
        m_loadPending = false;
        m_server->TrackLoaded(kConsole);
    }
    if (m_client == nullptr && m_readyPending) {
        // Lowered first for the same reason as the flag for the loaded track.
        m_readyPending = false;
        m_server->ReadyToStart(kConsole);
    }
    if (m_client != nullptr) {
        // The session answers the results by leaving the race.
    } else if (racing && !m_endSent && RaceIsDone()) {
        m_endSent = true;
        // Hashed before EndRace, so that the hash describes the blades as they raced and not what
        // ending the race does to them.
        m_finalHash = HashBladeStates();
        m_server->EndRace(kConsole);
    } else if (m_resultsReceived && !m_leaveSent) {
        // Leaving is asked for once, a frame or more after the results came. The return to the
        // lobby that follows sets m_over.
        m_leaveSent = true;
        m_server->LeaveRace(kConsole);
    }
    // When the answers above have already brought the session back to the lobby, the server is not
    // updated again; only the gathered runs are still to print.
    if (m_over) {
        FlushRun();
        return;
    }

    // With the harness's driver, the console's player drives with it.
    qcServerPlayer* pilot = m_server->GetPlayer(0);
    if (m_settings.driver == Driver::kHarness && pilot != nullptr && pilot->blade != nullptr &&
        (state == qcServer::kStatePreStart || state == qcServer::kStateRacing)) {
        // The driver thinks before the server's update, so its yoke counts in this same frame. The
        // input goes in through SendInputs, as a console's would, not straight into the blade.
        m_pilotDriver.Think(*pilot->blade, frame, pilot->blade->yoke);
        FcArray<qsPlayerInput> inputs;
        qsPlayerInput input;
        input.player = 0;
        input.yoke = m_pilotDriver.GetYoke();
        inputs.Add(input);
        m_server->SendInputs(inputs, m_dt);
    }

    m_server->Update(frame);
    m_totals.frames += 1;
    // racing was read before the update, so the trace also gets the frame in which the race ends.
    if (m_proxyTrace != nullptr && racing) {
        m_proxyTrace->Frame(GetRaceTime(), m_dt);
    }
    if (m_server->p_track != nullptr) {
        // These are added after each update, so they are taken as the counts of that one update
        // and not as running totals.
        const qsServerTrackCounts& counts = m_server->p_track->GetCounts();
        m_totals.blade_pairs += counts.sim_pairs;
        m_totals.track_contacts += counts.track_contacts;
        m_totals.respawns += counts.respawns;
        m_totals.dropped += counts.dropped;
    }
    for (u32 i = 0; i < 8; ++i) {
        qcServerPlayer* player = m_server->GetPlayer(i);
        if (player != nullptr && player->blade != nullptr) {
            // Both calls need the blade and run once per blade and step; the counts they keep
            // would be wrong if either ran twice in a frame.
            CountBlade(*player->blade, i);
            TrackProgress(i);
        }
    }
    RecordGrid();
    // A console that cannot get its results in time stops waiting.
    if (!m_over && GetRaceTime() >= m_settings.seconds + static_cast<double>(kGraceFrames) * m_dt) {
        // The limit is the race time plus the grace frames: with 300 seconds and a frame of 1/60
        // s, the 600 frames add 10 seconds and the session stops at 310. No results may have come
        // by then, which PrintResults allows for.
        m_over = true;
    }
    if (m_over) {
        FlushRun();
    }
}

// Called each step, but it fills the list once. While no player has a blade the list stays empty
// and the next step tries again.
void RaceSession::RecordGrid()
{
    // The race order of the first step on the grid.
    if (!m_gridOrder.empty() || m_server->GetState() != qcServer::kStatePreStart) {
        return;
    }
    std::vector<std::pair<u32, u32>> places;
    for (u32 i = 0; i < 8; ++i) {
        const qcServerPlayer* player = m_server->GetPlayer(i);
        if (player != nullptr && player->blade != nullptr) {
            places.emplace_back(player->blade->race_position, i);
        }
    }
    // Pairs sort by race position first and by player number when positions are equal: (2, 0) and
    // (1, 3) give the order 3, 0.
    std::sort(places.begin(), places.end());
    for (const auto& place : places) {
        m_gridOrder.push_back(place.second);
    }
}

// Measures how long a blade has gone without getting ahead. Players already placed, the countdown
// and states outside the race are left out, since standing still is expected there.
void RaceSession::TrackProgress(u32 index)
{
    const qcServerPlayer* player = m_server->GetPlayer(index);
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const u32 state = m_server->GetState();
    if (player == nullptr || player->blade == nullptr || player->final_place != 0 || common == nullptr ||
        (state != qcServer::kStateRacing && state != qcServer::kStateFinished) || m_server->IsCountdownRunning()) {
        return;
    }
    // The race distance: laps, then the way from the start line (on a strip,
    // whose laps are counted on its finish, the lap distance itself).
    const float length = common->ai_track_length;
    float along = player->blade->cursor.lap_distance;
    if (!common->strip_track) {
        // Makes the distance count from the start line, wrapping below zero. With a lap of 100 and
        // the line at 30, a lap distance of 10 gives -20 and so 80, while 45 gives 15.
        along -= common->ai_start_finish_z;
        if (along < 0.0f) {
            along += length;
        }
    }
    // Whole laps are added so that crossing the line does not look like a fall back to zero.
    // kStallProgress is compared with this scaled value, so the two must keep the same units.
    const double progress = (static_cast<double>(player->lap) * length + along) * 120.0;
    const double now = GetRaceTime();
    // The clock restarts only when the blade is at least kStallProgress beyond its best. Smaller
    // gains leave the best alone, so slow movement still adds up to a restart in time, while
    // driving backwards or back and forth does not. The first call just sets the starting point.
    if (!m_progressKnown[index] || progress >= m_bestProgress[index] + kStallProgress) {
        m_progressKnown[index] = true;
        m_bestProgress[index] = progress;
        m_progressTime[index] = now;
    }
    const double stall = now - m_progressTime[index];
    // Checked each step, so a stall still going on at the end of the race counts as well. On a tie
    // the player found first is kept.
    if (stall > m_totals.longest_stall) {
        m_totals.longest_stall = stall;
        m_totals.stalled_player = index;
    }
}

// Called once per blade and step, and turns lasting states into single events by comparing them
// with the step before. An explosion counts when its flag appears, a respawn when the destroyed
// flag goes away.
void RaceSession::CountBlade(qcBladeSim& blade, u32 player)
{
    // What the blade's AI driver did this frame; its stuck check puts
    // blades back too.
    if (const qcAIDriver* driver = AIDriverOf(blade.ai_driver)) {
        sAICounts& seen = m_aiSeen[player];
        // A different driver begins its own counts, so what the old one reached is moved to
        // m_aiPast first. Without the reset, the difference taken below would go wrong: 3 seen
        // before against 0 now. The first driver moves only blank counts.
        if (driver != m_aiDrivers[player]) {
            m_aiDrivers[player] = driver;
            AddAICounts(m_aiPast, seen);
            seen = sAICounts();
        }
        const qcAIDriver::sCounts& counts = driver->GetCounts();
        // The driver keeps a running total, so only the growth since the last step is added: 2
        // before and 3 now adds one.
        m_totals.respawns += counts.stuck_respawns - seen.driver.stuck_respawns;
        seen.driver = counts;
        seen.tactics = driver->GetTactics().counts;
    }
    const bool exploding = (blade.state_flags & qcBladeSim::kExploding) != 0;
    if (exploding && !m_exploding[player]) {
        m_totals.explosions += 1;
    }
    m_exploding[player] = exploding;
    // Put back after the explosion: the blade is on the track again.
    const bool destroyed = (blade.state_flags & qcBladeSim::kDestroyed) != 0;
    if (m_destroyed[player] && !destroyed) {
        m_totals.respawns += 1;
    }
    m_destroyed[player] = destroyed;
    if (!IsFiniteBlade(blade)) {
        // Counts blades per step, not events: one blade that stays broken for ten steps adds ten.
        m_totals.non_finite += 1;
    }
}

// The driver's counters are reached through the kCountFields table, so a counter added there is
// summed and printed without a change here. The tactics' counters are named one by one, and a new
// one has to be added by hand.
void RaceSession::AddAICounts(sAICounts& total, const sAICounts& counts)
{
    for (u32 f = 0; f < qcAIDriver::kCountFieldCount; ++f) {
        const auto member = qcAIDriver::kCountFields[f].member;
        total.driver.*member += counts.driver.*member;
    }
    for (u32 t = 0; t < qsAITacticState::kTacticCount; ++t) {
        total.tactics.entered[t] += counts.tactics.entered[t];
    }
    for (u32 r = 0; r < 4; ++r) {
        total.tactics.requests[r] += counts.tactics.requests[r];
    }
    total.tactics.moods += counts.tactics.moods;
}

// Adds the counts of drivers already replaced to the latest counts of the present ones. It works
// on a copy, so calling it again gives the same answer.
RaceSession::sAICounts RaceSession::AITotals() const
{
    sAICounts total = m_aiPast;
    for (const sAICounts& seen : m_aiSeen) {
        AddAICounts(total, seen);
    }
    return total;
}

FcString RaceSession::PilotName(const sPlayer& player) const
{
    return ResultsPilotName(player.info);
}

// Shows the blades as the server has them now, unlike PrintResults, which uses the copy made when
// the results came.
void RaceSession::PrintBlades() const
{
    for (u32 i = 0; i < 8; ++i) {
        const qcServerPlayer* player = m_server->GetPlayer(i);
        // An eliminated blade has left the race: its place and laps are in
        // the results (the server's own lap count of it only keeps it out of
        // the next elimination).
        if (player == nullptr || player->blade == nullptr ||
            (player->blade->state_flags & qcBladeSim::kEliminated) != 0) {
            continue;
        }
        const qcBladeSim& blade = *player->blade;
        // A destroyed blade is held where it blew up; its velocity is what it
        // had then.
        const bool destroyed = (blade.state_flags & qcBladeSim::kDestroyed) != 0;
        const float speed = destroyed ? 0.0f : blade.velocity.Length() * kWorldSpeedToMph;
        std::fprintf(m_out, "  player %u %-10s  lap %3d  dist %7.3f  speed %6.1f mph  damage %5.3f\n", i,
                     qcBladeCatalogue::GetBladeName(player->profile.character), player->lap, blade.cursor.lap_distance,
                     static_cast<double>(speed), static_cast<double>(blade.damage));
    }
}

// Prints the grid, then one row per player in the order ResultsOrder gives. Without results it
// says so and prints no table.
void RaceSession::PrintResults() const
{
    if (!m_resultsReceived) {
        std::fprintf(m_out, "no results: the race did not end\n");
        return;
    }
    const std::vector<u32> order = ResultsOrder(m_results);
    std::fprintf(m_out, "grid (players from the front):");
    for (u32 i : m_gridOrder) {
        std::fprintf(m_out, " %u", i);
    }
    std::fprintf(m_out, "\nresults at %.3f s (%s, %u laps):\n", static_cast<double>(m_resultsTime),
                 ModeName(m_settings.mode), m_lapCount);
    std::fprintf(m_out, "  place  player  pilot              laps  race time  best lap\n");
    for (u32 i : order) {
        const sPlayer& p = m_results[i];
        const ResultsPlace place(p.place);
        const FcString name = PilotName(p);
        // A player for whom no lap data came still gets a row, with 0 laps and dashes for the
        // times.
        if (p.has_lap) {
            char best[16] = "-";
            // A best lap time of zero or less means there is none to show, so the dash stays.
            if (p.lap.best_lap_time > 0.0f) {
                std::snprintf(best, sizeof best, "%.3f", static_cast<double>(p.lap.best_lap_time));
            }
            std::fprintf(m_out, "  %5s  %6u  %-17s  %4d  %9.3f  %8s\n", place.text, i, name.GetChars(),
                         std::max(p.lap.lap_count, 0), static_cast<double>(p.lap.total_race_time), best);
        } else {
            std::fprintf(m_out, "  %5s  %6u  %-17s  %4d  %9s  %8s\n", place.text, i, name.GetChars(), 0, "-", "-");
        }
    }
}

// Prints the totals gathered over all steps. The hash on the last line is the one kept when the
// race was ended, not one of the blades as they stand now.
void RaceSession::PrintSummary() const
{
    std::fprintf(m_out,
                 "frames %" PRIu64 ", notifications %" PRIu64 ", blade collisions %" PRIu64 ", track contacts %" PRIu64
                 ", respawns %" PRIu64 ", explosions %" PRIu64 ", dropped %" PRIu64 ", non-finite %" PRIu64 "\n",
                 m_totals.frames, m_totals.notifications, m_totals.blade_pairs, m_totals.track_contacts,
                 m_totals.respawns, m_totals.explosions, m_totals.dropped, m_totals.non_finite);
    std::fprintf(m_out, "longest stall %.1f s (player %u)\n", m_totals.longest_stall, m_totals.stalled_player);
    // The harness's drivers keep no such counts, so these lines are left out when they drive.
    if (m_settings.driver == Driver::kAI) {
        const sAICounts totals = AITotals();
        std::fprintf(m_out, "ai:");
        for (u32 f = 0; f < qcAIDriver::kCountFieldCount; ++f) {
            std::fprintf(m_out, "%s %s %u", f != 0 ? "," : "", qcAIDriver::kCountFields[f].name,
                         totals.driver.*qcAIDriver::kCountFields[f].member);
        }
        const qsAITacticState::sCounts& t = totals.tactics;
        std::fprintf(m_out, "\ntactics: clearing %u, blocking %u, positioning %u, overtaking %u, dummying %u, moods %u, "
                            "boosts %u, attacks %u, repairs %u\n",
                     t.entered[qsAITacticState::kClearing], t.entered[qsAITacticState::kBlocking],
                     t.entered[qsAITacticState::kPositioning], t.entered[qsAITacticState::kOvertaking],
                     t.entered[qsAITacticState::kDummying], t.moods, t.requests[qsAITacticState::kRequestPower],
                     t.requests[qsAITacticState::kRequestAttack], t.requests[qsAITacticState::kRequestRepair]);
    }
    std::fprintf(m_out, "hash %016" PRIx64 "\n", m_finalHash);
}

// Boils the blades' states down to one number, so that two runs can be compared by a single line.
// Players and fields go in by a fixed order; adding, removing or moving a field changes the hash
// of an unchanged race, and earlier hashes no longer compare.
u64 RaceSession::HashBladeStates() const
{
    Fnv1a hash;
    for (u32 i = 0; i < 8; ++i) {
        const qcServerPlayer* player = m_server->GetPlayer(i);
        // An eliminated blade has left the race: its place and laps are in
        // the results (the server's own lap count of it only keeps it out of
        // the next elimination).
        if (player == nullptr || player->blade == nullptr ||
            (player->blade->state_flags & qcBladeSim::kEliminated) != 0) {
            continue;
        }
        const qcBladeSim& blade = *player->blade;
        hash.Add(blade.position);
        hash.Add(blade.orientation);
        hash.Add(blade.linear_momentum);
        hash.Add(blade.angular_momentum);
        hash.Add(blade.velocity);
        hash.Add(blade.rpm);
        hash.Add(blade.damage);
        hash.Add(blade.power_level);
        // The cast picks the u32 overload, as a signed integer would fit the float and u32
        // versions equally well and not compile.
        hash.Add(static_cast<u32>(player->lap));
        hash.Add(blade.state_flags);
        hash.Add(blade.race_position);
        // Written as 1u or 0u because a plain bool would be just as ambiguous between the
        // overloads.
        hash.Add(blade.high_gear ? 1u : 0u);
    }
    return hash.Get();
}

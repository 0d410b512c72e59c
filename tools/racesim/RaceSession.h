#pragma once

#include "core/CoreTypes.h"
#include "core/files/FcHostFolderMount.h"
#include "core/string/FcString.h"
#include "server/ai/qcAIDriver.h"
#include "server/race/qiClientConnection.h"
#include "server/race/qsPlayerInfo.h"
#include "server/race/sLapData.h"
#include "tools/racesim/CentreLineDriver.h"
#include "tools/racesim/ProxyTrace.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class qcBladeSim;
class qcServer;
class SessionConsole;

// A headless race through the race server, in the same process as the one
// console that asks for it: the console joins, adds its player and asks for
// the event; the server fills the field with AI players, has the track
// loaded, puts the blades on the grid, counts down, races, places and
// finishes; the console ends the race, takes the results and goes back to
// the lobby. By default the AI races every blade: the AI players' blades
// with their own AI drivers, and the console's pilot hands its blade to the
// AI too (its player races as an AI player). With the harness's driver,
// every blade is driven by the harness's own steering driver instead: the
// AI players' through their blade controller, the console's player through
// the inputs it sends each frame.
class RaceSession {
public:
    enum class Mode { kRace, kTimeTrial, kHotLap, kElimination };
    enum class Driver { kAI, kHarness };
    // The console: the game's client session, or the harness's own stand-in
    // that only answers the race server.
    enum class ConsoleKind { kSession, kHarness };

    struct sSettings {
        std::string content;  // host folder of the content tree
        std::string track = "oval";
        u32 blades = 8;       // the field: the console's player and AI players
        u32 laps = 0;         // 0: the server's own lap count for the track
        Mode mode = Mode::kRace;
        float dt = 1.0f / 60.0f;
        double seconds = 900.0;  // the console ends the race by then
        u32 seed = 1;            // 0 to kMaxSeed
        bool trace = false;      // print every notification the console gets
        Driver driver = Driver::kAI;
        ConsoleKind console = ConsoleKind::kSession;
        // Start leaves the session in the lobby; AskForEvent asks for the
        // race (a host waits for the consoles that join it first).
        bool wait_for_event = false;
        // A file for the blade proxies' shown positions per frame (none
        // when empty).
        std::string trace_proxies;
    };
    // The shared generator keeps only the upper 31 bits of its seed, so a
    // race's seed becomes seed * 2 + 1 there and every seed is a race.
    static constexpr u32 kMaxSeed = 0x7FFFFFFFu;

    // Totals over the run.
    struct sTotals {
        u64 frames = 0;
        u64 blade_pairs = 0;
        u64 track_contacts = 0;
        u64 respawns = 0;    // blades put back: lost from the track, stuck, or after an explosion
        u64 explosions = 0;
        u64 dropped = 0;
        u64 non_finite = 0;  // blade-frames with a state that is not a number
        u64 notifications = 0;
        // The longest time a blade raced without gaining kStallProgress of
        // race distance (seconds), and whose it was.
        double longest_stall = 0.0;
        u32 stalled_player = 0;
    };
    // World units of race distance that count as getting somewhere.
    static constexpr float kStallProgress = 120.0f;

    static const char* ModeName(Mode mode);
    static bool ParseMode(const std::string& text, Mode& mode);
    static const char* DriverName(Driver driver);
    static bool ParseDriver(const std::string& text, Driver& driver);
    static const char* ConsoleName(ConsoleKind console);
    static bool ParseConsole(const std::string& text, ConsoleKind& console);

    RaceSession(std::FILE* out);
    ~RaceSession();
    RaceSession(const RaceSession&) = delete;
    RaceSession& operator=(const RaceSession&) = delete;

    // Mounts the content, makes the server, joins it and asks for the event;
    // false with error (naming the file or value) when it cannot.
    bool Start(const sSettings& settings, FcString& error);
    // Asks the server for the race of the settings; false with error.
    bool AskForEvent(FcString& error);
    qcServer* GetServer() const { return m_server; }
    // One frame: the console's answers and inputs, then the server's update.
    void Step();
    // Back in the lobby after the results.
    bool IsOver() const { return m_over; }

    // Closes the proxy trace; false when it could not be written whole.
    bool FinishProxyTrace() { return m_proxyTrace == nullptr || m_proxyTrace->Close(); }
    double GetRaceTime() const { return static_cast<double>(m_totals.frames) * m_dt; }
    const sTotals& GetTotals() const { return m_totals; }
    // What the AI drivers did over the run, summed over the blades.
    qcAIDriver::sCounts GetAIDriverCounts() const { return AITotals().driver; }
    qsAITacticState::sCounts GetAITacticCounts() const { return AITotals().tactics; }
    u32 GetLapCount() const { return m_lapCount; }

    // The players by grid place, from the front (empty before the grid).
    const std::vector<u32>& GetGridOrder() const { return m_gridOrder; }

    // One line per racing blade: player, pilot, lap, lap distance, speed in
    // mph (0 while destroyed), damage.
    void PrintBlades() const;
    // The grid, then the results as the server sent them: place, player,
    // pilot, laps, race time, best lap.
    void PrintResults() const;
    // The totals and the hash of every blade's state when the race ended.
    void PrintSummary() const;

private:
    class Console;
    friend class Console;

    // What the console knows of a player.
    struct sPlayer {
        bool present = false;
        qsPlayerInfo info;
        u8 control = 0;
        u32 state = 0;
        bool has_lap = false;
        sLapData lap;
        u8 place = 0;
    };

    // One notification line (runs of keyframes and of countdown ticks are
    // gathered into one line each).
    void Trace(const char* format, ...);
    void TraceRun(int kind, float value);
    void FlushRun();
    void CountBlade(qcBladeSim& blade, u32 player);
    void RecordGrid();
    void TrackProgress(u32 player);
    bool RaceIsDone() const;
    FcString PilotName(const sPlayer& player) const;
    u64 HashBladeStates() const;
    void SetLanes();

    std::FILE* m_out;
    sSettings m_settings;
    float m_dt = 0.0f;
    FcHostFolderMount m_content;
    std::unique_ptr<ScopedCentreLineDrivers> m_drivers;  // with the harness's driver only
    std::unique_ptr<ProxyTrace> m_proxyTrace;           // with --trace-proxies only
    CentreLineDriver m_pilotDriver;
    qcServer* m_server = nullptr;
    Console* m_console = nullptr;  // not counted: deleted with the session
    // The client session that the server holds as its console, with
    // m_console watching it (session console only; not counted).
    SessionConsole* m_client = nullptr;
    sPlayer m_players[8];
    sPlayer m_results[8];  // the players as they stood at the results
    u32 m_lapCount = 0;
    bool m_loadPending = false;
    bool m_readyPending = false;
    bool m_endSent = false;
    bool m_resultsReceived = false;
    bool m_leaveSent = false;
    bool m_over = false;
    float m_resultsTime = 0.0f;
    u64 m_finalHash = 0;
    // A run of one kind of tick notification being gathered.
    struct sRun {
        u64 count = 0;
        float first = 0.0f;
        float last = 0.0f;
        float start = 0.0f;
    };
    sRun m_runs[2];  // keyframes, countdown ticks
    bool m_exploding[8] = {};
    bool m_destroyed[8] = {};
    // Race progress: the best so far (world units) and the race time it was
    // last raised by kStallProgress.
    bool m_progressKnown[8] = {};
    double m_bestProgress[8] = {};
    double m_progressTime[8] = {};
    std::vector<u32> m_gridOrder;
    // What the AI drivers did: the counts of the drivers no longer
    // followed, and each player's driver with its counts as last seen (a
    // blade's driver goes with its blade). A driver's counts only grow, so
    // the totals are these counts summed, when they are asked for.
    struct sAICounts {
        qcAIDriver::sCounts driver;
        qsAITacticState::sCounts tactics;
    };
    static void AddAICounts(sAICounts& total, const sAICounts& counts);
    sAICounts AITotals() const;
    sAICounts m_aiPast;
    sAICounts m_aiSeen[8];
    const qcAIDriver* m_aiDrivers[8] = {};
    sTotals m_totals;
};

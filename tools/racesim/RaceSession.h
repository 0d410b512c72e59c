#pragma once

#include "core/CoreTypes.h"
#include "core/files/FcHostFolderMount.h"
#include "core/string/FcString.h"
#include "sim/server/qcServerTrack.h"

#include <cstdio>
#include <string>
#include <vector>

class qcBladeSim;

// A headless race as the race server would run it, without players: the
// track's server part loaded, blades from the catalogue on the grid places,
// each driven by the harness's driver, the server track stepped at a fixed
// frame time. The harness counts the laps itself (a blade's laps go up each
// time it crosses the start line forwards, having gone most of a lap since
// the last crossing), as the race server would.
class RaceSession {
public:
    struct sSettings {
        std::string content;  // host folder of the content tree
        std::string track = "oval";
        u32 blades = 8;
        float dt = 1.0f / 60.0f;
        u32 seed = 1;  // 0 to kMaxSeed
    };
    // The shared generator keeps only the upper 31 bits of its seed, so a
    // race's seed becomes seed * 2 + 1 there and every seed is a race.
    static constexpr u32 kMaxSeed = 0x7FFFFFFFu;

    // What a blade has done, for the report.
    struct sBladeEntry {
        qcBladeSim* blade = nullptr;
        u32 type = 0;                // blade number in the catalogue
        float last_distance = 0.0f;  // lap distance at the last frame
        float progress = 0.0f;       // track units since the last crossing
        bool exploding = false;
        bool destroyed = false;
    };

    // Totals over the run.
    struct sTotals {
        u64 frames = 0;
        u64 blade_pairs = 0;
        u64 track_contacts = 0;
        u64 respawns = 0;    // blades put back: lost from the track, or after an explosion
        u64 explosions = 0;
        u64 dropped = 0;
        u64 non_finite = 0;  // blade-frames with a state that is not a number
    };

    RaceSession() = default;
    ~RaceSession();
    RaceSession(const RaceSession&) = delete;
    RaceSession& operator=(const RaceSession&) = delete;

    // Mounts the content, loads the track and the templates and puts the
    // blades on the grid; false with error (naming the file or value) when
    // it cannot.
    bool Start(const sSettings& settings, FcString& error);
    // One frame of the server track, then the laps and the counts.
    void Step();

    double GetRaceTime() const { return static_cast<double>(m_totals.frames) * m_dt; }
    const std::vector<sBladeEntry>& GetBlades() const { return m_blades; }
    const sTotals& GetTotals() const { return m_totals; }
    qcServerTrack* GetTrack() const { return m_track; }

    // One line per blade: number, type, lap, lap distance, speed in mph (0
    // while destroyed), damage.
    void PrintBlades(std::FILE* out) const;
    // The standings (by race position), the totals and the hash.
    void PrintSummary(std::FILE* out) const;
    // FNV-1a over every blade's pose, momenta, drive train, damage, power,
    // laps and flags, in grid order.
    u64 HashBladeStates() const;

    static const char* BladeTypeName(u32 type);

private:
    bool PlaceOnGrid(qcBladeSim& blade, u32 place);
    void CountLaps(sBladeEntry& entry) const;

    float m_dt = 0.0f;
    qcServerTrack* m_track = nullptr;
    bool m_trackLoaded = false;
    FcHostFolderMount m_content;
    std::vector<sBladeEntry> m_blades;
    sTotals m_totals;
};

#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "gui/qcDisplayMaps.h"

// A race of a championship event: its track (an index of the track-id
// table), laps and the computer pilots' skill.
struct qsChampionshipRace {
    u32 track_id = 0;
    u32 laps = 0;
    float ai_skill = 0.0f;
};

// What opens an event, a pilot or a gallery entry: a medal (0 none: always
// open) held over every race of the event with that id.
struct qsUnlockRequirement {
    FcString prerequisite_id;
    u32 medal = 0;
};

// A row of the championship event table. A row holds at most kMaxRaces
// races; a larger count is taken as kMaxRaces.
struct qsChampionshipEvent {
    static constexpr u32 kMaxRaces = 8;
    // Event types.
    static constexpr u32 kCircuit = 0;
    static constexpr u32 kChallenge = 1;
    static constexpr u32 kHotLap = 2;
    static constexpr u32 kCup = 3;
    static constexpr u32 kHardcore = 4;
    static constexpr u32 kEliminator = 5;

    u32 type = kCircuit;
    u32 racers = 0;
    // Hot-lap target times of the bronze, silver and gold medals.
    float bronze_time = 0.0f;
    float silver_time = 0.0f;
    float gold_time = 0.0f;
    u32 race_count = 0;
    qsChampionshipRace races[kMaxRaces];
    // The definition file's own: the event's id (lower case), texts, the
    // pilots' skill offsets (-1..1), the challenge's opponent (12 none) and
    // what opens the event.
    static constexpr u32 kPilots = 12;
    FcString id;
    FcString name;
    FcString flavour_text;
    float ai_skill_offsets[kPilots] = {};
    u32 challenge_opponent = kPilots;
    qsUnlockRequirement unlock;
};

// What the information widgets read of the championship table, the
// player's medals and the track display map; the front end's progress
// database answers it.
class qiChampionshipRecords {
public:
    virtual ~qiChampionshipRecords() = default;
    // Null for a row the table does not have.
    virtual const qsChampionshipEvent* GetEvent(u32 row) const = 0;
    // 0 none, 1 bronze, 2 silver, 3 gold, 4 perfect.
    virtual u32 GetMedal(u32 event, u32 race) const = 0;
    // The lowest medal over the event's races.
    virtual u32 GetLowestMedal(u32 event) const = 0;
    // Null for a track id the map does not hold.
    virtual const qsTrackDisplayInfo* FindTrack(u32 trackId) const = 0;
};

// The installed records, or null; the caller keeps ownership.
qiChampionshipRecords* GetChampionshipRecords();
void SetChampionshipRecords(qiChampionshipRecords* records);

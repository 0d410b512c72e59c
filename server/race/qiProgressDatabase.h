#pragma once

#include "core/CoreTypes.h"
#include "server/race/qsInRaceSettings.h"

// What the race server asks of the player's progress and the championship
// definitions, which the front end keeps. None exists until the front end
// installs its database; the server then plays no championship event and
// keeps no hot-lap targets.
class qiProgressDatabase {
public:
    // Medals.
    static constexpr u32 kMedalNone = 0;
    static constexpr u32 kMedalBronze = 1;
    static constexpr u32 kMedalSilver = 2;
    static constexpr u32 kMedalGold = 3;
    static constexpr u32 kMedalPerfect = 4;

    virtual ~qiProgressDatabase() = default;

    virtual bool IsChampionshipEventInProgress() const = 0;
    virtual u32 GetCurrentEventIndex() const = 0;
    // The lap times of the humans of the current race.
    virtual void ClearLapTimes() = 0;
    virtual void AddLapTime(float time) = 0;
    // The lowest medal held in a category: 0 none to 4 perfect (5 when the
    // category has no events).
    virtual u32 LowestMedalInCategory(u32 category) const = 0;
    // The medal a hot-lap time earns in an event: 3 gold, 2 silver, 1
    // bronze, 0 none (0 for a time of 0).
    virtual u32 MedalForHotLapTime(u32 event, float time) const = 0;
    // The target time of a medal of an event: 1 bronze, 2 silver, 3 gold; 4
    // gives 0, any other medal the largest float.
    virtual float HotLapTargetTime(u32 event, u32 medal) const = 0;
    // The kind of a championship event: 1 challenge, 2 hot lap, 4 hardcore,
    // 5 eliminator; 0 when the database does not say.
    virtual u32 GetEventKind(u32 event) const { return 0; }
    // The controller configuration (0-2) of the saved settings of the
    // player on a controller port (0-3); 0 for any other port.
    virtual u32 GetControllerConfiguration(u32 port) const { return 0; }
    // Event results wait to be shown (and no reset is asked): the GUI holds
    // its memory unit checks meanwhile.
    virtual bool AreEventResultsPending() const { return false; }
    // The vibration option of the saved settings of the player on a
    // controller port (0-3), or of the current player for any other port.
    virtual bool IsVibrationOn(u32 port) const { return true; }
    // The camera shake option of the same settings.
    virtual bool IsCameraShakeOn(u32 port) const { return true; }
    // The in-race share of the saved settings of the player on a controller
    // port (0-3), or of the current player for any other port: false when
    // the database keeps none, and the record is left as it was.
    virtual bool ReadInRaceSettings(u32 port, qsInRaceSettings& settings) const { return false; }
    virtual void WriteInRaceSettings(u32 port, const qsInRaceSettings& settings) {}
    // The HUD detail (0 least to 3 everything) of the saved settings of the
    // player on a controller port; 3 for any other port.
    virtual u32 GetHudDetail(u32 port) const { return 3; }
    // The record lap time of a track (the track table's index); 0 when none
    // is held.
    virtual float GetTrackRecordLap(u32 track) const { return 0.0f; }
    // The current profile's name; null while the profile has not been
    // given one (a profile just reset is unnamed).
    virtual const char* GetProfileName() const { return nullptr; }
    // A race's result as a record candidate of a track (the track table's
    // index): the lap times gathered during the race (else the best lap)
    // and the top speed.
    virtual void InsertTrackRecords(u32 track, float bestLap, float topSpeed) {}
};

// The installed database, or null.
qiProgressDatabase* GetProgressDatabase();
// Installs the database (null removes it); the caller keeps ownership.
void SetProgressDatabase(qiProgressDatabase* database);

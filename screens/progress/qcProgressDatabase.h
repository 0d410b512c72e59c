#pragma once

#include "core/string/FcString.h"
#include "server/race/qiProgressDatabase.h"
#include "widgets/qiChampionshipRecords.h"

// The progress module as the race server, the HUD and the widgets ask it:
// one adapter over the one record and the championship table. Install puts
// it (and the record's tables as the record book) where they look.
class qcProgressDatabase final : public qiProgressDatabase, public qiChampionshipRecords {
public:
    static qcProgressDatabase& Instance();
    // Everything: the race server and the HUD then take the profile's
    // settings, lap times and records (once a profile is loaded or made).
    static void Install();
    // Only what the screens' widgets read: the championship table and the
    // record book.
    static void InstallTables();
    static void Uninstall();

    bool IsChampionshipEventInProgress() const override;
    u32 GetCurrentEventIndex() const override;
    void ClearLapTimes() override;
    void AddLapTime(float time) override;
    u32 LowestMedalInCategory(u32 category) const override;
    u32 MedalForHotLapTime(u32 event, float time) const override;
    float HotLapTargetTime(u32 event, u32 medal) const override;
    u32 GetEventKind(u32 event) const override;
    u32 GetControllerConfiguration(u32 port) const override;
    bool AreEventResultsPending() const override;
    bool IsVibrationOn(u32 port) const override;
    bool IsCameraShakeOn(u32 port) const override;
    bool ReadInRaceSettings(u32 port, qsInRaceSettings& settings) const override;
    void WriteInRaceSettings(u32 port, const qsInRaceSettings& settings) override;
    u32 GetHudDetail(u32 port) const override;
    float GetTrackRecordLap(u32 track) const override;
    const char* GetProfileName() const override;
    void InsertTrackRecords(u32 track, float bestLap, float topSpeed) override;

    // Whether a race entered records since the last call (the profile then
    // wants saving).
    bool TakeRecordsChanged();

    const qsChampionshipEvent* GetEvent(u32 row) const override;
    u32 GetMedal(u32 event, u32 race) const override;
    u32 GetLowestMedal(u32 event) const override;
    const qsTrackDisplayInfo* FindTrack(u32 trackId) const override;

private:
    mutable FcString m_profileName;
    bool m_recordsChanged = false;
};

#pragma once

// A progress database that holds nothing: no championship, no lap times,
// no medals, no targets. Tests derive from it and answer only what they
// are about.
#include "server/race/qiProgressDatabase.h"

class tsIdleProgressDatabase : public qiProgressDatabase {
public:
    bool IsChampionshipEventInProgress() const override { return false; }
    u32 GetCurrentEventIndex() const override { return 0; }
    void ClearLapTimes() override {}
    void AddLapTime(float) override {}
    u32 LowestMedalInCategory(u32) const override { return kMedalNone; }
    u32 MedalForHotLapTime(u32, float) const override { return kMedalNone; }
    float HotLapTargetTime(u32, u32) const override { return 0.0f; }
};

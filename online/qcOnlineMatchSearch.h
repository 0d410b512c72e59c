#pragma once

#include "core/CoreTypes.h"
#include "online/qcOnlineTask.h"

// A search of the online service for advertised sessions (up to 25 records;
// the look-up by session id is qcOnlineSessionLookup), followed by a
// reachability pass over the hosts found and, on request, a probe pass that
// times them.
class qcOnlineMatchSearch {
public:
    static constexpr u32 kIdle = 0;
    static constexpr u32 kSearching = 1;
    static constexpr u32 kReachability = 2;
    static constexpr u32 kProbing = 3;
    static constexpr u32 kFinished = 4;
    static constexpr u32 kBitRate = 64000;
    static constexpr u32 kProbeCount = 8;

    struct sRecord {
        platform::online::SearchRecord found;
        const platform::online::ProbeResult* probe = nullptr;
    };

    // maxRecords: 25 for the match search, 1 for the look-up.
    explicit qcOnlineMatchSearch(u32 maxRecords) : m_max(maxRecords) {}
    virtual ~qcOnlineMatchSearch();

    void SetLibrary(platform::online::Library* library);
    // The match search with three values (the largest signed value: none).
    platform::online::Code StartMatch(s64 players, s64 skill, s64 track);
    platform::online::Code Pump();
    platform::online::Code StartProbePass();
    void Stop();

    sRecord results[platform::online::kMaxSearchResults];
    u32 count = 0;
    platform::online::ProbeTarget probe_targets[platform::online::kMaxSearchResults];
    qcOnlineTask probes;
    u32 state = kIdle;
    platform::online::Code result = 0;
    qcOnlineTask task;

protected:
    platform::online::Code Start(u32 procedure, int parameters, const platform::online::SearchParameter* values);

private:
    void PointProbesAtRecords();
    platform::online::Code FinishReachability();

    u32 m_max;
    platform::online::SearchRecord m_found[platform::online::kMaxSearchResults];
};

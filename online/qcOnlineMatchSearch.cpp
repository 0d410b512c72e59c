/*
 * Runs a search for advertised sessions in steps: a start call opens the search task, and Pump
 * takes it through a reachability pass to the finished state. StartProbePass may then time the
 * hosts that are left, again driven by Pump. After a start, Pump returns 0 while work goes on, and
 * the records are settled once it returns another code. Search and probes have a handle each; the
 * probe pointers kept in the records come from the open probe request, so closing it goes together
 * with clearing them.
 */
#include "online/qcOnlineMatchSearch.h"

#include <limits>

using namespace platform::online;

qcOnlineMatchSearch::~qcOnlineMatchSearch()
{
    probes.Close();
    task.Close();
}

void qcOnlineMatchSearch::SetLibrary(Library* library)
{
    task.library = library;
    probes.library = library;
}

Code qcOnlineMatchSearch::Start(u32 procedure, int parameters, const SearchParameter* values)
{
    // A finished search may be started again directly, its probes and records going first. One
    // that still searches or probes is refused with kUnexpected and needs Stop before.
    if (state == kFinished) {
        probes.Close();
        count = 0;
        state = kIdle;
    }
    if (state != kIdle) {
        return kUnexpected;
    }
    const Code code = task.library->StartSearch(procedure, m_max, parameters, values, &task.handle);
    if (code < 0) {
        task.Close();
        return code;
    }
    state = kSearching;
    return code;
}

Code qcOnlineMatchSearch::StartMatch(s64 players, s64 skill, s64 track)
{
    SearchParameter values[3];
    const s64 given[3] = {players, skill, track};
    for (int i = 0; i < 3; ++i) {
        // An absent value keeps the largest value in its field too.
        values[i].type = given[i] == std::numeric_limits<s64>::max() ? kNoValue : 0;
        values[i].value = given[i];
    }
    return Start(kMatchProcedure, 3, values);
}

// The targets point into the records themselves, so records must not move while a request runs.
// Probe pointers of an earlier request are cleared here.
void qcOnlineMatchSearch::PointProbesAtRecords()
{
    for (u32 i = 0; i < count; ++i) {
        probe_targets[i].address = results[i].found.host_address.data();
        probe_targets[i].session_id = results[i].found.session_id.data();
        probe_targets[i].key = results[i].found.key.data();
        results[i].probe = nullptr;
    }
}

Code qcOnlineMatchSearch::FinishReachability()
{
    // Unreachable hosts and those that refuse go; the rest move down.
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i) {
        // Results are asked for by the index used in the request, not by the new slot. With three
        // hosts and the second unreachable, record 2 moves to slot 1 but keeps the probe result of
        // index 2, and count becomes 2.
        const ProbeResult* probe = probes.library->ProbeResultOf(probes.handle, static_cast<int>(i));
        const u32 flags = probe != nullptr ? probe->flags : 0;
        if ((flags & kProbeReached) == 0 || (flags & kProbeRefused) != 0) {
            continue;
        }
        results[kept].found = results[i].found;
        results[kept].probe = probe;
        ++kept;
    }
    count = kept;
    state = kFinished;
    return result;
}

Code qcOnlineMatchSearch::Pump()
{
    Library* library = task.library;
    switch (state) {
    case kSearching: {
        const Code code = task.Continue();
        if (code == 0) {
            return 0;
        }
        // Kept because the reachability and probe passes end by returning the search's code, not
        // one of their own.
        result = code;
        state = kFinished;
        if (code >= 0) {
            const int read = library->ReadSearchResults(task.handle, m_found, static_cast<int>(m_max));
            // With m_max 25, an answer of -1 gives 0 records and one of 30 gives 25.
            count = read < 0 ? 0 : read > static_cast<int>(m_max) ? m_max : static_cast<u32>(read);
            for (u32 i = 0; i < count; ++i) {
                results[i].found = m_found[i];
            }
            PointProbesAtRecords();
            if (count != 0 && library->RequestProbes(static_cast<int>(count), probe_targets, 0, kBitRate,
                                                     &probes.handle) >= 0 && probes.HasHandle()) {
                state = kReachability;
            } else {
                // Without a reachability request the search ends here and keeps its records
                // unfiltered.
                probes.Close();
            }
        }
        task.Close();
        // The search is finished only once its hosts' reachability is known:
        // answering now would start the probe pass before the hosts it
        // probes are sorted out.
        return state == kReachability ? 0 : code;
    }
    case kReachability:
        if (library->ProbesPending(probes.handle) != 0) {
            return 0;
        }
        return FinishReachability();
    case kProbing:
        for (u32 i = 0; i < count; ++i) {
            const ProbeResult* probe = library->ProbeResultOf(probes.handle, static_cast<int>(i));
            // A timed result is taken once, even while other probes still run.
            if (results[i].probe == nullptr && probe != nullptr && (probe->flags & kProbeTimed) != 0) {
                results[i].probe = probe;
            }
        }
        if (library->ProbesPending(probes.handle) != 0) {
            return 0;
        }
        state = kFinished;
        return result;
    case kFinished:
        return result;
    default:
        return 0;
    }
}

Code qcOnlineMatchSearch::StartProbePass()
{
    if (state != kFinished) {
        return kUnexpected;
    }
    probes.Close();
    if (count == 0) {
        return 0;
    }
    PointProbesAtRecords();
    if (task.library->RequestProbes(static_cast<int>(count), probe_targets, kProbeCount, kBitRate, &probes.handle) <
            0 ||
        !probes.HasHandle()) {
        probes.Close();
        return kFailure;
    }
    state = kProbing;
    return 0;
}

void qcOnlineMatchSearch::Stop()
{
    task.Close();
    probes.Close();
    count = 0;
    state = kIdle;
    result = 1;
}

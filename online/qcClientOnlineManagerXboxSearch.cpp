/*
 * Runs a session search from start to result list and passes stats calls on to the stats object. A
 * search takes one of two paths: online, by session id or by criteria, or over system link through
 * the network device. StartSessionSearch empties search_results and sets search_active, after
 * which PumpSearch has to be called repeatedly to move the search on and fill the list.
 * search_by_id remembers which of the two online searches is in use, and search_probing whether
 * its probe pass has already been asked for.
 */
#include "online/qcClientOnlineManagerXbox.h"

#include "server/race/qsSessionSearchRequest.h"
#include "server/remote/qsNetworkDevices.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FsFoundSession.h"

#include <cstdio>
#include <limits>

using namespace platform::online;

namespace {

// The largest u32 has ten digits, so the text and its terminator fit the 16 bytes.
void AddAttribute(qsSessionSearchResult& result, const char* name, u32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    result.attributes.Add(qsSessionAttribute{FcString(text), FcString(name)});
}

FcUnicodeString NameOf(const char16_t* text, u32 max)
{
    // The zeroed copy and the limit of 63 units keep the text terminated even if the source has no
    // zero within max. A 16-unit name that fills its field is copied whole.
    char16_t copy[64] = {};
    for (u32 i = 0; i < max && i + 1 < 64 && text[i] != 0; ++i) {
        copy[i] = text[i];
    }
    return FcUnicodeString(copy);
}

} // namespace

bool qcClientOnlineManagerXbox::WriteStats(FcArray<qsLeaderboardRow>* rows)
{
    // The checks short-circuit, so stats is not reached before the library exists and a user is
    // signed in.
    return m_library && IsSignedInAtAll() && stats.Write(rows);
}

bool qcClientOnlineManagerXbox::ReadStats(FcArray<qsLeaderboardRow>* rows)
{
    return m_library && IsSignedInAtAll() && stats.Read(rows);
}

bool qcClientOnlineManagerXbox::EnumerateLeaderboard(u32 leaderboard, const u64* pivot, u32 start, u32 count,
                                                     FcArray<qsLeaderboardRow>* rows)
{
    return m_library && IsSignedInAtAll() && stats.Enumerate(leaderboard, pivot, start, count, rows);
}

bool qcClientOnlineManagerXbox::SendUserStatsRequest(u32 value, const u64* id)
{
    return m_library && IsSignedInAtAll() && stats.Request(value, id);
}

bool qcClientOnlineManagerXbox::GetStatsTaskState(u32 task, u32* progress)
{
    return stats.GetState(task, progress);
}

bool qcClientOnlineManagerXbox::StartSessionSearch(const qsSessionSearchRequest* request)
{
    // One search at a time: a running one has to end or be cancelled first.
    if (search_active || request == nullptr || !m_library) {
        return false;
    }
    // The old results go before the new search is known to start, so a failed start leaves an
    // empty list.
    search_probing = false;
    search_results = FcArray<qsSessionSearchResult>();
    if (IsLoggedOn() && !IsSystemLinkRace(client)) {
        Code code = 0;
        if (request->join_invitation != 0) {
            search_by_id = true;
            code = session_lookup.StartLookup(request->session_id);
        } else {
            search_by_id = false;
            // A criterion the request does not ask for is passed as the largest s64, which keeps
            // zero usable as a real value: with match_track set and track 0 the search is for
            // track 0, with match_track clear it gets the maximum.
            constexpr s64 kNone = std::numeric_limits<s64>::max();
            const s64 players = request->match_players != 0 ? static_cast<s64>(request->players) : kNone;
            const s64 skill = request->match_skill != 0 ? static_cast<s64>(request->skill) : kNone;
            const s64 track = request->match_track != 0 ? static_cast<s64>(request->track) : kNone;
            code = match_search.StartMatch(players, skill, track);
        }
        // search_active is still false here, so the caller can start again after a failure.
        if (code < 0) {
            last_error = code;
            error_has_remedy = false;
            return false;
        }
        search_active = true;
        return true;
    }
    FiNetworkDeviceClient* device = GetNetworkDevices().client;
    if (device == nullptr) {
        return false;
    }
    // A search the device is still running is stopped, so that the new one starts afresh.
    if (device->IsSearching()) {
        device->StopSearch();
    }
    const bool started = device->StartSearch(FcString());
    search_active = true;
    return started;
}

// Answers false when there is nothing to cancel. Results already gathered stay in search_results
// until the next start.
bool qcClientOnlineManagerXbox::CancelSessionSearch()
{
    if (!search_active) {
        return false;
    }
    if (IsSystemLinkRace(client)) {
        if (FiNetworkDeviceClient* device = GetNetworkDevices().client) {
            device->StopSearch();
        }
    } else {
        for (qcOnlineMatchSearch* search : {static_cast<qcOnlineMatchSearch*>(&session_lookup), &match_search}) {
            if (search->state == qcOnlineMatchSearch::kSearching ||
                search->state == qcOnlineMatchSearch::kReachability) {
                search->Stop();
            }
        }
    }
    search_active = false;
    return true;
}

void qcClientOnlineManagerXbox::PumpSearch(bool systemLink)
{
    if (search_active && !systemLink && SearchInUse().state == qcOnlineMatchSearch::kFinished) {
        search_active = false;
    }
    // This range test relies on the order of the enum: a state added between kSearching and
    // kProbing would be pumped as well.
    const auto running = [](const qcOnlineMatchSearch& s) {
        return s.state >= qcOnlineMatchSearch::kSearching && s.state <= qcOnlineMatchSearch::kProbing;
    };
    if (running(match_search) || running(session_lookup)) {
        qcOnlineMatchSearch& search = SearchInUse();
        const Code code = search.Pump();
        // These two failures are kept in last_error for the player; the other negative codes below
        // are only traced.
        if (code == kCannotReachService || code == kSessionErrorBase) {
            last_error = code;
            error_has_remedy = false;
            search.Stop();
            search_active = false;
        } else if (code == kDone) {
            // An online search can report kDone twice. The first time, search_probing is false and
            // the probe pass starts; the second time, it is set and the list is built with the
            // pings.
            if (!search_probing && search_active) {
                const Code probe = search.StartProbePass();
                if (probe < 0) {
                    Trace("probe pass", probe);
                }
                search_probing = true;
                // No pass to wait for (no host, or it could not start): the
                // results stand as they are, without a "ping".
                if (search.state != qcOnlineMatchSearch::kProbing) {
                    BuildOnlineResults();
                }
            } else {
                BuildOnlineResults();
            }
        } else if (code < 0) {
            Trace("search", code);
            search.Stop();
            search_active = false;
        }
        return;
    }
    // A system link search does not finish by itself: the list is rebuilt on each call until the
    // search is cancelled. The null check here also covers BuildSystemLinkResults, which uses the
    // device unchecked.
    if (search_active && systemLink && GetNetworkDevices().client != nullptr) {
        BuildSystemLinkResults();
    }
}

// Turns one record into a result. A lookup by id yields the address, the name and perhaps a ping,
// but no counts, skill or track.
void qcClientOnlineManagerXbox::AddOnlineResult(const qcOnlineMatchSearch::sRecord& record, bool lookup)
{
    qsSessionSearchResult result;
    result.has_address = true;
    const SearchRecord& found = record.found;
    std::copy(found.session_id.begin(), found.session_id.end(), result.address.session_id);
    std::copy(found.key.begin(), found.key.end(), result.address.key);
    std::copy(found.host_address.begin(), found.host_address.end(), result.address.host_address);
    result.index = qsSessionSearchResult::kOnlineIndex;
    result.name = NameOf(found.name, 16);
    if (!lookup) {
        // The service's order: two open counts, then the two filled counts.
        AddAttribute(result, "players", found.slots[2] + found.slots[3]);
        // With slots of 2, 4, 1 and 1 the result shows 2 players of 8.
        AddAttribute(result, "max_players", found.slots[0] + found.slots[1] + found.slots[2] + found.slots[3]);
        AddAttribute(result, "skill level", static_cast<u32>(found.skill));
        AddAttribute(result, "track", static_cast<u32>(found.track));
    }
    // A host that was not probed gets no "ping" attribute at all, rather than a ping of zero.
    if (record.probe != nullptr) {
        AddAttribute(result, "ping", record.probe->round_trip_ms);
    }
    search_results.Add(result);
}

// Replaces the list with the records of the search in use, and stops that search only after they
// are copied.
void qcClientOnlineManagerXbox::BuildOnlineResults()
{
    search_results = FcArray<qsSessionSearchResult>();
    if (search_by_id) {
        // One id names one session, so only the first record counts; a lookup that found nothing
        // leaves the list empty.
        if (session_lookup.state == qcOnlineMatchSearch::kFinished && session_lookup.count != 0) {
            AddOnlineResult(session_lookup.results[0], true);
        }
        session_lookup.Stop();
    } else {
        for (u32 i = 0; i < match_search.count; ++i) {
            AddOnlineResult(match_search.results[i], false);
        }
        match_search.Stop();
    }
    search_active = false;
}

void qcClientOnlineManagerXbox::BuildSystemLinkResults()
{
    FiNetworkDeviceClient* device = GetNetworkDevices().client;
    search_results = FcArray<qsSessionSearchResult>();
    const u32 sessions = device->GetSessionCount();
    // The index is stored in a u8, hence the limit: the last one used is 254.
    for (u32 i = 0; i < sessions && i < 255; ++i) {
        FsFoundSession found;
        // Full sessions are left out: 8 players of 8 is skipped, 7 of 8 is listed. The index below
        // stays the device's own, so skipped sessions leave gaps in it.
        if (device->GetSession(&found, i) == nullptr || found.max_clients <= found.player_count) {
            continue;
        }
        qsSessionSearchResult result;
        result.index = static_cast<u8>(i);
        char16_t name[FsFoundSession::kNameUnits] = {};
        for (u32 c = 0; c + 1 < FsFoundSession::kNameUnits && found.name[c] != 0; ++c) {
            name[c] = static_cast<char16_t>(found.name[c]);
        }
        result.name = FcUnicodeString(name);
        AddAttribute(result, "players", found.player_count);
        AddAttribute(result, "max_players", found.max_clients);
        AddAttribute(result, "ping", found.round_trip_ms);
        AddAttribute(result, "track", found.track_index);
        AddAttribute(result, "skill level", found.skill_bracket);
        search_results.Add(result);
    }
}

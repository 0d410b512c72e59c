#include "sim/server/qcServerTrack.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/switches/FcSwitchSet.h"
#include "sim/ai/AIDataWarning.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/track/TrackFiles.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <algorithm>
#include <cmath>

FC_DEFINE_CLASS(qcServerTrack, FiObject, GetGameModule)
{
    FC_FIELD(sims);
    FC_FIELD(best_lines);
    FC_FIELD(grid_places);
    FC_FIELD(ai_region_lengths);
}

namespace {

constexpr float kLowestFloat = -3.40282347e38f;
// What an eliminated blade that is back on the track loses in the standings.
constexpr float kEliminatedPenalty = 40000.0f;
// Beyond these a blade has left the track (world units and units per second).
constexpr float kLostFallSpeed = -888.8889f;
constexpr float kLostDepth = -2500.0f;
constexpr float kLostSpeed = 1777.7778f;
constexpr float kLostJump = 50000.0f;

template <typename T>
bool Contains(const FcArray<T>& array, T value)
{
    return std::find(array.begin(), array.end(), value) != array.end();
}

// Removes value from the array, the last entry taking its place; false when
// it was not there.
template <typename T>
bool RemoveSwappingLast(FcArray<T>& array, T value)
{
    T* found = std::find(array.begin(), array.end(), value);
    if (found == array.end()) {
        return false;
    }
    *found = array[array.count - 1];
    array.count -= 1;
    return true;
}

// Appends with the array's growth (count x 3/2 + 1).
template <typename T>
bool AddReference(FcArray<T>& array, T value)
{
    return array.Add(value) != nullptr;
}

bool AllFinite(const FcVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether the largest magnitude of v's components passes limit; v holds no
// NaN (where a NaN would be passed over).
bool AnyBeyond(const FcVector& v, float limit)
{
    return std::fabs(v.x) > limit || std::fabs(v.y) > limit || std::fabs(v.z) > limit;
}

}  // namespace

constexpr auto kGridPlaceFields = [](auto& io, auto& place) {
    io.Named("position", place.position);
    io.Named("orientation", place.orientation);
};

FiOutputArchive& Write(FiOutputArchive& archive, const qcServerTrack::sGridPlace& place)
{
    return FcWriteRecord(archive, "qcServerTrack::sGridPlace", place, kGridPlaceFields);
}

FiInputArchive& Read(FiInputArchive& archive, qcServerTrack::sGridPlace& place)
{
    return FcReadRecord(archive, "qcServerTrack::sGridPlace", place, kGridPlaceFields);
}

bool MakeCatchupFileName(const FcString& trackName, FcString& fileName, FcString& error)
{
    FcString name;
    if (!NormaliseTrackName(trackName, name, error)) {
        return false;
    }
    fileName = FcString("ai/") + name + "_" + "catchup.pai";
    return true;
}

qcServerTrack::qcServerTrack()
{
    if (ai_region_lengths.SetCapacity(kAIRegions)) {
        for (u32 i = 0; i < kAIRegions; ++i) {
            ai_region_lengths.Add(0.0f);
        }
    }
    // A race's worth of working room; the passes grow these if a race needs
    // more.
    m_rays.SetCapacity(kReservedBodies * kSweepPoints);
    m_records.SetCapacity(kReservedBodies);
    m_hits.SetCapacity(kReservedBodies);
    m_groupBlades.SetCapacity(kReservedBodies);
    m_triangles.SetCapacity(kReservedTriangles);
}

qcServerTrack::~qcServerTrack()
{
    // Each sim is taken off the lists before it is destroyed, so a sim that
    // was never attached (its track unset) goes too, and none goes twice.
    while (sims.count != 0) {
        qiSim* sim = sims[sims.count - 1];
        RemoveSim(sim);
        sim->Destroy();
    }
    blades.count = 0;
    for (qcAIDrivingLine* line : best_lines) {
        line->Destroy();
    }
    best_lines.count = 0;
    DestroyCatchup();
}

void qcServerTrack::PostLoad()
{
    // A file may name one object several times; every object is destroyed
    // by exactly one owner. (A reference in best_lines to anything but a
    // line reads as null.)
    u32 kept = 0;
    for (u32 i = 0; i < sims.count; ++i) {
        qiSim* sim = sims[i];
        if (sim != nullptr && std::find(sims.begin(), sims.begin() + kept, sim) == sims.begin() + kept) {
            sims[kept++] = sim;
        }
    }
    sims.count = kept;
    kept = 0;
    for (u32 i = 0; i < best_lines.count; ++i) {
        qcAIDrivingLine* line = best_lines[i];
        if (line != nullptr &&
            std::find(best_lines.begin(), best_lines.begin() + kept, line) == best_lines.begin() + kept) {
            best_lines[kept++] = line;
        }
    }
    best_lines.count = kept;
}

bool qcServerTrack::Owns(const FiObject* object) const
{
    if (object == nullptr) {
        return false;
    }
    for (const qiSim* sim : sims) {
        if (static_cast<const FiObject*>(sim) == object) {
            return true;
        }
    }
    for (const qcAIDrivingLine* line : best_lines) {
        if (static_cast<const FiObject*>(line) == object) {
            return true;
        }
    }
    return object == m_catchup;
}

void qcServerTrack::DestroyCatchup()
{
    if (m_catchup != nullptr) {
        m_catchup->Destroy();
        m_catchup = nullptr;
    }
}

void qcServerTrack::AddSim(qiSim* sim)
{
    if (sim == nullptr || (sim->track == this && Contains(sims, sim))) {
        return;
    }
    // A sim is on one track at a time: listed twice it would be destroyed
    // twice.
    if (sim->track != nullptr && sim->track != this) {
        sim->track->RemoveSim(sim);
    }
    if (!Contains(sims, sim) && !AddReference(sims, sim)) {
        return;
    }
    qcBladeSim* blade = CastObject<qcBladeSim>(sim);
    if (blade != nullptr && !Contains(blades, blade) && !AddReference(blades, blade)) {
        // Out of memory: the sim stays off the track rather than half on it.
        RemoveSwappingLast(sims, sim);
        return;
    }
    sim->SetTrack(this);
}

void qcServerTrack::RemoveSim(qiSim* sim)
{
    if (sim == nullptr) {
        return;
    }
    const bool listed = RemoveSwappingLast(sims, sim);
    // Found by address, not by class: a blade being destroyed reaches here
    // from the sim's destructor, when it no longer answers as a blade.
    for (u32 i = 0; i < blades.count; ++i) {
        if (static_cast<qiSim*>(blades[i]) == sim) {
            blades[i] = blades[blades.count - 1];
            blades.count -= 1;
            break;
        }
    }
    // The catch-up never keeps a blade that has left the race.
    if (m_catchup != nullptr) {
        m_catchup->ForgetBlade(sim);
    }
    // A sim that another track lists stays that track's.
    if (listed || sim->track == this || sim->track == nullptr) {
        sim->SetTrack(nullptr);
    }
}

void qcServerTrack::AttachLoadedSims()
{
    for (u32 i = 0; i < sims.count; ++i) {
        qiSim* sim = sims[i];
        qcBladeSim* blade = CastObject<qcBladeSim>(sim);
        if (blade != nullptr && !Contains(blades, blade) && !AddReference(blades, blade)) {
            RemoveSwappingLast(sims, sim);
            sim->Destroy();
            --i;
            continue;
        }
        sim->SetTrack(this);
    }
}

bool qcServerTrack::LoadAICatchup(const FcString& trackName)
{
    DestroyCatchup();
    FcString fileName;
    FcString error;
    const bool valid = MakeCatchupFileName(trackName, fileName, error);
    if (valid) {
        // No file: the defaults, without a word.
        FiInputFile* file = FcFileVolumeList::Instance().OpenRead(fileName);
        if (file != nullptr) {
            FcString reason;
            m_catchup = ReadAICatchup(file, fileName, reason);
            delete file;
            if (m_catchup == nullptr) {
                WarnAIDataDefaults(fileName, reason);
            }
        }
    }
    if (m_catchup == nullptr) {
        m_catchup = qcAICatchup::Create();
        if (m_catchup != nullptr) {
            m_catchup->ResetPacks();
        }
    }
    if (m_catchup != nullptr) {
        u32 start = 0;
        UpdateRaceOrder(start);
        m_catchup->AssignBladesToPacks(*this, false);
    }
    return valid;
}

float qcServerTrack::GetRaceDistance(const qcBladeSim& blade) const
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const float length = common != nullptr ? common->ai_track_length : 0.0f;
    const float startLine = common != nullptr ? common->ai_start_finish_z : 0.0f;
    const bool strip = common != nullptr && common->strip_track;
    const float base = static_cast<float>(blade.laps) * length;
    float d = blade.cursor.lap_distance - startLine;
    if (d < 0.0f && !strip) {
        d += length;
    }
    s32 progress = 0;
    if (!strip && GetServerPlayerLapProgress(blade.player, progress)) {
        // Just behind the line rather than a lap ahead of it.
        if ((progress == 0 && d > 0.2f * length) || progress < 0) {
            d -= length;
        }
    }
    return base + d;
}

void qcServerTrack::SortByRaceDistance(FcPOD32Array<qcBladeSim*>& list) const
{
    auto key = [this](const qcBladeSim* blade) {
        const bool backFromElimination = (blade->state_flags & qcBladeSim::kEliminated) != 0 && !blade->eliminated;
        return GetRaceDistance(*blade) - (backFromElimination ? kEliminatedPenalty : 0.0f);
    };
    // Each blade's key is worked out once and moves with it: the same
    // comparisons as working it out for every pair, without the pair's
    // player look-ups. Without room for the keys they are worked out afresh.
    const bool kept = m_raceKeys.capacity >= list.count || m_raceKeys.SetCapacity(list.count);
    if (kept) {
        m_raceKeys.count = list.count;
        for (u32 i = 0; i < list.count; ++i) {
            m_raceKeys[i] = key(list[i]);
        }
    }
    // Mostly the order of the frame before: keys already in order (no NaN,
    // each at least the next) are ones the sort leaves as they are.
    if (kept) {
        u32 ordered = 1;
        while (ordered < list.count && m_raceKeys[ordered - 1] >= m_raceKeys[ordered]) {
            ++ordered;
        }
        if (ordered >= list.count) {
            return;
        }
    }
    for (u32 i = 0; i < list.count; ++i) {
        for (u32 j = i + 1; j < list.count; ++j) {
            if (kept ? m_raceKeys[j] > m_raceKeys[i] : key(list[j]) > key(list[i])) {
                std::swap(list[i], list[j]);
                if (kept) {
                    std::swap(m_raceKeys[i], m_raceKeys[j]);
                }
            }
        }
    }
}

void qcServerTrack::SortByLapDistance(FcPOD32Array<qiSim*>& list) const
{
    // Mostly the order of the frame before: a list already in order (no
    // NaN, each distance at most the next) is one the sort leaves as it is.
    u32 ordered = 1;
    while (ordered < list.count && list[ordered - 1]->cursor.lap_distance <= list[ordered]->cursor.lap_distance) {
        ++ordered;
    }
    if (ordered >= list.count) {
        return;
    }
    for (u32 i = 0; i < list.count; ++i) {
        for (u32 j = i + 1; j < list.count; ++j) {
            if (list[i]->cursor.lap_distance > list[j]->cursor.lap_distance) {
                std::swap(list[i], list[j]);
            }
        }
    }
}

void qcServerTrack::UpdateRaceOrder(u32& start)
{
    SortByLapDistance(sims);
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const float length = common != nullptr ? common->ai_track_length : 0.0f;
    start = 0;
    float bestGap = kLowestFloat;
    for (u32 i = 0; i < sims.count; ++i) {
        const bool wraps = i + 1 == sims.count;
        qiSim* sim = sims[i];
        qiSim* ahead = wraps ? sims[0] : sims[i + 1];
        sim->next_sim = ahead;
        ahead->prev_sim = sim;
        const float gap = ahead->cursor.lap_distance - sim->cursor.lap_distance + (wraps ? length : 0.0f);
        if (gap > bestGap) {
            bestGap = gap;
            start = i;
        }
    }

    SortByRaceDistance(blades);
    bool leaderFound = false;
    for (u32 i = 0; i < blades.count; ++i) {
        qcBladeSim* blade = blades[i];
        blade->race_position = i + 1;
        if (!leaderFound && (blade->ai_flags & qcBladeSim::kAIDrives) == 0) {
            leaderFound = true;
            if (m_catchup != nullptr) {
                m_catchup->leader = blade;
            }
        }
    }
    if (m_catchup != nullptr && !GetDefaultSwitchSet().Contains(kSwitchNoCatchupUpdate)) {
        m_catchup->Update(*this);
    }
}

void qcServerTrack::Update(const qsSimFrame& frame, bool flag, qcServer* server)
{
    m_counts = {};
    u32 start = 0;
    UpdateRaceOrder(start);

    // Backwards round the track from the sim with the largest stretch ahead
    // of it: each sim is stepped after the sims just ahead of it.
    const u32 n = sims.count;
    for (u32 k = 0; k < n; ++k) {
        const u32 i = (start + n - k) % n;
        if (i < sims.count) {
            sims[i]->Update(frame, flag);
        }
    }

    if (!GetDefaultSwitchSet().Contains(kSwitchNoSimCollisions)) {
        CollideSims();
    }
    RespawnLostBlades();
    CollideWithTrack(frame.dt);
    if (!IsStartCountdownRunning(server)) {
        race_time += frame.dt;
    }
}

void qcServerTrack::RespawnLostBlades()
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    qcTrackSegment* first = common != nullptr ? common->GetFirstSegment() : nullptr;
    m_counts.respawns = 0;
    for (u32 i = 0; i < blades.count; ++i) {
        qcBladeSim* blade = blades[i];
        const FcVector jump = blade->position - blade->previous_position;
        // A pose that is no longer a number has left the track too (every
        // comparison below would pass it by). Past that test the jump, a
        // difference of finite points, holds no NaN either.
        const bool lost = !AllFinite(blade->velocity) || !AllFinite(blade->position) ||
                          !AllFinite(blade->previous_position) || blade->velocity.y < kLostFallSpeed ||
                          blade->position.y < kLostDepth || AnyBeyond(blade->velocity, kLostSpeed) ||
                          AnyBeyond(jump, kLostJump);
        if (!lost || first == nullptr) {
            continue;
        }
        FcVector back = blade->previous_position;
        qcTrackSegment* segment = qcTrackSegment::FindNearestSegment(first, back);
        blade->SetPosition(back);
        RespawnBladeAtSegment(segment, *blade);
        m_counts.respawns += 1;
    }
}

#include "tools/racesim/RaceSession.h"

#include "core/maths/FsRay.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/server/BladePlacement.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/racesim/CentreLineDriver.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// How far from the start line a crossing is looked for (track units), and
// how much of a lap must lie behind a blade before it counts another.
constexpr float kCrossingWindow = 500.0f;
constexpr float kLapShare = 0.75f;
// The grid place's floor is looked for from this high above it, this far
// down.
constexpr float kFloorAbove = 2.0f;
constexpr float kFloorBelow = 200.0f;

const char* const kBladeNames[qcBladeCatalogue::kBladeCount] = {
    "radazer", "rodevirez", "vuvoza", "tiger", "blue", "vezavera",
    "vedozovoru", "vidiro", "vivez", "verad", "zovozaru", "zavivo",
};

// d brought into -L/2 .. L/2.
float WrapHalf(float d, float length)
{
    if (d < -0.5f * length) {
        return d + length;
    }
    if (d > 0.5f * length) {
        return d - length;
    }
    return d;
}

bool IsFiniteBlade(const qcBladeSim& blade)
{
    return IsFiniteVector(blade.position) && IsFiniteQuaternion(blade.orientation) &&
           IsFiniteVector(blade.velocity) && IsFiniteVector(blade.angular_momentum) && std::isfinite(blade.damage);
}

class Fnv1a {
public:
    void Add(const void* data, size_t size)
    {
        const u8* bytes = static_cast<const u8*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash = (m_hash ^ bytes[i]) * 0x100000001B3ull;
        }
    }
    void Add(float v)
    {
        u32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        Add(&bits, sizeof bits);
    }
    void Add(u32 v) { Add(&v, sizeof v); }
    void Add(const FcVector& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const FcQuaternion& q)
    {
        Add(q.w);
        Add(q.x);
        Add(q.y);
        Add(q.z);
    }
    u64 Get() const { return m_hash; }

private:
    u64 m_hash = 0xCBF29CE484222325ull;
};

}  // namespace

const char* RaceSession::BladeTypeName(u32 type)
{
    return type < qcBladeCatalogue::kBladeCount ? kBladeNames[type] : "?";
}

RaceSession::~RaceSession()
{
    if (m_track != nullptr) {
        m_track->Destroy();
    }
    if (m_trackLoaded) {
        ReleaseCommonTrack();
    }
}

bool RaceSession::Start(const sSettings& settings, FcString& error)
{
    m_dt = settings.dt;
    if (settings.seed > kMaxSeed) {
        error = "the seed lies beyond 2147483647";
        return false;
    }
    if (!m_content.Mount(settings.content, error)) {
        error = FcString("content folder ") + error;
        return false;
    }
    qcBladeCatalogue& catalogue = GetBladeSimTemplates();
    catalogue.LoadBladeSimTemplates();
    for (u32 type = 0; type < qcBladeCatalogue::kBladeCount; ++type) {
        if (catalogue.GetTemplate(type) == nullptr) {
            error = FcString(settings.content.c_str()) + "/" + qcBladeCatalogue::GetSimulationFileName(type) +
                    ": the blade template is missing or unreadable";
            return false;
        }
    }

    sTrackParts parts;
    if (!LoadTrack(settings.track.c_str(), qcServerTrack::GetStaticClass(), nullptr, parts, error)) {
        return false;
    }
    m_trackLoaded = true;
    m_track = parts.server_track;
    if (parts.client_track != nullptr) {
        parts.client_track->Destroy();
    }
    if (m_track == nullptr) {
        error = FcString("track \"") + settings.track.c_str() + "\": the track file has no server part";
        return false;
    }
    if (m_track->grid_places.count < settings.blades) {
        char text[160];
        std::snprintf(text, sizeof text, "track \"%s\" has %u grid places, fewer than %u blades",
                      settings.track.c_str(), m_track->grid_places.count, settings.blades);
        error = text;
        return false;
    }
    m_track->AttachLoadedSims();

    // Everything after this draws from the seeded generator only.
    FcRandom::Global();
    FcRandomGenerator::Shared().Reset(settings.seed * 2u + 1u);
    {
        ScopedCentreLineDrivers drivers;
        for (u32 i = 0; i < settings.blades; ++i) {
            sBladeEntry entry;
            entry.type = FcRandom::Global()->Int(0, qcBladeCatalogue::kBladeCount - 1);
            entry.blade = catalogue.CreateBladeSim(entry.type);
            if (entry.blade == nullptr || !PlaceOnGrid(*entry.blade, i)) {
                if (entry.blade != nullptr) {
                    entry.blade->Destroy();
                }
                error = "out of memory for the blades";
                return false;
            }
            entry.blade->ai_flags = qcBladeSim::kAIThinks | qcBladeSim::kAIDrives;
            if (CentreLineDriver* driver = static_cast<CentreLineDriver*>(entry.blade->ai_driver)) {
                // Four lanes across the floor.
                driver->lane = (static_cast<float>(i % 4) - 1.5f) * 4.0f * TrackDistanceScale;
            }
            entry.last_distance = entry.blade->cursor.lap_distance;
            m_blades.push_back(entry);
        }
    }
    m_track->LoadAICatchup(settings.track.c_str());
    return true;
}

bool RaceSession::PlaceOnGrid(qcBladeSim& blade, u32 place)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const qcServerTrack::sGridPlace& grid = m_track->grid_places[place];
    FcVector up;
    FcQuaternion::RotateVector(up, {0.0f, 1.0f, 0.0f}, grid.orientation);
    FcVector p = grid.position;
    qcTrackSegment* segment = FindTrackSegment(p, common->GetFirstSegment());
    qsTrackContact contact;
    const FsRay down{p + up * kFloorAbove, up * -1.0f, kFloorAbove + kFloorBelow};
    const FcVector floor = segment != nullptr && common->QueryContact(contact, down, segment, false) ? contact.point : p;

    qsSimState s;
    blade.GetState(s);
    s.orientation = grid.orientation;
    s.linear_momentum = {};
    s.angular_momentum = {};
    PlaceBladeAboveFloor(blade, s, floor, up, segment);
    m_track->AddSim(&blade);
    if (blade.track != m_track) {
        return false;
    }
    // The lap distance at the place.
    blade.SetPosition(blade.position);
    return true;
}

void RaceSession::CountLaps(sBladeEntry& entry) const
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const float length = common->ai_track_length;
    const float line = common->ai_start_finish_z;
    const float previous = entry.last_distance;
    const float now = entry.blade->cursor.lap_distance;
    entry.progress += WrapHalf(now - previous, length);
    entry.last_distance = now;
    const float window = kCrossingWindow * TrackDistanceScale;
    const float past = WrapHalf(now - line, length);
    const float before = WrapHalf(line - previous, length);
    const bool crossed = past >= 0.0f && before >= 0.0f && past < window && before < window;
    if (crossed && (entry.blade->laps == 0 || entry.progress > kLapShare * length)) {
        entry.blade->laps += 1;
        entry.progress = past;
    }
}

void RaceSession::Step()
{
    m_track->Update(qsSimFrame::FromSeconds(m_dt), false, nullptr);
    const qsServerTrackCounts& counts = m_track->GetCounts();
    m_totals.frames += 1;
    m_totals.blade_pairs += counts.sim_pairs;
    m_totals.track_contacts += counts.track_contacts;
    m_totals.respawns += counts.respawns;
    m_totals.dropped += counts.dropped;
    for (sBladeEntry& entry : m_blades) {
        CountLaps(entry);
        const bool exploding = (entry.blade->state_flags & qcBladeSim::kExploding) != 0;
        if (exploding && !entry.exploding) {
            m_totals.explosions += 1;
        }
        entry.exploding = exploding;
        // Put back after the explosion: the blade is on the track again.
        const bool destroyed = (entry.blade->state_flags & qcBladeSim::kDestroyed) != 0;
        if (entry.destroyed && !destroyed) {
            m_totals.respawns += 1;
        }
        entry.destroyed = destroyed;
        if (!IsFiniteBlade(*entry.blade)) {
            m_totals.non_finite += 1;
        }
    }
}

void RaceSession::PrintBlades(std::FILE* out) const
{
    for (u32 i = 0; i < m_blades.size(); ++i) {
        const qcBladeSim& blade = *m_blades[i].blade;
        // A destroyed blade is held where it blew up; its velocity is what it
        // had then.
        const bool destroyed = (blade.state_flags & qcBladeSim::kDestroyed) != 0;
        const float speed = destroyed ? 0.0f : blade.velocity.Length() * kWorldSpeedToMph;
        std::fprintf(out, "  blade %u %-10s  lap %3u  dist %7.3f  speed %6.1f mph  damage %5.3f\n", i,
                     BladeTypeName(m_blades[i].type), blade.laps, blade.cursor.lap_distance, speed, blade.damage);
    }
}

void RaceSession::PrintSummary(std::FILE* out) const
{
    std::vector<u32> order(m_blades.size());
    for (u32 i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [this](u32 a, u32 b) {
        return m_blades[a].blade->race_position < m_blades[b].blade->race_position;
    });
    std::fprintf(out, "standings after %.3f s:\n", GetRaceTime());
    for (u32 i : order) {
        const qcBladeSim& blade = *m_blades[i].blade;
        std::fprintf(out, "  %u. blade %u %-10s  laps completed %3u  race distance %9.3f\n", blade.race_position, i,
                     BladeTypeName(m_blades[i].type), blade.laps > 0 ? blade.laps - 1 : 0,
                     m_track->GetRaceDistance(blade));
    }
    std::fprintf(out,
                 "frames %" PRIu64 ", blade collisions %" PRIu64 ", track contacts %" PRIu64 ", respawns %" PRIu64
                 ", explosions %" PRIu64 ", dropped %" PRIu64 ", non-finite %" PRIu64 "\n",
                 m_totals.frames, m_totals.blade_pairs, m_totals.track_contacts, m_totals.respawns,
                 m_totals.explosions, m_totals.dropped, m_totals.non_finite);
    std::fprintf(out, "hash %016" PRIx64 "\n", HashBladeStates());
}

u64 RaceSession::HashBladeStates() const
{
    Fnv1a hash;
    for (const sBladeEntry& entry : m_blades) {
        const qcBladeSim& blade = *entry.blade;
        hash.Add(blade.position);
        hash.Add(blade.orientation);
        hash.Add(blade.linear_momentum);
        hash.Add(blade.angular_momentum);
        hash.Add(blade.velocity);
        hash.Add(blade.rpm);
        hash.Add(blade.damage);
        hash.Add(blade.power_level);
        hash.Add(blade.laps);
        hash.Add(blade.state_flags);
        hash.Add(blade.race_position);
        hash.Add(blade.high_gear ? 1u : 0u);
    }
    return hash.Get();
}

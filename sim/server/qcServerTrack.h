#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcBox.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "core/maths/FsRay.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "sim/bodies/qsSimFrame.h"
#include "sim/geometry/FsTriangle.h"
#include "sim/track/qsTrackContact.h"

class qcAICatchup;
class qcAIDrivingLine;
class qcBladeSim;
class qcServer;
class qcTrackSegment;
class qiRigidBodySim;
class qiSim;

// One starting place of the grid (qcServerTrack::sGridPlace). Its array
// constructs new elements, so that each starts with the identity orientation.
struct qsServerTrackGridPlace {
    FcVector position;
    FcQuaternion orientation;
};
template <>
inline constexpr bool FcIsPlainItem<qsServerTrackGridPlace> = false;

// What the last frame's steps did, for harnesses and tests (each step clears
// its own counts), and what they could not do: work beyond what memory
// allowed is counted in dropped, never skipped unseen.
struct qsServerTrackCounts {
    u32 sim_pairs = 0;       // pairs answered by the sim-sim pass
    u32 respawns = 0;        // blades put back after leaving the track
    u32 track_contacts = 0;  // bodies whose sweep hit a triangle
    u32 ground_contacts = 0; // blades handed to the ground contact
    u32 dropped = 0;         // rays, records, contacts or triangles left out
};

// A body's hull bounds as an oriented box in world space, and the radius of
// the sphere round it: what the sim-sim pass tests pairs with.
struct qsSimWorldBox {
    FcBox box;
    float radius = 0.0f;
};

// The race server's side of a loaded track: the sims racing on it (the
// obstacles the track file places and the blades the race server adds), the
// AI's racing lines and region lengths, the starting grid, and the track's
// AI catch-up tuning. Once a server frame, Update orders the sims round the
// track, ranks the blades, steps every sim, collides them with each other,
// puts back blades that left the track and collides them with the track.
// A client's prediction track holds its predicted blades and runs the two
// collision passes directly.
class qcServerTrack : public FiObject {
    FC_DECLARE_CLASS(qcServerTrack);

public:
    using sGridPlace = qsServerTrackGridPlace;

    // Switches of the default switch set; each, when on, turns a step off.
    static constexpr u32 kSwitchNoCatchupUpdate = 0x1000000;
    static constexpr u32 kSwitchNoSimCollisions = 0x10000;
    static constexpr u32 kSwitchNoBladeTriangleCollisions = 0x8000;
    // A new track's AI region lengths: this many zeros.
    static constexpr u32 kAIRegions = 9;
    // The hull points that sweep against the track.
    static constexpr u32 kSweepPoints = 8;
    // Working room the collision passes reserve up front; beyond it they
    // grow (and count what they cannot hold in dropped).
    static constexpr u32 kReservedBodies = 18;
    static constexpr u32 kReservedTriangles = 1024;

    qcServerTrack();
    // A server track owns its sims, lines and catch-up: copies are refused.
    qcServerTrack(const qcServerTrack&) = delete;
    qcServerTrack& operator=(const qcServerTrack&) = delete;
    // Destroys every sim (each detaches itself as it goes), every driving
    // line and the catch-up.
    ~qcServerTrack() override;

    // Drops null entries and repeated entries of the loaded sims and lines:
    // each object is destroyed by one owner, once.
    void PostLoad() override;

    // One server frame: race order, every sim stepped, the sim-sim pass, the
    // blades that left the track put back, the sim-track pass, and the race
    // time (unless the race server's start countdown is running). The flag is
    // handed to every sim's step.
    virtual void Update(const qsSimFrame& frame, bool flag, qcServer* server);

    // Attaches a sim: appended to sims (and to the blades when it is one),
    // given this track, its segment and that segment's first AI section. A
    // sim already here is left as it is; one on another track leaves that
    // track first. Null is ignored.
    void AddSim(qiSim* sim);
    // Detaches a sim: out of the lists (the last entry fills its place), no
    // track, no segment. A sim that is not listed is only detached.
    void RemoveSim(qiSim* sim);
    // What the race server does with the sims the track file placed: each is
    // attached as AddSim attaches (and a blade among them joins the blades).
    void AttachLoadedSims();

    // Loads "ai/<track>_catchup.pai" through the file-volume list, or makes a
    // catch-up with the defaults and the default packs when no volume has
    // it; then the race order and the first distribution of the AI blades
    // over the packs. The name is checked first: a name that is not a valid
    // track name opens no file (the defaults are used) and gives false. A
    // file that cannot be used (damaged, holding something else, no pack,
    // links that disagree, tuning that is not finite) gives the defaults too,
    // with a warning on standard error naming the file.
    bool LoadAICatchup(const FcString& trackName);

    // Orders sims by lap distance and links them round the track, ranks the
    // blades, names the catch-up's leader and updates the catch-up. start is
    // the index of the sim with the largest gap ahead of it.
    void UpdateRaceOrder(u32& start);
    // Laps times the lap length plus the distance past the start line.
    float GetRaceDistance(const qcBladeSim& blade) const;
    // Exchange sorts: blades by race distance (descending), sims by lap
    // distance (ascending).
    void SortByRaceDistance(FcPOD32Array<qcBladeSim*>& list) const;
    void SortByLapDistance(FcPOD32Array<qiSim*>& list) const;

    // The sim-sim pass over sims.
    void CollideSims();
    // The sim-track pass over sims; dt is the frame time.
    void CollideWithTrack(float dt);
    // Appends the sweep rays of a body (none when it has not moved); the
    // number appended. Rays that memory cannot hold are counted in dropped.
    u32 BuildSweepRays(const qiSim& sim, FcArray<FsRay>& rays);

    // Whether the object is one this track destroys with itself (a sim, a
    // driving line or the catch-up).
    bool Owns(const FiObject* object) const;

    qcAICatchup* GetCatchup() const { return m_catchup; }
    const qsServerTrackCounts& GetCounts() const { return m_counts; }

    // Registered.
    FcPOD32Array<qiSim*> sims;
    // The AI's recorded racing lines (owned).
    FcPOD32Array<qcAIDrivingLine*> best_lines;
    FcArray<sGridPlace> grid_places;
    FcArray<float> ai_region_lengths;

    // Not registered.
    qcServer* race_server = nullptr;
    float race_time = 0.0f;
    FcPOD32Array<qcBladeSim*> blades;

private:
    // A body taking part in the sim-track pass and its rays.
    struct sSweepRecord {
        qiRigidBodySim* body;
        qcTrackSegment* segment;  // the body's segment when its rays were built
        u32 segment_index;
        u32 order;  // index in sims, so that the sort is repeatable
        u32 first_ray;
        u32 ray_count;
    };
    struct sTrackHit {
        qiRigidBodySim* body;
        qsTrackContact contact;
    };

    void DestroyCatchup();
    void RespawnLostBlades();
    void CollideSegmentGroup(const sSweepRecord* first, const sSweepRecord* last, float dt);
    bool ExpandSegmentTriangles(const qcTrackSegment& segment);
    template <typename T>
    bool Append(FcArray<T>& array, const T& value);

    qcAICatchup* m_catchup = nullptr;
    qsServerTrackCounts m_counts;
    // Working arrays of the sim-track pass, kept between frames so that a
    // frame allocates nothing once they have grown to the race's size.
    FcArray<FsRay> m_rays;
    FcArray<sSweepRecord> m_records;
    FcArray<sTrackHit> m_hits;
    FcArray<qcBladeSim*> m_groupBlades;
    FcArray<FsTriangle> m_triangles;
    // The race distances of the blades being sorted.
    mutable FcArray<float> m_raceKeys;
    // A sim as the sim-sim pass sees it: the body and the blade it is (each
    // null when it is not one), and its box turned but not yet placed. The
    // box's axes are worked out only for a sim that comes near another.
    struct sPassBody {
        qiRigidBodySim* body = nullptr;
        qcBladeSim* blade = nullptr;
        qsSimWorldBox turned;
        bool axes = false;
    };
    FcArray<sPassBody> m_passBodies;
};

// The serialised forms of a grid place and of the grid (block "FcArray").
FiOutputArchive& Write(FiOutputArchive& archive, const qcServerTrack::sGridPlace& place);
FiInputArchive& Read(FiInputArchive& archive, qcServerTrack::sGridPlace& place);

// "ai/" + name + "_catchup.pai" for a valid track name (lower-cased);
// false (with error) before any path is formed otherwise.
bool MakeCatchupFileName(const FcString& trackName, FcString& fileName, FcString& error);

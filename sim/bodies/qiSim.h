#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/bodies/qcTurnedPoints.h"
#include "sim/bodies/qsSimFrame.h"
#include "sim/bodies/qsSimState.h"

class qcServerTrack;
class qcTrackSegment;
class qcYoke;
struct FsRay;

// A body that the race server moves around the track: its name, its hull of
// eight collision points, its pose and the pose at the start of the step, the
// body-space bounds of the hull, the server track and segment it is on, and
// where it is among the AI sections. Blades and moving obstacles derive from
// it through qiRigidBodySim.
class qiSim : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiSim);

public:
    // Every loaded sim has exactly this many hull points; only these are read.
    static constexpr u32 kHullPoints = 8;

    qiSim();
    // A copy starts as a new sim does, detached and unnamed, with the default
    // hull (never with no hull at all): its pose, name and links are not
    // copied.
    qiSim(const qiSim& other);
    qiSim& operator=(const qiSim&) = delete;
    // Detaches the sim from its track.
    ~qiSim() override;

    // Previous pose = pose; makes sure of eight hull points and computes the
    // bounds over them.
    void PostLoad() override;
    void SetName(const FcString& name) override;
    const FcString& GetName() const override;

    // One server step; flag is the server track's step flag, passed on.
    virtual void Update(const qsSimFrame& frame, bool flag) = 0;
    // Advances from one motion state to the next over one frame; controls
    // may be null (bodies that are not driven).
    virtual void Integrate(const qcYoke* controls, const qsSimState& from, qsSimState& to, const qsSimFrame& frame,
                           bool flag) = 0;
    virtual void SetState(const qsSimState& state) = 0;
    virtual void GetState(qsSimState& state) const = 0;

    // Moves the sim; with an AI section, its cursor and lap distance follow.
    void SetPosition(const FcVector& p);
    // Attaches the sim to a track (null detaches): finds the segment holding
    // the position from the common track's first segment, and puts the
    // cursor on that segment's first AI section.
    void SetTrack(qcServerTrack* track);
    // Segment, cursor, position and orientation into out.
    void GetPlacement(qsSimState& out) const;
    // Keeps the current pose as the previous one, then takes the placement
    // from in and recomputes the track-space extent. A position or
    // orientation that is not finite is not taken: the position becomes the
    // origin and the orientation the identity, as the segment search does.
    void SetPlacement(const qsSimState& in);

    // Gives the sim the default hull: the corners of the default box.
    void UseDefaultHull();

    // Whether the sim is a blade: the class test answered from a word the
    // blade sets, for the wakes that ask it of every sim at every step.
    bool IsBlade() const { return m_blade; }

    // The sweep of this step: one ray per hull point from where it was at
    // the previous pose to where it is now, leaving out points that did not
    // move (and every point when the pose did not change). Writes at most
    // room rays into out and returns how many the sweep has (at most
    // kHullPoints), so that a result above room shows what did not fit.
    u32 BuildSweepRays(FsRay* out, u32 room) const;
    // The hull points (at most kHullPoints) turned by q, body axes to world
    // axes, not moved: kept from an earlier call for the same orientation
    // and hull, else turned into room.
    const FcVector* TurnedHull(const FcQuaternion& q, FcVector (&room)[kHullPoints]) const;

    FcArray<FcVector> collision_points; // registered; body coordinates
    FcString name;
    qcServerTrack* track = nullptr;
    qcTrackSegment* segment = nullptr;
    FcVector position;
    FcQuaternion orientation;
    FcVector previous_position;
    FcQuaternion previous_orientation;
    FcBoundingBox bounds;
    bool collides_with_sims = false;
    bool collides_with_track = true;
    qiSim* next_sim = nullptr;
    qiSim* prev_sim = nullptr;
    qsAISegmentCursor cursor;
    // Minimum (lateral, vertical, lap distance), then the maximum, in track
    // units; recomputed by SetPlacement.
    float track_extent[6] = {};

protected:
    // Set by the blade's constructors and cleared at the end of its
    // destructor: exactly while the sim answers IsA for the blade's class.
    bool m_blade = false;

private:
    // The hull turned at the last orientations asked for.
    mutable qcTurnedPoints<kHullPoints> m_turnedHull;
};

// The default hull's box in body coordinates.
inline constexpr FcVector kDefaultHullMinimum{-2.8168f, -2.0348f, -3.47f};
inline constexpr FcVector kDefaultHullMaximum{2.8168f, 0.0953541f, 3.5105f};

// Whether every component is a finite number.
bool IsFiniteVector(const FcVector& v);
bool IsFiniteQuaternion(const FcQuaternion& q);

#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"

class FiInputFile;
class qcAIPack;
class qcBladeSim;
class qcServerTrack;
class qiSim;

// A track's catch-up tuning and the AI's packs: how far the drive of
// trailing human blades and of the AI's packs is strengthened or weakened to
// keep a race close. The server track owns one, read from
// "ai/<track>_catchup.pai" or made with the defaults below; at every
// race-order update it sets each blade's catch-up factor, which the AI driver
// multiplies into its target speed and the blade force model into its drive.
//
// Distances here are world units; D(a, b), the distance of blade a ahead of
// blade b, counts whole laps and the lap distances between them (negative
// when a is behind b).
class qcAICatchup : public FiObject {
    FC_DECLARE_CLASS(qcAICatchup);

public:
    // AI blades use this factor until the race has run hold_off_time seconds.
    static constexpr float kHoldOffFactor = 0.75f;
    // Pack factors: per world unit off the wanted separation, at most this
    // much either way, and this much beyond the modifiers' range.
    static constexpr float kSeparationGain = 0.006f;
    static constexpr float kSeparationLimit = 0.3f;
    static constexpr float kPackFactorMargin = 0.1f;
    // The sensible ranges of the tuning a file may give: modifiers and
    // multipliers from 0 to this (the constant as much either way), ranges
    // and separations up to this many world units, the hold-off up to this
    // many seconds.
    static constexpr float kMaxModifier = 10.0f;
    static constexpr float kMaxDistance = 100000.0f;
    static constexpr float kMaxHoldOff = 600.0f;

    qcAICatchup() = default;
    // Copies the tuning and the leader; the copy gets a chain of its own
    // made of copies of the packs, so that no pack is owned twice.
    qcAICatchup(const qcAICatchup& other);
    qcAICatchup& operator=(const qcAICatchup&) = delete;
    // Destroys the pack chain.
    ~qcAICatchup() override;

    // Every factor of the track's blades from the race order: trailing
    // humans by their distance behind the leading human, then the packs
    // refilled from the race order (each keeping its member count) and each
    // pack's factor from its distance to the pack ahead, the front pack's
    // from its distance to the leading human.
    void Update(qcServerTrack& track);
    // The default chain: three packs of two, the rear one held 300 units
    // behind the middle one.
    void ResetPacks();
    // The first distribution of the track's AI blades over the packs, which
    // fixes the pack sizes: the front-most to the first pack and the
    // rear-most to the last, in turns, the rest from the front into the
    // packs between (the last pack grows for what is left). Unless keep,
    // packs left empty are destroyed.
    void AssignBladesToPacks(qcServerTrack& track, bool keep);

    // The factor every user reads: the blade's own on no track, 1.0 on a
    // track without catch-up, kHoldOffFactor for an AI blade during the
    // hold-off, else the blade's own.
    static float GetEffectiveFactor(const qcBladeSim& blade);

    // The rules Update applies, by distance (world units):
    // a human this far behind the leading human (none ahead counts 0);
    float GetHumanFactor(float behind) const;
    // the front pack, its leader this far ahead of the leading human;
    float GetFrontPackFactor(float ahead) const;
    // a later pack, its leader this far behind the trailing blade of the
    // pack before, which wants it separation behind and runs with
    // trailingFactor.
    float GetPackFactor(float behind, float separation, float trailingFactor) const;

    // Whether a record read from a file can be used: at least one pack, a
    // chain whose links agree both ways (so it ends, and every pack in it is
    // owned once), finite tuning within the sensible ranges and a positive
    // range. False with the reason otherwise.
    bool Validate(FcString& reason) const;
    // The number of packs in the chain.
    u32 CountPacks() const;
    // A blade leaves the race: no pack keeps it and it leads no more.
    void ForgetBlade(const qiSim* sim);

    float player_best_lap_catchup_modifier = 2.5f;
    float player_distance_of_catchup_range = 200.0f;
    float best_lap_catchup_modifier = 1.2f;
    float slowest_lap_catchup_modifier = 0.75f;
    float distance_of_catchup_range = 60.0f;
    float acceleration_factor_multiplier = 1.0f;
    float braking_factor_multiplier = 0.5f;
    float braking_factor_constant = 0.0f;
    float hold_off_time = 2.0f;
    // The first pack of the chain (owned).
    qcAIPack* p_field = nullptr;

    // Not registered: the leading blade that the AI does not drive, set by
    // the server track's race order (never owned).
    qcBladeSim* leader = nullptr;

private:
    void DestroyPacks();
};

// A catch-up file's record, read from a text object file and checked: the
// file must hold a qcAICatchup that passes Validate, and nothing but it and
// its packs. Null with the reason (naming the file by name) otherwise, and
// then nothing the read made is left.
qcAICatchup* ReadAICatchup(FiInputFile* file, const FcString& name, FcString& reason);

// D(a, b) in world units for a lap of the given length (track units).
float CatchupDistanceAhead(const qcBladeSim& a, const qcBladeSim& b, float lapLength);

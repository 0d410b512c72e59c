#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

class qcBladeSim;
class qcServerPlayer;

// The tactic layer of an AI driver: against the blades just ahead of and
// behind its own it decides whether to overtake, block, dummy or let a blade
// by, asks for power moves and gestures, and may move the driver's target.
// Each decision rests on a classification of a neighbour (neighbour flags:
// where it is along and across the track, how the own character feels
// about it) and on the driver's own way-is-clear flag.
class qsAITacticState {
public:
    // Tactic numbers.
    static constexpr s32 kNormal = 0;
    static constexpr s32 kClearing = 1;
    static constexpr s32 kBlocking = 2;
    static constexpr s32 kAfterburning = 3;
    static constexpr s32 kPositioning = 4;
    static constexpr s32 kOvertaking = 5;
    static constexpr s32 kDummying = 6;
    static constexpr s32 kSlipstreamPositioning = 7;
    static constexpr s32 kSlipstreaming = 8;
    static constexpr s32 kNudging = 9;
    static constexpr u32 kTacticCount = 10;

    // Neighbour flags: bits 0-6 the longitudinal bin (bit b for bin b),
    // bit 7 the ratio bin, bits 9-11 the separation bin, then these.
    static constexpr u32 kLongitudinalBits = 0x7F;
    static constexpr u32 kRatioBit = 0x80;
    static constexpr u32 kSeparationShift = 9;
    static constexpr u32 kWayClear = 0x1000;
    static constexpr u32 kDislikes = 0x2000;
    static constexpr u32 kNeutral = 0x4000;
    static constexpr u32 kLikes = 0x8000;

    // Power-move requests of the update.
    static constexpr u32 kRequestNone = 0;
    static constexpr u32 kRequestPower = 1;
    static constexpr u32 kRequestAttack = 2;
    static constexpr u32 kRequestRepair = 3;

    // The thresholds: -50, -2, 5, 15, 25, 50 world units along the track;
    // a ratio of 1.0; 10 and 30 world units across (in track units).
    qsAITacticState();

    // The program's name of a tactic; "" outside 0 to 9.
    static const char* GetTacticName(s32 tactic);

    // The flags of a neighbour as seen from the own blade (without the
    // way-is-clear bit): its longitudinal bin (its lap distance ahead of the
    // own, wrapped into (-L/2, L/2], in world units), the ratio bit, its
    // separation bin (the distance between the two blades' lateral and
    // vertical offsets) and the feelings bit of the own character towards
    // the other's (neutral when either blade has no server player).
    u32 ClassifyNeighbour(const qcBladeSim& neighbour, const qcBladeSim& own) const;

    // What the tactic does to the driver's target: blocking takes the
    // target blade's offsets; an overtake raises the target speed to the
    // target blade's speed times the tactic's speed factor.
    void ApplyEffects(const qcBladeSim& own, float& targetSpeed, float& x, float& y);

    // The speed factor of an overtake: 1 + (2 - b) / 7 x 0.5 for the
    // neighbour's longitudinal bin b (1.0 alongside, down to 0.714 when it is
    // more than 50 world units ahead). False when the flags hold no bin.
    static bool OvertakeSpeedFactor(u32 neighbourFlags, float& factor);

    // One decision step: the check and mood timers, the power-move request
    // (the result) and the transitions between tactics. ownFlags holds the
    // driver's way-is-clear bit of this step.
    u32 Update(qcBladeSim& own, float dt, u32 ownFlags);
    // The same for a driver that knows the blade's skill factor this step
    // (its GetAISkillFactor).
    u32 Update(qcBladeSim& own, float dt, u32 ownFlags, float skill);

    // The gestures of the tactic under way: a blocker glares at the blade it
    // holds up, a blade positioning to overtake glances at its target.
    void ApplyGestures(qcBladeSim& own) const;

    // The target when it is still a blade on the own blade's track; a target
    // that has gone is forgotten.
    qcBladeSim* GetTarget(const qcBladeSim& own);

    FcArray<float> longitudinal_thresholds;
    FcArray<float> ratio_thresholds;
    FcArray<float> separation_thresholds;
    // What the tactics have done since they were made: each tactic
    // entered, moods drawn and power requests made.
    struct sCounts {
        u32 entered[kTacticCount] = {};
        u32 moods = 0;
        u32 requests[4] = {};
    };

    s32 tactic = kNormal;
    qcBladeSim* target = nullptr;
    u32 neighbour_flags = 0;
    float time_in_tactic = 0.0f;
    s32 mood = 0;
    float mood_timer = 0.0f;
    float check_timer = 0.0f;
    sCounts counts;

private:
    // ClassifyNeighbour with the two blades' players (ServerPlayerOf) known.
    u32 Classify(const qcBladeSim& neighbour, const qcBladeSim& own, const qcServerPlayer* theirs,
                 const qcServerPlayer* mine) const;
    static s32 SelectAhead(u32 flags, s32 aheadTactic);
    static s32 SelectBehind(u32 flags);
};

// Asks the blade's own controller for a gesture (nothing for a blade
// without one).
void RequestBladeGesture(const qcBladeSim& blade, u32 gesture);

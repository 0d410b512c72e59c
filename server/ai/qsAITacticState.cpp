/*
 * Picks a driver's tactic against the blades next to it round the track, and the power request for
 * each step. Update drives it: it classifies the current target into a word of flags, redraws the
 * mood, decides the request and then steps the tactic's state machine, with SelectAhead and
 * SelectBehind choosing the way out of kNormal. ApplyEffects and ApplyGestures act on the tactic
 * and target that Update left. Classify sets one longitudinal and one separation bit in the flag
 * word, and Update adds the caller's ownFlags.
 */
#include "server/ai/qsAITacticState.h"

#include "core/random/FcRandom.h"
#include "server/ai/AIDriverSupport.h"
#include "server/ai/qcAIPersonalityData.h"
#include "server/ai/qsAIGestureState.h"
#include "server/race/qcServerPlayer.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/blade/qiBladeController.h"
#include "sim/server/qcServerTrack.h"

#include <cmath>

namespace {

const char* const kTacticNames[qsAITacticState::kTacticCount] = {
    "Normal",
    "Clearing for blade behind",
    "Blocking blade behind",
    "Afterburning to prevent overtake",
    "Positioning for overtaking",
    "Attempting overtake",
    "Dummying",
    "Getting into position for slipstream",
    "Slipstreaming",
    "Nudging",
};

// The number of thresholds the value exceeds.
u32 Bin(const FcArray<float>& thresholds, float value)
{
    // With ascending thresholds the count is the bin's index, and a value equal to a threshold
    // stays in the lower bin: 20 against -50, -2, 5, 15, 25, 50 gives 4.
    u32 bin = 0;
    for (float threshold : thresholds) {
        bin += value > threshold ? 1 : 0;
    }
    return bin;
}

// A neighbour round the track that is another blade.
qcBladeSim* NeighbourBlade(qiSim* sim, const qcBladeSim& own)
{
    qcBladeSim* blade = sim != nullptr ? CastToClass<qcBladeSim>(sim) : nullptr;
    return blade != &own ? blade : nullptr;
}

s32 TacticOf(const qcBladeSim& blade)
{
    return blade.ai_driver != nullptr ? blade.ai_driver->GetTactic() : qsAITacticState::kNormal;
}

constexpr float kMoodTime = 1.0f;
constexpr float kRepairLow = 0.5f;
constexpr float kRepairHigh = 0.7f;
constexpr float kRepairWeight = 0.3f;
constexpr float kCheckTime = 15.0f;
constexpr float kCheckSkillTime = 10.0f;
constexpr float kBoostGestureChance = 0.1f;

}  // namespace

void RequestBladeGesture(const qcBladeSim& blade, u32 gesture)
{
    if (blade.ai_driver != nullptr) {
        qsAIGestureState::Request(gesture, *blade.ai_driver);
    }
}

qsAITacticState::qsAITacticState()
{
    // Six thresholds make seven bins, which Classify turns into the bits 0x1 to 0x40 that the
    // masks below rely on: 0x1 is 50 or more behind, 0x2 is 2 to 50 behind, 0x4 is level (-2 to
    // 5), 0x8 is 5 to 15 ahead, 0x10 is 15 to 25, 0x20 is 25 to 50 and 0x40 is beyond. Changing a
    // threshold changes the meaning of the masks that use its bins.
    for (float threshold : {-50.0f, -2.0f, 5.0f, 15.0f, 25.0f, 50.0f}) {
        longitudinal_thresholds.Add(threshold);
    }
    ratio_thresholds.Add(1.0f);
    separation_thresholds.Add(10.0f * TrackDistanceScale);
    separation_thresholds.Add(30.0f * TrackDistanceScale);
}

const char* qsAITacticState::GetTacticName(s32 tactic)
{
    return tactic >= 0 && tactic < static_cast<s32>(kTacticCount) ? kTacticNames[tactic] : "";
}

u32 qsAITacticState::ClassifyNeighbour(const qcBladeSim& neighbour, const qcBladeSim& own) const
{
    return Classify(neighbour, own, ServerPlayerOf(neighbour), ServerPlayerOf(own));
}

u32 qsAITacticState::Classify(const qcBladeSim& neighbour, const qcBladeSim& own, const qcServerPlayer* theirs,
                              const qcServerPlayer* mine) const
{
    // Positive means the neighbour is ahead. This distance is scaled to world units before
    // binning, whereas the offsets below are compared unscaled and their thresholds carry
    // TrackDistanceScale instead.
    const float along = WrapHalfLap(neighbour.cursor.lap_distance - own.cursor.lap_distance) * kTrackUnitsToWorld;
    u32 flags = 1u << Bin(longitudinal_thresholds, along);
    // The ratio is never measured: every neighbour falls in the first bin.
    flags |= kRatioBit;
    const float dx = neighbour.cursor.offset_x - own.cursor.offset_x;
    const float dy = neighbour.cursor.offset_y - own.cursor.offset_y;
    flags |= 1u << (kSeparationShift + Bin(separation_thresholds, std::sqrt(dx * dx + dy * dy)));

    if (mine == nullptr || theirs == nullptr) {
        return flags | kNeutral;
    }
    // The own character comes first, as the one who feels; the matrix need not be symmetric, so
    // swapping the arguments could change the answer.
    const u8 feeling = GetAIPersonalityData().GetFeeling(mine->profile.character, theirs->profile.character);
    if (feeling <= 1) {
        flags |= kDislikes;
    } else if (feeling == 2) {
        flags |= kNeutral;
    } else if (feeling <= 4) {
        flags |= kLikes;
    }
    return flags;
}

qcBladeSim* qsAITacticState::GetTarget(const qcBladeSim& own)
{
    if (target != nullptr && !IsBladeOnTrack(target, own.track)) {
        target = nullptr;
    }
    return target;
}

bool qsAITacticState::OvertakeSpeedFactor(u32 neighbourFlags, float& factor)
{
    const u32 bins = neighbourFlags & kLongitudinalBits;
    // Without a longitudinal bit the search below would find nothing to stop at. Update leaves no
    // bits when there is no target to measure.
    if (bins == 0) {
        return false;
    }
    s32 bin = 0;
    while ((bins & (1u << bin)) == 0) {
        ++bin;
    }
    // Bin 2, level, gives 1.0; bin 0 gives 1 + 2/7 x 0.5 = 1.14 and bin 4 gives 0.86, so the
    // factor falls the further ahead the target is.
    factor = 1.0f + static_cast<float>(2 - bin) / 7.0f * 0.5f;
    return true;
}

void qsAITacticState::ApplyEffects(const qcBladeSim& own, float& targetSpeed, float& x, float& y)
{
    const qcBladeSim* blade = GetTarget(own);
    if (blade == nullptr) {
        return;
    }
    if (tactic == kBlocking) {
        x = blade->cursor.offset_x;
        y = blade->cursor.offset_y;
    } else if (tactic == kOvertaking) {
        float factor = 1.0f;
        if (OvertakeSpeedFactor(neighbour_flags, factor)) {
            targetSpeed = std::fmax(targetSpeed, blade->velocity.Length() * factor);
        }
    }
}

s32 qsAITacticState::SelectAhead(u32 flags, s32 aheadTactic)
{
    // Not 15 to 50 world units ahead: no move on it.
    if ((flags & 0x30) == 0) {
        return kNormal;
    }
    if (aheadTactic == kBlocking) {
        return kDummying;
    }
    return (flags & kWayClear) != 0 ? kOvertaking : kPositioning;
}

s32 qsAITacticState::SelectBehind(u32 flags)
{
    if ((flags & (1u << kSeparationShift)) != 0) {
        const bool behind = (flags & 0x2) != 0 || ((flags & 0x1) != 0 && (flags & kRatioBit) != 0);
        return behind && (flags & kLikes) != 0 ? kClearing : kNormal;
    }
    return (flags & kDislikes) != 0 && (flags & 0x6) != 0 ? kBlocking : kNormal;
}

u32 qsAITacticState::Update(qcBladeSim& own, float dt, u32 ownFlags)
{
    return Update(own, dt, ownFlags, own.GetAISkillFactor());
}

u32 qsAITacticState::Update(qcBladeSim& own, float dt, u32 ownFlags, float skill)
{
    FcRandom& random = *FcRandom::Global();
    check_timer -= dt;
    // The flags stay 0, ownFlags left out as well, unless there is a target and both blades have
    // players; kClearing and kBlocking then end, since their feeling bit is missing.
    u32 flags = 0;
    // The own blade's player, asked for once: nothing here changes it.
    const qcServerPlayer* const mine = ServerPlayerOf(own);
    qcBladeSim* current = GetTarget(own);
    const qcServerPlayer* currentPlayer = current != nullptr ? ServerPlayerOf(*current) : nullptr;
    if (currentPlayer != nullptr && mine != nullptr) {
        neighbour_flags = Classify(*current, own, currentPlayer, mine);
        flags = neighbour_flags | ownFlags;
    }

    // The mood, redrawn at most once a second on the stretches that call
    // for it.
    bool moodDrawn = false;
    const qcAISegment* section = own.cursor.p_segment;
    if (section != nullptr && (section->flags & kMoodSectionFlag) != 0) {
        if (mood_timer > 0.0f) {
            mood_timer -= dt;
            if (mood_timer < 0.0f) {
                mood = 0;
            }
        }
        if (mood == 0) {
            const float r = random.Float(0.0f, 1.0f);
            // Skill 0 gives mood 2 about one time in ten, skill 0.5 gives it with a chance of 0.55
            // and skill 1 almost surely.
            mood = 0.9f * skill + 0.1f > r ? 2 : 1;
            mood_timer = kMoodTime;
            moodDrawn = true;
            counts.moods += 1;
        }
    } else {
        mood = 0;
    }

    qcBladeSim* ahead = NeighbourBlade(own.next_sim, own);
    qcBladeSim* behind = NeighbourBlade(own.prev_sim, own);
    const bool ownPlayer = mine != nullptr;

    u32 request = kRequestNone;
    if (own.power_uses > 0) {
        const float risk = GetAIPersonalityData().GetRisk(mine != nullptr ? mine->profile.character : ~0u);
        // The repair check waits for check_timer to run out, and the && keeps the random draw from
        // happening before that. Damage must exceed 0.5 to 0.7, shifted by risk and skill: risk 1
        // with skill 0 makes it 0.8 to 1.0, risk 0 with skill 1 makes it 0.2 to 0.4.
        if (check_timer < 0.0f &&
            own.damage > random.Float(kRepairLow, kRepairHigh) + risk * kRepairWeight - skill * kRepairWeight &&
            (own.state_flags & qcBladeSim::kEliminated) == 0) {
            request = kRequestRepair;
        } else {
            // A blade alongside: the one ahead, else the one behind.
            qcBladeSim* alongside = nullptr;
            for (qcBladeSim* other : {ahead, behind}) {
                if (alongside == nullptr && other != nullptr && ownPlayer) {
                    const qcServerPlayer* theirs = ServerPlayerOf(*other);
                    if (theirs != nullptr && (Classify(*other, own, theirs, mine) & 0x4) != 0) {
                        alongside = other;
                    }
                }
            }
            // The flags describe the target, not the blade alongside: the target must be 5 to 25
            // ahead and disliked, or neutral with an even chance.
            const bool attack = alongside != nullptr && (flags & 0x18) != 0 &&
                                ((flags & kDislikes) != 0 ||
                                 ((flags & kNeutral) != 0 && random.Float(0.0f, 1.0f) > 0.5f)) &&
                                alongside->cursor.lap_distance > own.cursor.lap_distance;
            if (attack) {
                request = kRequestAttack;
                RequestBladeGesture(own, own.cursor.offset_x > alongside->cursor.offset_x ? 3 : 4);
                // moodDrawn limits the power request to the step that drew the mood; without it
                // mood 2 would ask again at each step while it lasts.
                RequestBladeGesture(*alongside, 6);
            } else if (mood == 2 && moodDrawn) {
                request = kRequestPower;
                if (random.Float(0.0f, 1.0f) < kBoostGestureChance) {
                    RequestBladeGesture(own, 5);
                }
            }
        }
    }

    counts.requests[request] += 1;
    // The tactic needs a blade on both sides; without them the tactic, its time and its target
    // stay as they are, though the mood and the request are already settled.
    if (ahead == nullptr || behind == nullptr) {
        return request;
    }
    const s32 aheadTactic = TacticOf(*ahead);
    s32 next = tactic;
    switch (tactic) {
    case kNormal: {
        const qcServerPlayer* aheadPlayer = time_in_tactic > 1.0f && ownPlayer ? ServerPlayerOf(*ahead) : nullptr;
        if (aheadPlayer != nullptr) {
            const u32 a = Classify(*ahead, own, aheadPlayer, mine) | ownFlags;
            if ((a & 0x7C) != 0) {
                next = SelectAhead(a, aheadTactic);
                if (next != kNormal) {
                    target = ahead;
                }
            }
            // The blade ahead has first claim; the one behind is weighed only when the first calls
            // for no move.
            if (next == kNormal) {
                const qcServerPlayer* behindPlayer = ServerPlayerOf(*behind);
                if (behindPlayer != nullptr) {
                    next = SelectBehind(Classify(*behind, own, behindPlayer, mine) | ownFlags);
                    if (next != kNormal) {
                        target = behind;
                    }
                } else {
                    target = ahead;
                }
            }
        }
        break;
    }
    case kClearing:
        if ((flags & 0x7C) != 0) {
            if (current != nullptr) {
                RequestBladeGesture(*current, 5);
            }
            next = kNormal;
        } else if ((flags & kLikes) == 0 || time_in_tactic > 8.0f) {
            next = kNormal;
        }
        break;
    case kBlocking:
        if ((flags & 0x7C) != 0 || (flags & kDislikes) == 0 || time_in_tactic > 8.0f) {
            // This asks again at each step, but Request refuses an equal weight, so a gesture
            // under way is not restarted.
            next = kNormal;
        } else if ((flags & 0x6) != 0 && current != nullptr) {
            RequestBladeGesture(*current, 6);
        }
        break;
    case kPositioning:
        if ((flags & 0x43) != 0) {
            next = kNormal;
        } else if ((flags & kWayClear) != 0 && time_in_tactic > 1.0f) {
            next = kOvertaking;
        }
        break;
    case kOvertaking:
        if ((flags & 0x3) != 0 || time_in_tactic > 4.0f) {
            next = kNormal;
        }
        break;
    case kDummying:
        if ((flags & 0x18) != 0 && time_in_tactic > 6.0f) {
            next = kPositioning;
        }
        // Tested last so that it overrides the move to kPositioning: past 12 seconds kNormal wins
        // even with the target 5 to 25 ahead.
        if ((flags & 0x3) != 0 || time_in_tactic > 12.0f) {
            next = kNormal;
        }
        break;
    default:
        break;
    }
    if (next != tactic) {
        counts.entered[next] += 1;
        tactic = next;
        time_in_tactic = 0.0f;
        if (next == kNormal) {
            target = nullptr;
        }
    } else {
        time_in_tactic += dt;
    }
    // These flags belong to the target held at the start of the step; one chosen just now is first
    // measured at the next Update.
    neighbour_flags = flags;
    if (check_timer < 0.0f) {
        // Skill 0 waits 15 seconds between repair checks, skill 1 waits 5.
        check_timer = kCheckTime - kCheckSkillTime * skill;
    }
    return request;
}

void qsAITacticState::ApplyGestures(qcBladeSim& own) const
{
    // A missing target counts as right. The gestures 3 and 4 of kBlocking outweigh a glance under
    // way, while the glances of kPositioning start only when no gesture is running.
    const bool right = target == nullptr || target->cursor.offset_x > own.cursor.offset_x;
    if (tactic == kBlocking) {
        RequestBladeGesture(own, right ? 4 : 3);
    } else if (tactic == kPositioning) {
        RequestBladeGesture(own, right ? 2 : 1);
    }
}

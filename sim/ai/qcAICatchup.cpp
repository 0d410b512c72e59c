#include "sim/ai/qcAICatchup.h"

#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAIPack.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/server/qcServerTrack.h"

#include <cmath>
#include <cstdio>

FC_DEFINE_CLASS(qcAICatchup, FiObject, GetGameModule)
{
    FC_FIELD(player_best_lap_catchup_modifier);
    FC_FIELD(player_distance_of_catchup_range);
    FC_FIELD(best_lap_catchup_modifier);
    FC_FIELD(slowest_lap_catchup_modifier);
    FC_FIELD(distance_of_catchup_range);
    FC_FIELD(acceleration_factor_multiplier);
    FC_FIELD(braking_factor_multiplier);
    FC_FIELD(braking_factor_constant);
    FC_FIELD(hold_off_time);
    FC_FIELD(p_field);
}

namespace {

float Clamp(float value, float lo, float hi)
{
    return std::fmin(std::fmax(value, lo), hi);
}

bool IsHuman(const qcBladeSim& blade)
{
    return blade.player != nullptr && GetPlayerControlMethod(blade.player) == 0;
}

bool IsAIDriven(const qcBladeSim& blade)
{
    return (blade.ai_flags & qcBladeSim::kAIDrives) != 0;
}

// The refill passes over humans, and over blades that nobody owns and the AI
// does not drive (a blade without a player has no control method to ask).
bool PassedOverInRefill(const qcBladeSim& blade)
{
    return IsHuman(blade) || (blade.player == nullptr && !IsAIDriven(blade));
}

} // namespace

float CatchupDistanceAhead(const qcBladeSim& a, const qcBladeSim& b, float lapLength)
{
    // The lap difference is signed: a blade a lap down is a lap behind.
    const s32 laps = static_cast<s32>(a.laps - b.laps);
    return (static_cast<float>(laps) * lapLength + a.cursor.lap_distance - b.cursor.lap_distance) *
           kTrackUnitsToWorld;
}

qcAICatchup* ReadAICatchup(FiInputFile* file, const FcString& name, FcString& reason)
{
    // What the file makes stays here until the record is accepted;
    // otherwise it all goes again with the scope.
    FcObjectLoadScope made;
    FsXmlLoadReport report;
    qcAICatchup* loaded = CastObject<qcAICatchup>(ReadXmlObject(qcAICatchup::GetStaticClass(), file, report,
                                                                name.GetChars()));
    if (report.status != FsXmlLoadReport::kLoaded) {
        reason = report.message;
        return nullptr;
    }
    if (loaded == nullptr) {
        reason = "the file holds no qcAICatchup record";
        return nullptr;
    }
    if (!loaded->Validate(reason)) {
        return nullptr;
    }
    // Anything else the file made would be owned by no one.
    if (made.GetAdoptedCount() != 1 + loaded->CountPacks()) {
        reason = "the file holds objects outside the record's packs";
        return nullptr;
    }
    made.Commit();
    return loaded;
}

qcAICatchup::qcAICatchup(const qcAICatchup& other)
    : FiObject(),
      player_best_lap_catchup_modifier(other.player_best_lap_catchup_modifier),
      player_distance_of_catchup_range(other.player_distance_of_catchup_range),
      best_lap_catchup_modifier(other.best_lap_catchup_modifier),
      slowest_lap_catchup_modifier(other.slowest_lap_catchup_modifier),
      distance_of_catchup_range(other.distance_of_catchup_range),
      acceleration_factor_multiplier(other.acceleration_factor_multiplier),
      braking_factor_multiplier(other.braking_factor_multiplier),
      braking_factor_constant(other.braking_factor_constant),
      hold_off_time(other.hold_off_time),
      leader(other.leader)
{
    // Each pack is copied and the copies are linked among themselves: the
    // copy owns its chain and the original keeps its own. Out of memory the
    // chain ends at the last pack that could be copied.
    qcAIPack* last = nullptr;
    for (const qcAIPack* pack = other.p_field; pack != nullptr; pack = pack->p_next) {
        qcAIPack* copy = CastObject<qcAIPack>(pack->Clone());
        if (copy == nullptr) {
            break;
        }
        copy->p_prev = last;
        copy->p_next = nullptr;
        if (last != nullptr) {
            last->p_next = copy;
        } else {
            p_field = copy;
        }
        last = copy;
    }
}

qcAICatchup::~qcAICatchup()
{
    DestroyPacks();
}

void qcAICatchup::DestroyPacks()
{
    qcAIPack* pack = p_field;
    p_field = nullptr;
    while (pack != nullptr) {
        qcAIPack* next = pack->p_next;
        pack->Destroy();
        pack = next;
    }
}

float qcAICatchup::GetEffectiveFactor(const qcBladeSim& blade)
{
    const qcServerTrack* track = blade.track;
    if (track == nullptr) {
        return blade.catchup_factor;
    }
    const qcAICatchup* catchup = track->GetCatchup();
    if (catchup == nullptr) {
        return 1.0f;
    }
    if (IsAIDriven(blade) && catchup->hold_off_time > track->race_time) {
        return kHoldOffFactor;
    }
    return blade.catchup_factor;
}

void qcAICatchup::ResetPacks()
{
    DestroyPacks();
    struct sPackDefault {
        u32 max_count;
        float next_seperation_distance;
    };
    static constexpr sPackDefault kDefaults[] = {{2, 0.0f}, {2, 300.0f}, {2, 0.0f}};
    qcAIPack* last = nullptr;
    for (const sPackDefault& d : kDefaults) {
        qcAIPack* pack = qcAIPack::Create();
        if (pack == nullptr) {
            return;
        }
        pack->max_count = d.max_count;
        pack->next_seperation_distance = d.next_seperation_distance;
        pack->p_prev = last;
        if (last != nullptr) {
            last->p_next = pack;
        } else {
            p_field = pack;
        }
        last = pack;
    }
}

void qcAICatchup::AssignBladesToPacks(qcServerTrack& track, bool keep)
{
    if (p_field == nullptr) {
        return;
    }
    const FcPOD32Array<qcBladeSim*>& blades = track.blades;
    u32 n = 0;
    for (const qcBladeSim* blade : blades) {
        n += IsAIDriven(*blade) ? 1 : 0;
    }
    qcAIPack* first = p_field->First();
    qcAIPack* last = p_field->Last();
    for (qcAIPack* pack = first; pack != nullptr; pack = pack->p_next) {
        pack->members.count = 0;
    }
    const u64 ends = static_cast<u64>(first->max_count) + last->max_count;
    const u32 k = n < ends ? n : static_cast<u32>(ends);

    // The front-most AI blades to the first pack and the rear-most to the
    // last, in turns. The cursors never pass each other: every AI blade
    // between them is still to be placed.
    u32 front = 0;
    u32 back = blades.count;
    bool frontTurn = true;
    u32 placed = 0;
    while (placed < k && front < back) {
        bool atFront = true;
        if (!(frontTurn && !first->IsFull()) && !last->IsFull()) {
            atFront = false;
        } else if (!(frontTurn && !first->IsFull())) {
            frontTurn = true;
        }
        qcBladeSim* blade = atFront ? blades[front++] : blades[--back];
        if (!IsAIDriven(*blade)) {
            continue;
        }
        (atFront ? first : last)->AddMember(blade);
        placed += 1;
        frontTurn = !atFront;
    }

    // The rest from the front, into the packs after the first; the last of
    // them grows to take what is left.
    u32 toPlace = n - placed;
    qcAIPack* pack = first->p_next != nullptr ? first->p_next : first;
    for (u32 i = front; i < back && toPlace != 0; ++i) {
        qcBladeSim* blade = blades[i];
        if (!IsAIDriven(*blade)) {
            continue;
        }
        while (pack->IsFull() && pack->p_next != nullptr) {
            pack = pack->p_next;
        }
        if (pack->IsFull()) {
            pack->max_count = pack->members.count + toPlace;
        }
        pack->AddMember(blade);
        toPlace -= 1;
    }

    if (!keep) {
        qcAIPack* p = p_field;
        while (p != nullptr) {
            qcAIPack* next = p->p_next;
            if (p->members.count == 0) {
                if (p == p_field) {
                    p_field = next;
                }
                p->Destroy();
            }
            p = next;
        }
    }
}

float qcAICatchup::GetHumanFactor(float behind) const
{
    const float S = slowest_lap_catchup_modifier;
    const float P = player_best_lap_catchup_modifier;
    const float x = std::fmin(std::fmax(0.0f, behind) / distance_of_catchup_range, 1.0f);
    return Clamp(S + (P - S) * x, S, P);
}

float qcAICatchup::GetFrontPackFactor(float ahead) const
{
    const float x = std::fmin(1.0f, std::fabs(ahead) / distance_of_catchup_range);
    const float m = ahead > 0.0f ? slowest_lap_catchup_modifier : best_lap_catchup_modifier;
    return 1.0f + (m - 1.0f) * x;
}

float qcAICatchup::GetPackFactor(float behind, float separation, float trailingFactor) const
{
    const float y = Clamp((behind - separation) * kSeparationGain, -kSeparationLimit, kSeparationLimit);
    return Clamp((1.0f + y) * trailingFactor, slowest_lap_catchup_modifier - kPackFactorMargin,
                 best_lap_catchup_modifier + kPackFactorMargin);
}

void qcAICatchup::Update(qcServerTrack& track)
{
    const float lap = GetLapLength();
    const FcPOD32Array<qcBladeSim*>& blades = track.blades;

    // Humans behind the leading human are helped the more the further back.
    for (qcBladeSim* blade : blades) {
        if (!IsHuman(*blade)) {
            continue;
        }
        blade->catchup_factor = leader != nullptr && leader != blade
                                    ? GetHumanFactor(CatchupDistanceAhead(*leader, *blade, lap))
                                    : 1.0f;
    }

    // Each pack takes as many places as it holds, from the race order;
    // humans are passed over, and a place taken by another blade the AI does
    // not drive is lost.
    u32 i = 0;
    for (qcAIPack* pack = p_field; pack != nullptr; pack = pack->p_next) {
        const u32 places = pack->members.count;
        pack->members.count = 0;
        for (u32 k = 0; k < places; ++k) {
            while (i < blades.count && PassedOverInRefill(*blades[i])) {
                ++i;
            }
            if (i >= blades.count) {
                break;
            }
            qcBladeSim* blade = blades[i++];
            if (IsAIDriven(*blade)) {
                pack->AddMember(blade);
            }
        }
    }

    // Each pack is held at its distance behind the pack before it; the
    // front pack near the leading human.
    float f = 1.0f;
    const qcBladeSim* trailing = nullptr;
    const qcAIPack* previous = nullptr;
    for (qcAIPack* pack = p_field; pack != nullptr; pack = pack->p_next) {
        const qcBladeSim* lead = pack->GetLeadingBlade();
        if (lead != nullptr) {
            if (trailing != nullptr) {
                f = GetPackFactor(CatchupDistanceAhead(*trailing, *lead, lap), previous->next_seperation_distance,
                                  GetEffectiveFactor(*trailing));
            } else {
                f = GetFrontPackFactor(leader != nullptr ? CatchupDistanceAhead(*lead, *leader, lap) : 0.0f);
            }
        }
        for (qcBladeSim* blade : pack->members) {
            blade->catchup_factor = f;
        }
        trailing = pack->GetTrailingBlade();
        previous = pack;
    }
}

bool qcAICatchup::Validate(FcString& reason) const
{
    const float tuning[] = {player_best_lap_catchup_modifier, player_distance_of_catchup_range,
                            best_lap_catchup_modifier,        slowest_lap_catchup_modifier,
                            distance_of_catchup_range,        acceleration_factor_multiplier,
                            braking_factor_multiplier,        braking_factor_constant,
                            hold_off_time};
    for (float value : tuning) {
        if (!std::isfinite(value)) {
            reason = "a tuning value is not a finite number";
            return false;
        }
    }
    if (!(distance_of_catchup_range > 0.0f)) {
        reason = "distance_of_catchup_range is not positive";
        return false;
    }
    // Numbers no race can use (a factor of 1e30 drives every blade into the
    // walls) are refused like negative ones.
    struct sRange {
        const char* name;
        float value;
        float lo;
        float hi;
    };
    const sRange ranges[] = {
        {"player_best_lap_catchup_modifier", player_best_lap_catchup_modifier, 0.0f, kMaxModifier},
        {"best_lap_catchup_modifier", best_lap_catchup_modifier, 0.0f, kMaxModifier},
        {"slowest_lap_catchup_modifier", slowest_lap_catchup_modifier, 0.0f, kMaxModifier},
        {"acceleration_factor_multiplier", acceleration_factor_multiplier, 0.0f, kMaxModifier},
        {"braking_factor_multiplier", braking_factor_multiplier, 0.0f, kMaxModifier},
        {"braking_factor_constant", braking_factor_constant, -kMaxModifier, kMaxModifier},
        {"player_distance_of_catchup_range", player_distance_of_catchup_range, 0.0f, kMaxDistance},
        {"distance_of_catchup_range", distance_of_catchup_range, 0.0f, kMaxDistance},
        {"hold_off_time", hold_off_time, 0.0f, kMaxHoldOff},
    };
    for (const sRange& range : ranges) {
        if (range.value < range.lo || range.value > range.hi) {
            char text[160];
            std::snprintf(text, sizeof text, "%s %g lies outside %g to %g", range.name,
                          static_cast<double>(range.value), static_cast<double>(range.lo),
                          static_cast<double>(range.hi));
            reason = text;
            return false;
        }
    }
    if (p_field == nullptr) {
        reason = "the record holds no pack";
        return false;
    }
    if (p_field->p_prev != nullptr) {
        reason = "the first pack has a pack before it";
        return false;
    }
    // With every link answered by the link back, the walk cannot return to
    // a pack it has passed: the chain ends.
    for (const qcAIPack* pack = p_field; pack != nullptr; pack = pack->p_next) {
        if (pack->p_next != nullptr && pack->p_next->p_prev != pack) {
            reason = "the packs' links do not agree";
            return false;
        }
        if (!std::isfinite(pack->next_seperation_distance)) {
            reason = "a pack's separation is not a finite number";
            return false;
        }
        if (std::fabs(pack->next_seperation_distance) > kMaxDistance) {
            reason = "a pack's separation lies beyond the range of a race";
            return false;
        }
    }
    return true;
}

u32 qcAICatchup::CountPacks() const
{
    u32 n = 0;
    for (const qcAIPack* pack = p_field; pack != nullptr; pack = pack->p_next) {
        ++n;
    }
    return n;
}

void qcAICatchup::ForgetBlade(const qiSim* sim)
{
    if (leader != nullptr && static_cast<const qiSim*>(leader) == sim) {
        leader = nullptr;
    }
    for (qcAIPack* pack = p_field; pack != nullptr; pack = pack->p_next) {
        pack->RemoveMember(sim);
    }
}

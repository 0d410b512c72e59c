// The race events of each view: laps and lap times, the rolling start, wrong
// way, power moves and danger, and the messages and sounds they raise.
#include "client/hud/qcRaceHud.h"

#include "blades/qcBladeProxy.h"
#include "client/session/qcClientPlayer.h"
#include "core/maths/FcQuaternion.h"
#include "server/race/qiProgressDatabase.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"

#include <algorithm>
#include <cstdio>

namespace {

// The direction of the section the cursor is on, along its base line.
bool SectionDirection(const qsAISegmentCursor& cursor, FcVector& out)
{
    const qcAISegment* section = cursor.p_segment;
    if (section == nullptr || !section->HasGeometry()) {
        return false;
    }
    FcVector a;
    FcVector b;
    section->EvaluatePoint(0.5f, 0.5f, 0.0f, a);
    section->EvaluatePoint(0.5f, 0.5f, 1.0f, b);
    out = FcVector{b.x - a.x, b.y - a.y, b.z - a.z};
    return true;
}

bool GoingWrongWay(const qcBladeProxy& proxy)
{
    FcVector direction;
    if (!SectionDirection(proxy.cursor, direction)) {
        return false;
    }
    FcVector forward;
    FcQuaternion::RotateVector(forward, FcVector{0.0f, 0.0f, 1.0f}, proxy.display_state.orientation);
    return forward.Dot(direction) < 0.0f && proxy.display_state.velocity.Length() > qcRaceHud::kWrongWaySpeed;
}

}  // namespace

void qcRaceHud::SetViewMessage(sView& view, const FcString& text, u32 priority, const float colour[3])
{
    if (!(view.message_timer <= 0.0f || priority >= view.message_priority)) {
        return;
    }
    if (!(text == view.message)) {
        view.message = text;
        view.message_priority = priority;
        view.message_colour[0] = colour[0];
        view.message_colour[1] = colour[1];
        view.message_colour[2] = colour[2];
        view.message_timer = 1.0f;
    } else if (priority == kPriorityPowerMove) {
        // The same power move again keeps its name up a little longer.
        view.message_timer = view.message_timer < 0.5f ? 1.0f : std::min(view.message_timer + 0.2f, 0.8f);
    }
}

u32 qcRaceHud::MedalOf(float target, float gold, float silver, float bronze)
{
    // A target faster than gold carries no medal, as the thresholds are
    // read: only the gold time itself is gold.
    if (target > bronze || target < gold) {
        return 0;
    }
    if (target == gold) {
        return 3;
    }
    if (target <= silver) {
        return 2;
    }
    return 1;
}

void qcRaceHud::UpdateView(sView& view, float frameTime, qcClientPlayer& player, u32 regionKind, u8 blinkEdge)
{
    // 1. The player's record.
    view.proxy = player.proxy;
    view.player = player.profile;
    view.race_position = player.lap_data.overall_position;
    view.region_kind = regionKind;
    view.target_time = player.lap_data.target_time;
    if (view.target_time != 0.0f) {
        view.medal = 0;
        const qiProgressDatabase* progress = GetProgressDatabase();
        if (progress != nullptr && progress->IsChampionshipEventInProgress()) {
            const u32 event = progress->GetCurrentEventIndex();
            view.medal = MedalOf(view.target_time, progress->HotLapTargetTime(event, qiProgressDatabase::kMedalGold),
                                 progress->HotLapTargetTime(event, qiProgressDatabase::kMedalSilver),
                                 progress->HotLapTargetTime(event, qiProgressDatabase::kMedalBronze));
        }
    }

    // 2. Laps.
    const s32 n = static_cast<u8>(player.lap_data.lap_count + 1);
    const s32 laps = static_cast<s32>(lap_count);
    // Once the finishing lap is taken the lap shown stays at the lap count
    // while the record's lap is one past it: that is no new lap.
    if (view.finish_taken != 0 && n > laps) {
        // Nothing more to count.
    } else if (n != view.lap_shown) {
        if (view.lap_shown == 0) {
            view.current_lap_time = 0.0f;
        } else {
            view.last_lap_time = player.lap_data.last_lap_time;
            if (view.lap_times.count >= 3) {
                for (u32 i = 1; i < view.lap_times.count; ++i) {
                    view.lap_times[i - 1] = view.lap_times[i];
                }
                --view.lap_times.count;
            }
            view.lap_times.Add(view.last_lap_time);
            if (view.best_lap_time <= 0.0f || view.best_lap_time > view.last_lap_time) {
                view.best_lap_time = view.last_lap_time;
            }
            if (view.lap_shown == laps) {
                view.current_lap_time = view.last_lap_time;
            } else {
                view.current_lap_time = 0.0f;
                PlayCue(view.lap_shown + 1 == laps ? kCueFinalLap : kCueLap);
            }
            const char* key = nullptr;
            FcString text;
            const float* colour = kGold;
            if (n == laps + 1) {
                key = "hud_finish";
                view.finish_taken = 1;
            } else if (view.last_lap_time < target_lap_time) {
                key = "hud_record_lap";
                colour = kRecord;
            } else if (n == laps) {
                key = "hud_final_lap";
            } else if (n > 1 && n < laps) {
                char number[16];
                std::snprintf(number, sizeof(number), "%d", static_cast<int>(n));
                text = Localise("hud_lap") + " " + number;
                LogText(FcString("hud_lap ") + number);
            }
            if (key != nullptr) {
                text = Localise(key);
                LogText(FcString(key));
            }
            if (!text.IsEmpty()) {
                SetViewMessage(view, text, kPriorityLap, colour);
            }
            view.lap_split_timer = kLapSplitTime;
        }
        view.lap_shown = std::min(n, laps);
    }

    // 3. Lap timing.
    // A finished race keeps its last lap time frozen.
    if (view.finish_taken != 0) {
        // Not timed.
    } else if (!rolling_start) {
        if (view.lap_shown >= 1 && view.lap_shown <= laps) {
            view.current_lap_time += frameTime;
        }
    } else if (view.proxy != nullptr && countdown_value == 0.0f) {
        const qcCommonTrack* track = qcCommonTrack::GetCurrent();
        const float startZ = track != nullptr ? track->ai_start_finish_z : 0.0f;
        if (view.proxy->cursor.lap_distance > startZ) {
            view.current_lap_time += frameTime;
        }
    }

    // 4. A flying start before the line.
    if (view.proxy != nullptr && player.lap_data.lap_count == -1 && flying_start) {
        SetViewMessage(view, Localise("hud_rolling_start"), kPriorityRollingStart, kGold);
    }

    // 5.
    view.lap_split_timer -= frameTime;

    // 6. Wrong way, held for two seconds.
    if (view.proxy != nullptr && GoingWrongWay(*view.proxy)) {
        view.wrong_way_timer = std::min(view.wrong_way_timer + frameTime, kWrongWayTime);
        if (view.wrong_way_timer == kWrongWayTime) {
            SetViewMessage(view, Localise("hud_wrong_way"), kPriorityWrongWay, kGold);
        }
    } else {
        view.wrong_way_timer = 0.0f;
    }

    // 7. The message fades out.
    if (view.message_timer > 0.0f) {
        view.message_timer -= frameTime;
        if (view.message_timer <= 0.0f) {
            view.message = FcString::GetEmpty();
            view.message_priority = 0;
        }
    }

    const qsBladeState* state = view.proxy != nullptr ? &view.proxy->display_state : nullptr;
    // 8. Power level.
    if (state != nullptr && state->power_level != view.power_level) {
        view.power_rising = state->power_level > view.power_level ? 1 : 0;
        view.power_level = state->power_level;
    }
    // 9.
    if (view.power_move_timer > 0.0f) {
        view.power_move_timer = std::max(view.power_move_timer - frameTime, 0.0f);
    }
    // 10. Power moves.
    static const char* const kPowerMoves[4] = {"hud_none", "hud_boost", "hud_ram", "hud_repair"};
    if (state == nullptr || state->power_move == 0) {
        view.power_move_shown = 0;
    } else if (state->power_move != view.power_move_shown) {
        view.power_move_shown = state->power_move;
        view.power_uses_at_move = state->power_uses;
        view.power_move_timer = kPowerMoveTime;
        const char* key = state->power_move < 4 ? kPowerMoves[state->power_move] : kPowerMoves[0];
        SetViewMessage(view, Localise(key), kPriorityPowerMove, kPower);
    }
    // 11. Power uses.
    if (state != nullptr) {
        if (state->power_uses > view.power_uses_seen) {
            view.power_use_flash = 1.0f;
        } else {
            view.power_use_flash -= frameTime;
        }
        view.power_uses_seen = state->power_uses;
    }
    // 12. Danger.
    const bool danger = state != nullptr && state->damage == 1.0f &&
                        !state->flags.IsSet(qsBladeState::kFlagDestroyed | qsBladeState::kFlagExploding);
    if (danger) {
        if (blinkEdge != 0) {
            PlayCue(kCueDamageWarning);
        }
        if (view.danger_shown == 0) {
            SetViewMessage(view, Localise("hud_danger"), kPriorityDanger, kDanger);
            view.danger_shown = 1;
        }
    } else {
        view.danger_shown = 0;
    }
}

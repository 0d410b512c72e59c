/*
 * Keeps the state of the race HUD: the views' messages and times, the countdown, blinks, notices,
 * the rivals ahead and behind, and the textures and sounds they use. The constructor loads the
 * textures, BeginRace clears the race state and looks up the track, target lap and sounds, and
 * Update then advances everything once a frame. Update collects the racers first, because
 * UpdateRivals works from that list. Messages for a view go through SetViewMessage with a
 * priority, while players joining or leaving go into a queue of notices shown one at a time.
 */
#include "client/hud/qcRaceHud.h"

#include "blades/qcBladeProxy.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "core/maths/LookupTables.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "gui/FrontEndTrackTable.h"
#include "server/race/qiProgressDatabase.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/track/qcCommonTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Set only stores the pointer and does not delete the HUD it replaces; Get returns null until one
// has been set.
qcRaceHud* g_raceHud = nullptr;

// The twelve character colours, by character id.
const u8 kCharacterColours[12][3] = {
    {179, 47, 69},   {208, 47, 46},  {86, 100, 127},  {233, 93, 42},   {43, 96, 173},  {83, 98, 71},
    {160, 10, 10},   {129, 138, 135}, {118, 148, 135}, {238, 100, 85}, {223, 217, 212}, {9, 175, 81},
};

// The sine of the 256-entry table at an angle, rounded to 1/256 turn.
float TableSine(float turns)
{
    const float* table = GetSineTable();
    // The mask wraps any angle into the table, negative ones too: -0.25 turns gives -64, which
    // becomes entry 192, three quarters of a turn.
    const s32 index = static_cast<s32>(std::lround(turns * 256.0f));
    return table[static_cast<u32>(index) & 255u];
}

// A player without a blade counts as not eliminated.
bool Eliminated(const qcClientPlayer* player)
{
    return player->proxy != nullptr && player->proxy->eliminated;
}

}  // namespace

// The order must match the texture indices, since the constructor loads entry i into
// hud_textures[i] and later picks the segment texture out by its index.
const char* const qcRaceHud::kHudTextureNames[kHudTextures] = {
    "graphics/hud/digitalspeedonumbers.fab", "graphics/hud/hud_segment.fab",
    "graphics/hud/hud_damage_lit.fab",       "graphics/hud/high_gear.fab",
    "graphics/hud/low_gear.fab",             "graphics/hud/change_up.fab",
    "graphics/hud/change_down.fab",          "graphics/hud/hud_dial_background.fab",
    "graphics/hud/hud_dial_mask.fab",        "graphics/hud/hud_dial_pip_1.fab",
    "graphics/hud/hud_dial_pip_2.fab",       "graphics/hud/hud_dial_pip_3.fab",
    "graphics/hud/hud_character_frame.fab",  "graphics/gui/icons/medal_bronze.fab",
    "graphics/gui/icons/medal_silver.fab",   "graphics/gui/icons/medal_gold.fab",
};

// In the order of the cue indices. The three countdown names must stay together and in this order,
// because Update reaches them by adding 0 to 2 to kCueCountdown3.
const char* const qcRaceHud::kCueNames[kCues] = {"countdown_3", "countdown_2", "countdown_1", "go",
                                                  "lap",         "final_lap",   "damage_warning"};

// Red, green and blue as fractions of one; gold, for instance, is 253, 200 and 1 out of 255.
const float qcRaceHud::kGold[3] = {0.992157f, 0.784314f, 0.003922f};
const float qcRaceHud::kOrange[3] = {1.0f, 0.37f, 0.12f};
const float qcRaceHud::kGrey[3] = {0.45f, 0.45f, 0.55f};
const float qcRaceHud::kRecord[3] = {1.0f, 0.37f, 0.12f};
const float qcRaceHud::kPower[3] = {0.176471f, 0.813333f, 1.0f};
const float qcRaceHud::kDanger[3] = {0.998824f, 0.117647f, 0.000588f};
const float qcRaceHud::kGreen[3] = {0.148823f, 0.967647f, 0.000588f};

const char* qcRaceHud::GetPortraitName(u32 character)
{
    return GetPilotName(character);
}

void qcRaceHud::CharacterColour(u32 character, float out[3])
{
    // An id outside the table gets grey instead of reading past its end.
    if (character >= 12) {
        out[0] = kGrey[0];
        out[1] = kGrey[1];
        out[2] = kGrey[2];
        return;
    }
    for (u32 i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(kCharacterColours[character][i]) / 255.0f;
    }
}

float qcRaceHud::RegionScale(u32 kind)
{
    static const float kScales[4] = {1.0f, 0.75f, 0.5f, 1.0f};
    return kind < 4 ? kScales[kind] : 1.0f;
}

u32 qcRaceHud::RegionKindOf(u32 viewCount, u32 activeIndex)
{
    // The row is the view count less one, the column the view's place among the active ones. With
    // three views the first two get kind 2 and the third kind 1; with two views both get kind 1.
    static const u32 kKinds[4][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 1, 1}, {2, 2, 2, 2}};
    if (viewCount < 1 || viewCount > 4) {
        return kRegionFull;
    }
    return kKinds[viewCount - 1][activeIndex < 4 ? activeIndex : 3];
}

FcString qcRaceHud::Localise(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// Puts a view back to its state before any racer is followed. The lap time starts at -1 rather
// than 0, and the null proxy makes Update see the next blade as a new one.
void qcRaceHud::sView::Reset()
{
    message = FcString::GetEmpty();
    lap_times.count = 0;
    message_colour[0] = message_colour[1] = message_colour[2] = 0.0f;
    message_priority = 0;
    message_timer = 0.0f;
    proxy = nullptr;
    player = qsPlayerInfo();
    region_kind = 0;
    race_position = 0;
    lap_shown = 0;
    current_lap_time = -1.0f;
    last_lap_time = 0.0f;
    best_lap_time = 0.0f;
    target_time = 0.0f;
    medal = 0;
    lap_split_timer = 0.0f;
    wrong_way_timer = 0.0f;
    power_rising = 0;
    power_level = 0.0f;
    power_move_shown = 0;
    power_move_timer = 0.0f;
    power_use_flash = 0.0f;
    power_uses_at_move = 0;
    power_uses_seen = 0;
    danger_shown = 0;
    finish_taken = 0;
}

qcRaceHud::qcRaceHud()
{
    for (sView& view : views) {
        view.lap_times.SetCapacity(4);
        view.Reset();
    }
    for (sRival& rival : rivals) {
        rival = sRival();
    }
    for (u32 i = 0; i < kHudTextures; ++i) {
        hud_textures[i] = LoadResource(FiTextureImage::GetStaticClass(), kHudTextureNames[i]);
    }
    for (u32 i = 0; i < kPortraits; ++i) {
        const FcString name = FcString("graphics/hud/hud_") + GetPortraitName(i) + ".fab";
        portraits[i] = LoadResource(FiTextureImage::GetStaticClass(), name.GetChars());
    }
    // Without a graphics device the dial textures stay empty and the rest of the HUD is still
    // built.
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        for (u32 i = 0; i < 2; ++i) {
            FiTextureImage* texture = device->CreateTexture(kDialSize, kDialSize);
            dial_textures[i] = texture;
            if (i == 0 && texture != nullptr) {
                texture->SetName(FcString("textures/hud_dial.fab"));
            }
        }
        for (FcResourcePtr& extra : extra_dial_textures) {
            extra = device->CreateTexture(kDialSize, kDialSize);
        }
    }
    segment_texture = hud_textures[kTexSegment].Get();
    for (u32 i = 0; i < kCues; ++i) {
        // Marks a cue as not found; PlayCue stays silent on it until BeginRace has looked the
        // sounds up.
        cues[i] = static_cast<u32>(-1);
    }
    BuildRings();
}

qcRaceHud::~qcRaceHud()
{
    notices.Clear();
    segment_texture.Release();
    // The test reads the index before lowering it, so the unsigned count runs from the last
    // portrait down to 0 inside the loop.
    for (u32 i = kPortraits; i-- > 0;) {
        portraits[i].Release();
    }
    for (u32 i = kHudTextures; i-- > 0;) {
        hud_textures[i].Release();
    }
    extra_dial_textures[1].Release();
    extra_dial_textures[0].Release();
    dial_textures[1].Release();
    dial_textures[0].Release();
}

qcRaceHud* qcRaceHud::Get()
{
    return g_raceHud;
}

void qcRaceHud::Set(qcRaceHud* hud)
{
    g_raceHud = hud;
}

// Does nothing without a sound device, for a cue out of range or for a sound that was not found,
// so callers need no checks of their own.
void qcRaceHud::PlayCue(u32 cue) const
{
    FiSoundDevice* sound = GetSoundDevice();
    if (sound != nullptr && cue < kCues && cues[cue] != static_cast<u32>(-1)) {
        sound->PlaySound(cues[cue]);
    }
}

// Must run once the race's track is the current one, because the map and the segment count are
// taken from it here.
void qcRaceHud::BeginRace(u32 lapCount, qcTimeTrial* timeTrial, u8 winnerStyle, u32 trackIndex)
{
    for (sView& view : views) {
        view.Reset();
    }
    for (sRival& rival : rivals) {
        rival = sRival();
    }
    // The front end's track table names the track (the index is the same
    // in the client, the HUD and the records); none when it lacks it.
    FcString name;
    FrontEndTrackTable::Get().FindByIndex(trackIndex, name);
    name.ToLower();
    track_name = name;
    const bool strip = IsStripTrackName(name);
    track_segment_count = 0;
    // Blanked first, so a race without a current track has an empty map and no segments instead of
    // those of the race before.
    map = qsHudTrackMap();
    if (const qcCommonTrack* track = qcCommonTrack::GetCurrent()) {
        map.BuildTrackMap(*track, strip);
        track_segment_count = track->section_ring.count;
    }
    // No countdown step is -1, so the first one reached counts as a change.
    countdown_step = -1;
    clock = 0.0f;
    lap_count = lapCount;
    ghost = timeTrial != nullptr ? timeTrial->GetGhostProxy() : nullptr;
    target_lap_time = kDefaultTargetLap;
    if (const qiProgressDatabase* progress = GetProgressDatabase()) {
        const float record = progress->GetTrackRecordLap(trackIndex);
        // A record of zero or less means there is none, and the default target stays.
        if (record > 0.0f) {
            target_lap_time = record;
        }
    }
    winner_style = winnerStyle;
    notices.Clear();
    notice_timer = 0.0f;
    FiSoundDevice* sound = GetSoundDevice();
    for (u32 i = 0; i < kCues; ++i) {
        cues[i] = sound != nullptr ? sound->FindSound(FcString("audio/effects"), FcString(kCueNames[i]))
                                   : static_cast<u32>(-1);
    }
    dial_texture_index = 0;
}

// Advances the HUD by one frame. The order matters: views may be reset in step 3, so result and
// countdown messages are set only after it, and the rivals come last because they need the racers
// of step 1.
void qcRaceHud::Update(qcClientPlayer* const players[8], float frameTime, qcClientPlayer* const viewPlayers[4],
                       u32 viewCount, u32 racersRunning, float countdown, s32 resultCharacter,
                       const FcString& resultName)
{
    // 1. The racers of this frame.
    racer_count = 0;
    for (u32 i = 0; i < kRacers; ++i) {
        qcClientPlayer* player = players != nullptr ? players[i] : nullptr;
        if (player == nullptr || !qiPlayer::TakesPart(player->state) || player->proxy == nullptr ||
            player->proxy->eliminated) {
            continue;
        }
        racers[racer_count++] = player;
    }
    view_count = viewCount;
    racers_running = racersRunning;
    countdown_value = countdown;

    // 2. The countdown: each step of 0.2 announces itself once.
    static const char* const kStanding[4] = {"hud_3", "hud_2", "hud_1", "hud_go"};
    static const char* const kRolling[4] = {"hud_wait", "hud_for", "hud_it", "hud_go_go_go"};
    const char* countdownKey = nullptr;
    if (countdown != 0.0f) {
        // Fifths of the countdown value, cut down to a whole step: 0.45 gives 2, the first word
        // and cue; 0.65 gives 3; 0.85 gives 4; 1.0 gives 5, the go. Steps 0 and 1 are silent.
        const s32 step = static_cast<s32>(countdown * 5.0f);
        if (step != countdown_step) {
            const char* const* table = rolling_start ? kRolling : kStanding;
            if (step >= 2 && step <= 4) {
                countdownKey = table[step - 2];
                PlayCue(kCueCountdown3 + static_cast<u32>(step - 2));
            } else if (step == 5) {
                countdownKey = table[3];
                PlayCue(kCueGo);
            }
            // Remembered for silent steps too. A step that a long frame jumps over is never
            // announced.
            countdown_step = step;
        }
    }

    // 3. The views.
    u32 active = 0;
    for (u32 k = 0; k < kViews; ++k) {
        qcClientPlayer* player = viewPlayers != nullptr ? viewPlayers[k] : nullptr;
        if (player == nullptr) {
            continue;
        }
        sView& view = views[k];
        // A slot that now follows another blade starts afresh, so the lap times and message of the
        // racer before do not carry over.
        if (player->proxy != view.proxy) {
            view.Reset();
        }
        // The region depends on the count of filled slots so far, not on the slot number: with
        // slots 0 and 2 filled, slot 2 is active view 1. The blink edge passed here is still the
        // one from the frame before, as step 4 has not run yet.
        UpdateView(view, frameTime, *player, RegionKindOf(viewCount, active), slow_blink_edge);
        ++active;
        // Zero means no lap finished yet. The target is shared by the views and only ever gets
        // shorter here during a race.
        if (view.best_lap_time != 0.0f && target_lap_time > view.best_lap_time) {
            target_lap_time = view.best_lap_time;
        }
    }
    FcString resultText;
    if (resultCharacter != -1) {
        // Either a line such as 1st: name, built from the localised suffix, or a ready sentence
        // looked up by the winning pilot's name in lower case.
        if (winner_style != 0) {
            resultText = FcString("1") + Localise("number_suffix_1st") + ": " + resultName;
        } else {
            FcString key = FcString("winner_") + GetPilotName(static_cast<u32>(resultCharacter));
            key.ToLower();
            resultText = GetLocalisedStringRegistry().Lookup(key);
        }
    }
    const FcString countdownText = countdownKey != nullptr ? Localise(countdownKey) : FcString();
    for (sView& view : views) {
        // The result is set again on every frame it is passed in, whereas a countdown word is set
        // only on the frame its step begins.
        if (resultCharacter != -1) {
            SetViewMessage(view, resultText, kPriorityResult, kGold);
        }
        if (countdownKey != nullptr) {
            SetViewMessage(view, countdownText, kPriorityCountdown, kGold);
        }
    }
    if (countdownKey != nullptr) {
        LogText(FcString(countdownKey));
    }

    // 4. Clock, pulse and blinks.
    clock += frameTime;
    // The clock is read as turns, so the pulse swings between 0 and 1 once per unit of time. The
    // fast blink repeats every 0.3 units and the slow one every 0.6.
    pulse = (TableSine(clock) + 1.0f) * 0.5f;
    const u8 fast = TableSine(clock * 10.0f / 3.0f) > 0.0f ? 1 : 0;
    // The edge is 1 only on the frame the blink comes on, so it has to be worked out before the
    // old value is overwritten.
    fast_blink_edge = (fast != 0 && fast_blink == 0) ? 1 : 0;
    fast_blink = fast;
    const u8 slow = TableSine(clock * 5.0f / 3.0f) > 0.0f ? 1 : 0;
    slow_blink_edge = (slow != 0 && slow_blink == 0) ? 1 : 0;
    slow_blink = slow;

    // 5. Notices, one at a time, oldest first.
    if (notice_timer >= 0.0f) {
        notice_timer -= frameTime;
        if (notice_timer <= 0.0f && notices.head != nullptr) {
            notices.Remove(notices.head);
            // The next notice gets a full kNoticeTime. With the queue empty the timer rests at or
            // below zero, which is what the Add functions look for when they start it.
            if (notices.head != nullptr) {
                notice_timer = kNoticeTime;
            }
        }
    }

    // 6. With one view the two dial textures take turns.
    dial_texture_index = viewCount > 1 ? 1 : (dial_texture_index ^ 1u);
    m_preparedDials = 0;

    // 7. Rivals of a single viewer.
    if (viewCount == 1 && racer_count > 1) {
        qcClientPlayer* viewer = nullptr;
        for (u32 k = 0; k < kViews; ++k) {
            if (viewPlayers != nullptr && viewPlayers[k] != nullptr) {
                viewer = viewPlayers[k];
            }
        }
        if (viewer != nullptr) {
            UpdateRivals(viewer, frameTime);
        }
    }
}

// Finds the racers placed directly ahead of and behind the viewer and their gaps. It orders the
// racers by place, turns lap and track position into one running distance each, corrects distances
// that contradict the order, and then fades the two entries towards their new racers.
void qcRaceHud::UpdateRivals(qcClientPlayer* viewer, float frameTime)
{
    qcClientPlayer* sorted[kRacers] = {};
    const u32 n = racer_count;
    std::copy(racers, racers + n, sorted);
    // Eliminated racers go last; the stable sort keeps racers with equal places in list order, so
    // they do not swap from frame to frame.
    std::stable_sort(sorted, sorted + n, [](const qcClientPlayer* a, const qcClientPlayer* b) {
        const bool ea = Eliminated(a);
        const bool eb = Eliminated(b);
        if (ea != eb) {
            return !ea;
        }
        return a->lap_data.overall_position < b->lap_data.overall_position;
    });
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    const float length = track != nullptr ? track->ai_track_length : 0.0f;
    const float startZ = track != nullptr ? track->ai_start_finish_z : 0.0f;
    const float lapUnits = length * kDisplayScale;
    float d[kRacers] = {};
    bool started[kRacers] = {};
    u32 running = 0;
    for (u32 i = 0; i < n; ++i) {
        const qcBladeProxy* proxy = sorted[i]->proxy;
        if (proxy == nullptr) {
            continue;
        }
        // Distance from the start line instead of the track's own zero: on a lap of 1000 with the
        // line at 100, a blade at 50 gives -50, which wraps to 950.
        float z = proxy->cursor.lap_distance - startZ;
        if (z < 0.0f) {
            z += length;
        }
        // Before its first crossing a blade counts from the line: a grid
        // slot already over it is on the first lap, not a lap down.
        s32 lap = sorted[i]->lap_data.lap_count;
        // On that lap, with a lap count of -1, a blade 20 past the line counts as 20, while one at
        // 950 comes out at -50, just short of the line.
        if (lap < 0 && z < 0.5f * length) {
            lap = 0;
        }
        started[i] = sorted[i]->lap_data.lap_count >= 0;
        d[i] = (z + static_cast<float>(lap) * length) * kDisplayScale;
        if (!proxy->eliminated) {
            ++running;
        }
    }
    // Distances must fall with the order: a racer barely ahead of the one
    // placed before it is held just behind it; one far ahead is a lap down,
    // unless it has not yet crossed the line (on the grid nobody is a lap
    // down).
    for (u32 i = 0; i + 1 < n; ++i) {
        if (d[i + 1] > d[i]) {
            if (d[i + 1] - d[i] < 5.0f || !started[i + 1]) {
                d[i + 1] = d[i] - 1.0f;
            } else {
                d[i + 1] -= lapUnits;
            }
        }
    }
    // Places count from 1 and the sorted list from 0. A viewer in place 3 has index 2, the racer
    // ahead is entry 1 in place 2, and the one behind is entry 3 in place 4. A place of 0 gives -1
    // and no rivals.
    const s32 index = static_cast<s32>(viewer->lap_data.overall_position) - 1;
    // Stands for nobody, and remains when a check below fails, so that entry fades out.
    rivals[0].target_character = -1;
    rivals[1].target_character = -1;
    // Lap gaps divide by the lap length only when there is one.
    const auto laps = [lapUnits](float gap) {
        // Splits a gap together with the function below: 2300 on a lap of 1000 is 2 laps and 300
        // over. Without a track the lap is 0, and the whole gap is kept as distance.
        return lapUnits != 0.0f ? static_cast<s32>(std::floor(gap / lapUnits)) : 0;
    };
    const auto within = [lapUnits](float gap) { return lapUnits != 0.0f ? std::fmod(gap, lapUnits) : gap; };
    const auto speedOf = [](const qcClientPlayer* p) {
        return p->proxy != nullptr ? p->proxy->display_state.velocity.Length() : 0.0f;
    };
    if (index >= 1 && index < static_cast<s32>(n)) {
        qcClientPlayer* ahead = sorted[index - 1];
        if (ahead != viewer && qiPlayer::TakesPart(ahead->state)) {
            const float gap = std::max(0.0f, d[index - 1] - d[index]);
            rivals[0].lap_gap = laps(gap);
            // The time the chaser needs for the distance, so the viewer's speed counts here and
            // the follower's speed in the entry behind. The minimum speed keeps a standing blade
            // from dividing by zero.
            rivals[0].time_gap = within(gap) / std::max(speedOf(viewer), kMinimumGapSpeed);
            rivals[0].target_character = static_cast<s32>(ahead->profile.character);
            rivals[0].position = static_cast<u32>(index);
            rivals[0].name = ahead->profile.name;
        }
    }
    // The last racer still running has nobody behind.
    if (index >= 0 && index < static_cast<s32>(running) - 1 && index + 1 < static_cast<s32>(n)) {
        qcClientPlayer* behind = sorted[index + 1];
        if (behind != viewer && qiPlayer::TakesPart(behind->state)) {
            const float gap = std::max(0.0f, d[index] - d[index + 1]);
            rivals[1].lap_gap = laps(std::fabs(gap));
            rivals[1].time_gap = within(gap) / std::max(speedOf(behind), kMinimumGapSpeed);
            rivals[1].target_character = static_cast<s32>(behind->profile.character);
            rivals[1].position = static_cast<u32>(index + 2);
            rivals[1].name = behind->profile.name;
        }
    }
    for (sRival& rival : rivals) {
        // A change of rival fades the old one out, swaps at zero and fades the new one in. Only
        // shown_character waits for this; name, place and gaps are already the new racer's. With
        // nobody to show, both ids are -1 and alpha still climbs to 1, so alpha alone does not
        // tell whether there is a rival.
        if (rival.target_character != rival.shown_character) {
            rival.alpha -= kRivalFadeRate * frameTime;
            if (rival.alpha <= 0.0f) {
                rival.shown_character = rival.target_character;
            }
        } else {
            rival.alpha += kRivalFadeRate * frameTime;
        }
        rival.alpha = std::min(std::max(rival.alpha, 0.0f), 1.0f);
    }
}

void qcRaceHud::LogText(const FcString& text)
{
    if (log_text) {
        text_log.Add(text);
    }
}

void qcRaceHud::AddPlayerJoinedMessage(qcClientPlayer* player)
{
    if (player == nullptr) {
        return;
    }
    notices.Insert(player->profile.name + " : " + Localise("hud_player_joined_session"));
    // Starts the timer only when no notice is showing, so a new one does not lengthen the time of
    // the one on screen.
    if (notice_timer <= 0.0f) {
        notice_timer = kNoticeTime;
    }
}

void qcRaceHud::AddPlayerLeftMessage(qcClientPlayer* player, u8 leftSession)
{
    if (player == nullptr) {
        return;
    }
    notices.Insert(player->profile.name + " : " +
                   Localise(leftSession != 0 ? "hud_player_left_session" : "hud_player_left_race"));
    if (notice_timer <= 0.0f) {
        notice_timer = kNoticeTime;
    }
}

void qcRaceHud::AddEliminatedMessage(qcClientPlayer* player)
{
    if (player == nullptr) {
        return;
    }
    const FcString text = player->profile.name + " " + Localise("hud_eliminated");
    for (sView& view : views) {
        // Only views that follow a human's blade are told. The text goes straight to the view's
        // message and does not wait in the notice queue.
        if (view.proxy != nullptr && view.player.human != 0) {
            SetViewMessage(view, text, kPriorityEliminated, kGold);
        }
    }
}

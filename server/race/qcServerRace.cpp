// The race operations of the server that deal with one blade or one player
// at a time: the grid place, laps and lap times, positions, final places,
// the finish, the results and the return to the lobby.
#include "server/race/qcServer.h"

#include "core/maths/FsRay.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qiProgressDatabase.h"
#include "server/race/sLapData.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/blade/qiBladeController.h"
#include "sim/bodies/qsSimState.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <algorithm>
#include <cmath>

namespace {

// The grid's floor is looked for from this far above the place, this far
// below it; the blade then floats this much above its hover clearance.
constexpr float kGridFloorAbove = 2.0f;
constexpr float kGridFloorBelow = 200.0f;
constexpr float kGridLift = 1.5f;
// A strip's finish sections carry this flag.
constexpr u32 kFinishSectionFlag = 4;
// The share of a lap a blade must have gone before it can cross the line.
constexpr float kLapShare = 0.75f;
// The seconds an eliminated blade's wreck takes.
constexpr float kWreckTime = 1.0f;
// Spread of the estimated times of the blades ranked at an early end.
constexpr float kEstimateSpread = 0.4f;

// d brought into -H..H on a lap of length L.
float WrapAroundLine(float d, float half, float length)
{
    // One lap is added or taken off at most, so d has to lie within a lap and a half of 0. With a
    // length of 1000 and a half of 500, -990 becomes 10 and 990 becomes -10.
    if (d < -half) {
        return d + length;
    }
    if (d > half) {
        return d - length;
    }
    return d;
}

bool IsRacer(const qcServerPlayer* player)
{
    return player != nullptr && qiPlayer::TakesPart(player->state) && player->blade != nullptr;
}

bool IsOutOfRace(const qcBladeSim& blade)
{
    // EliminateLastPlayer sets this flag together with blade.eliminated. As long as the latter
    // stays set, that method and UpdateStandings still count the blade as part of the field.
    return (blade.state_flags & qcBladeSim::kEliminated) != 0;
}

// Whether the player's blade was in a strip's finish stretch at its last
// lap step; not before its first.
bool WasInFinishStretch(const qcServerPlayer& player, const qcCommonTrack& common)
{
    // ResetLapRecord leaves segment index 0, which would read as a real segment; kNoDistance tells
    // that no step has been taken yet.
    if (player.last_lap_distance == qcServerPlayer::kNoDistance || player.last_segment_index >= common.segments.count) {
        return false;
    }
    const qcTrackSegment* last = common.segments[player.last_segment_index];
    const qcAISegment* section = last != nullptr ? last->GetFirstAISegment() : nullptr;
    return section != nullptr && (section->flags & kFinishSectionFlag) != 0;
}

}  // namespace

// Builds an upright orientation from the horizontal part of forward. A forward of +z gives a side
// of +x. On false, level is left as the caller passed it.
bool qcServer::LevelAlong(FcVector forward, FcQuaternion& level)
{
    forward.y = 0.0f;
    // A heading straight up or down has no horizontal part, and normalising it would divide by
    // almost nothing.
    if (forward.LengthSquared() <= 1e-12f) {
        return false;
    }
    forward.Normalise();
    const FcVector up{0.0f, 1.0f, 0.0f};
    FcVector side = up.Cross(forward);
    side.Normalise();
    level.SetFromMatrix({side.x, side.y, side.z, up.x, up.y, up.z, forward.x, forward.y, forward.z});
    level.Normalise();
    return true;
}

// Finds the floor under the grid place, then writes a complete motion state at rest above it.
// Without a current track, a segment or a hit below, the given position itself serves as the
// floor.
void qcServer::PlaceBladeOnGrid(const FcQuaternion& orientation, const FcVector& position, qcBladeSim& sim,
                                u32 playerCount, u32 gridPlace, bool startFlag)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    qcTrackSegment* start = sim.segment;
    // The search needs a segment to begin from; a blade that has none yet begins at the track's
    // first.
    if (start == nullptr && common != nullptr) {
        start = common->GetFirstSegment();
    }
    FcVector probe = position;
    qcTrackSegment* segment = start != nullptr ? FindTrackSegment(probe, start) : nullptr;
    FcVector floor = position;
    qsTrackContact contact;
    // The ray starts 2 above the place, so a floor slightly higher than the place is still hit,
    // and it is 202 long to reach 200 below it.
    const FsRay down{position + FcVector{0.0f, kGridFloorAbove, 0.0f}, {0.0f, -1.0f, 0.0f},
                     kGridFloorAbove + kGridFloorBelow};
    if (common != nullptr && segment != nullptr && common->QueryContact(contact, down, segment, false)) {
        floor = contact.point;
    }

    // Level, nose along the place's heading.
    FcVector forward;
    FcQuaternion::RotateVector(forward, {0.0f, 0.0f, 1.0f}, orientation);
    FcQuaternion level;
    LevelAlong(forward, level);

    qsSimState s;
    sim.GetState(s);
    // A floor at height 10 and a clearance of 3 put the blade at 14.5.
    s.position = floor + FcVector{0.0f, sim.hover_clearance + kGridLift, 0.0f};
    s.orientation = level;
    s.linear_momentum = {};
    s.angular_momentum = {};
    // Looked up again from the final position, which can differ from the probed one by the drop to
    // the floor and the hover height.
    s.segment = segment != nullptr ? FindTrackSegment(s.position, segment) : nullptr;
    // A fresh cursor drops whatever the blade knew of its old place; it is then located from the
    // first AI section of the new segment.
    s.cursor = qsAISegmentCursor{};
    s.cursor.p_segment = s.segment != nullptr ? s.segment->GetFirstAISegment() : nullptr;
    if (s.cursor.p_segment != nullptr) {
        UpdateTrackCursor(s.cursor, s.position);
    }
    sim.SetState(s);
    // Put there, not driven there: nothing sweeps from the old place.
    sim.previous_position = sim.position;
    sim.previous_orientation = sim.orientation;
    if (sim.ai_driver != nullptr) {
        // Told after SetState, so that the driver finds the blade already at its grid place.
        sim.ai_driver->OnGridPlace(sim, gridPlace, playerCount, startFlag);
    }
    sim.ResolveGroundContact(sim.segment, sim.position, sim.orientation, sim.cursor, nullptr, 0);
}

// Both distances are measured forwards: a from the line to the current place, b from the previous
// place to the line. With the line at 0 and a lap of 1000, going from 990 to 5 gives a = 5 and b =
// 10, a crossing if the window is wider than 10. Going back from 5 to 990 gives a = -10, which is
// none.
bool qcServer::CrossedStartLine(float previous, float current)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    if (common == nullptr) {
        return false;
    }
    const float line = common->ai_start_finish_z;
    const float length = common->ai_track_length;
    const float half = common->half_track_length;
    const float a = WrapAroundLine(current - line, half, length);
    const float b = WrapAroundLine(line - previous, half, length);
    const float window = kCrossingWindow * TrackDistanceScale;
    // The window keeps a jump from elsewhere on the lap from counting. It also rejects a previous
    // distance of kNoDistance, so the first step after a reset is no crossing.
    return std::fabs(a) < window && std::fabs(b) < window && a >= 0.0f && b >= 0.0f;
}

// Advances one player's clock, finds its distance along the lap and decides whether this step
// completes a lap. The clock grows by frame.dt on each call once the countdown is over, so a
// second call in the same frame would count that time twice.
bool qcServer::UpdateLap(qcServerPlayer& player, const FsFrameTime& frame)
{
    qcBladeSim* blade = player.blade;
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    if (blade == nullptr || common == nullptr) {
        return false;
    }
    // Comes before the segment tests, so time runs on for a blade that is on no segment.
    if (!m_countdownOpen) {
        player.total_race_time += frame.dt;
    }
    qcTrackSegment* segment = blade->segment;
    qcAISegment* first = segment != nullptr ? segment->GetFirstAISegment() : nullptr;
    if (first == nullptr || common->segments.count == 0) {
        return false;
    }
    qcAISegment* section = first;
    const float t = LocateInAISegments(blade->position, section, first);
    float next = section->p_next != nullptr ? section->p_next->start_z : common->ai_track_length;
    // The section that closes the lap is followed by one with a smaller start, so the track length
    // serves as its end. A section from 950 on a lap of 1000, half covered, gives 950 + 50 * 0.5 =
    // 975.
    if (next < section->start_z) {
        next = common->ai_track_length;
    }
    const float d = section->start_z + (next - section->start_z) * t;

    bool crossed = false;
    const s32 n = static_cast<s32>(common->segments.count);
    if (common->strip_track) {
        // The run ends on the step that enters the finish stretch. Every step
        // there counting again would give laps of one frame to a race of
        // more than one lap.
        crossed = (first->flags & kFinishSectionFlag) != 0 && !WasInFinishStretch(player, *common);
    } else if (player.lap == -1) {
        // The first crossing asks for no covered share of a lap, and progress is counted from this
        // point on.
        crossed = CrossedStartLine(player.last_lap_distance, d);
        if (crossed) {
            player.segment_progress = 0;
        }
    } else {
        s32 delta = static_cast<s32>(segment->index) - static_cast<s32>(player.last_segment_index);
        const s32 half = n / 2;
        // Takes the shorter way round the ring. With 100 segments, going from 98 to 2 is -96 and
        // becomes 4 forwards; going from 2 to 98 is 96 and becomes 4 backwards.
        if (delta > half) {
            delta -= n;
        } else if (delta <= -half) {
            delta += n;
        }
        player.segment_progress += delta;
        // A whole lap driven backwards is forgotten, so the player never owes more than one lap
        // before its progress can count again.
        if (player.segment_progress <= -n) {
            player.segment_progress += n;
        }
        // Stops a blade from scoring laps by going to and fro over the line. With 100 segments, 75
        // is not enough and 76 is.
        if (static_cast<float>(player.segment_progress) > kLapShare * static_cast<float>(n)) {
            crossed = CrossedStartLine(player.last_lap_distance, d);
            if (crossed) {
                // Subtracting keeps the remainder, where setting 0 would lose it: a crossing
                // counted at 99 leaves -1, one at 101 leaves 1.
                player.segment_progress -= n;
            }
        }
    }
    // Stored only now, because the tests above compare this step with the one before.
    player.last_segment_index = segment->index;
    player.last_lap_distance = d;

    if (crossed) {
        player.lap += 1;
        // The lap time is the difference of two readings of the race clock: a lap begun at 62.0
        // and ended at 95.5 took 33.5.
        player.last_lap_time = player.total_race_time - player.lap_start;
        player.lap_start = player.total_race_time;
        if (player.lap == 0) {
            // The way from the grid to the line is no lap: it gets a fixed value and stays out of
            // the best time.
            player.last_lap_time = kFirstCrossingLapTime;
        } else {
            // 0 means that there is no best time yet; a plain minimum would keep that 0 for good.
            player.best_lap_time = player.best_lap_time <= 0.0f ? player.last_lap_time
                                                                 : std::fmin(player.best_lap_time, player.last_lap_time);
        }
        // The race order counts the blade's laps.
        blade->laps = player.lap > 0 ? static_cast<u32>(player.lap) : 0;
    }
    return crossed;
}

// Reports the laps of this step and the places that changed. The flags are indexed by player slot,
// like m_players. A pause holds back the lap reports but not the positions.
void qcServer::CheckFinish(const bool lapFlags[kMaxPlayers])
{
    for (u32 i = 0; i < kMaxPlayers; ++i) {
        qcServerPlayer* player = m_players[i];
        if (!IsRacer(player)) {
            continue;
        }
        if (!paused && lapFlags[i]) {
            SendLapData(*player);
        }
        const u32 position = RacePosition(*player);
        // A reset record holds kNoPosition, 255, so the first position worked out afterwards
        // differs from it and is sent.
        if (position != player->last_sent_position) {
            player->last_sent_position = static_cast<u8>(position);
            SendPlayerPosition(*player);
        }
    }
}

// Reads the times UpdateLap has just stored, so it has to run after it and before the next lap
// overwrites them.
void qcServer::SendLapData(qcServerPlayer& player)
{
    if (player.blade == nullptr || IsOutOfRace(*player.blade)) {
        return;
    }
    sLapData lap;
    lap.last_lap_time = player.last_lap_time;
    lap.best_lap_time = player.best_lap_time;
    lap.total_race_time = player.total_race_time;
    lap.lap_count = player.lap;
    lap.server_time = m_serverTime;
    qiProgressDatabase* database = GetProgressDatabase();
    // Every lap a human completes is a record candidate, the one that
    // finishes the race (and places the player) too: a hot lap's only lap
    // is that one. The flying start's first crossing is no lap.
    if (database != nullptr && player.control_method == qiPlayer::kControlHuman && player.lap >= 1) {
        database->AddLapTime(player.last_lap_time);
    }
    if (player.final_place == 0) {
        if (database != nullptr && m_settings.hot_lap != 0) {
            const u32 event = database->GetCurrentEventIndex();
            const u32 earned = database->MedalForHotLapTime(event, player.last_lap_time);
            const u32 aimed = database->MedalForHotLapTime(event, player.target_time);
            // A lap at least as good as the medal aimed at moves the target on to the next medal.
            // After gold there is none, so the player's own best lap becomes the target; UpdateLap
            // has already put this lap into best_lap_time, which makes the two equal when it is
            // the best.
            if (earned >= aimed) {
                if (earned != qiProgressDatabase::kMedalGold) {
                    player.target_time = database->HotLapTargetTime(event, earned + 1);
                } else if (player.last_lap_time == player.best_lap_time) {
                    player.target_time = player.last_lap_time;
                }
            }
        }
        // A racer without a final place gets its running position, which can still change after
        // this message.
        lap.overall_position = static_cast<u8>(RacePosition(player));
    } else {
        lap.overall_position = player.final_place;
    }
    lap.target_time = player.target_time;
    const u8 index = player.pid;
    ForEachConnection(true, [&](qiClientConnection& c, u32) { c.SetLapData(index, lap); });
}

void qcServer::SendPlayerPosition(qcServerPlayer& player)
{
    // Such a player has neither a fixed nor a running place, and RacePosition would answer 0.
    if (player.final_place == 0 && player.blade == nullptr) {
        return;
    }
    const u8 position = static_cast<u8>(RacePosition(player));
    const u8 index = player.pid;
    ForEachConnection(true, [&](qiClientConnection& c, u32) { c.SetPlayerPosition(index, position); });
}

// A final place is returned as it stands, and 0 means neither a place nor a blade. Otherwise the
// answer is 1 plus everyone ahead: two finishers and one running racer with a lower race_position
// make it 4.
u32 qcServer::RacePosition(const qcServerPlayer& player) const
{
    if (player.final_place != 0 || player.blade == nullptr) {
        return player.final_place;
    }
    // Every finisher is ahead of a racer still running, whatever the race
    // order says: a finisher driving on round its slow-down lap counts a lap
    // less once past a fifth of it, which put it behind the last racer on
    // the run to the line (shown first while last). An eliminated player is
    // placed from the back, behind; the racers still running keep their
    // order among themselves.
    u32 position = 1;
    for (const qcServerPlayer* other : m_players) {
        if (other == nullptr || other == &player || !IsRacer(other)) {
            continue;
        }
        if (other->final_place != 0) {
            position += IsOutOfRace(*other->blade) ? 0 : 1;
        } else if (other->blade->race_position < player.blade->race_position) {
            ++position;
        }
    }
    return position;
}

// Takes out the one player that is alone on the lowest lap, once the leader has completed a lap.
// Laps of 2, 2 and 1 eliminate the third player; laps of 2, 1 and 1 eliminate nobody until one of
// the last two gets ahead.
void qcServer::EliminateLastPlayer()
{
    if (m_settings.elimination == 0) {
        return;
    }
    u32 count = 0;
    s32 highest = 0;
    s32 lowest = 0;
    u32 atLowest = 0;
    qcServerPlayer* last = nullptr;
    for (qcServerPlayer* player : m_players) {
        if (player == nullptr || player->blade == nullptr ||
            (IsOutOfRace(*player->blade) && !player->blade->eliminated)) {
            continue;
        }
        if (count == 0 || player->lap > highest) {
            highest = player->lap;
        }
        // The first player counted sets both extremes. A new lowest lap restarts the tally at 0,
        // and the test below then counts this player into it.
        if (count == 0 || player->lap < lowest) {
            lowest = player->lap;
            atLowest = 0;
            last = player;
        }
        if (player->lap == lowest) {
            atLowest += 1;
        }
        count += 1;
    }
    // A blade already taken out still counts while its eliminated flag is set; if it is the last
    // one, nothing happens here, so it is not taken out twice.
    if (highest < 1 || count < 2 || atLowest != 1 || last == nullptr || IsOutOfRace(*last->blade)) {
        return;
    }
    // Out of the race: the wreck explodes, nobody drives it.
    qcBladeSim& blade = *last->blade;
    blade.state_flags |= qcBladeSim::kEliminated | qcBladeSim::kExploding;
    blade.eliminated = true;
    blade.explosion_time = kWreckTime;
    blade.ai_flags &= ~(qcBladeSim::kAIThinks | qcBladeSim::kAIDrives);
    blade.yoke.Reset();
}

// Gives a final place to at most one player per call and then decides whether the race is over. If
// several qualify at once, the highest slot is placed now and the others stay unplaced until a
// later call.
void qcServer::UpdateStandings()
{
    EliminateLastPlayer();
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const bool strip = common != nullptr && common->strip_track;
    const bool challengeRace = m_settings.challenge != 0 || m_settings.elimination != 0;

    // Last standing: every other blade of the field is out and placed.
    u32 out = 0;
    bool outPlaced = true;
    for (const qcServerPlayer* player : m_players) {
        if (IsRacer(player) && IsOutOfRace(*player->blade) && !player->blade->eliminated) {
            out += 1;
            outPlaced = outPlaced && player->final_place != 0;
        }
    }
    // In a field of 4, three blades that are out and placed leave one standing. A third blade that
    // is out but not yet placed delays this, so the wreck gets its place before the survivor does.
    const bool lastStanding = outPlaced && out + 1 == m_fieldSize;

    qcServerPlayer* candidate = nullptr;
    bool eliminationStep = false;
    if (m_settings.time_trial == 0) {
        for (qcServerPlayer* player : m_players) {
            if (player == nullptr || player->blade == nullptr || player->final_place != 0) {
                continue;
            }
            const bool eliminated = IsOutOfRace(*player->blade) && !player->blade->eliminated;
            bool qualifies = eliminated;
            if (!eliminated) {
                // A challenge or elimination race on a circuit is won by surviving, whatever the
                // lap count; everything else, strips included, goes by laps.
                qualifies = challengeRace && !strip ? lastStanding
                                                    : player->lap >= static_cast<s32>(m_settings.lap_count);
            }
            if (qualifies) {
                candidate = player;
                eliminationStep = eliminated;
            }
        }
    }

    u8 winner = kNoWinner;
    bool decided = false;
    auto humanStillRacing = [this] {
        for (const qcServerPlayer* player : m_players) {
            if (IsRacer(player) && player->control_method == qiPlayer::kControlHuman && player->final_place == 0) {
                return true;
            }
        }
        return false;
    };
    if (candidate != nullptr) {
        if (eliminationStep) {
            // Wrecks are placed from the back: with m_nextBackPlace at 8 this one becomes eighth
            // and the next one seventh. The counter stops at 1, as 0 stands for no place.
            candidate->final_place = static_cast<u8>(m_nextBackPlace);
            if (m_nextBackPlace > 1) {
                m_nextBackPlace -= 1;
            }
        } else {
            // Finishers are placed from the front; the counter holds the last place given, so it
            // is raised before use.
            m_nextFrontPlace += 1;
            candidate->final_place = static_cast<u8>(m_nextFrontPlace);
            // A finisher's blade is driven on by the AI.
            candidate->blade->ai_flags |= qcBladeSim::kAIThinks | qcBladeSim::kAIDrives;
        }
        candidate->lap = static_cast<s32>(m_settings.lap_count);
        candidate->lap_start = candidate->total_race_time;
        candidate->finished = 1;
        // Sent after final_place is set, so the consoles get the final place and not the running
        // one.
        SendPlayerPosition(*candidate);
        const bool human = candidate->control_method == qiPlayer::kControlHuman;
        // The candidate has its place by now, so the search for a human still racing no longer
        // finds the candidate itself.
        if ((human || (m_settings.elimination != 0 && !eliminationStep)) && !humanStillRacing()) {
            winner = candidate->pid;
            decided = true;
        }
    } else if (!challengeRace && !strip) {
        // Nobody was placed on this call, but the race can still be over, for example when the
        // last human retires after a winner has come in.
        for (const qcServerPlayer* player : m_players) {
            if (player != nullptr && player->final_place == 1) {
                winner = player->pid;
            }
        }
        decided = winner != kNoWinner && !humanStillRacing();
    }
    // The state test keeps the end from being announced again on later calls.
    if (decided && m_state != kStateFinished) {
        EnterState(kStateFinished);
        ForEachConnection(true, [&](qiClientConnection& c, u32) { c.RaceFinished(winner); });
    }
}

void qcServer::EndRaceWithResults()
{
    const bool online = m_settings.online != 0;
    // Has to come first: the places collected below depend on the finished flags and final places
    // it sets.
    if (online && m_state != kStateRacing) {
        FinishRemainingPlayers();
    }
    m_aiCount = 0;
    FcArray<u8> places;
    for (const qcServerPlayer* player : m_players) {
        if (player != nullptr && qiPlayer::TakesPart(player->state)) {
            // One entry for each player taking part, in slot order, with 0 for one that has not
            // finished. It is gathered before the loop below changes the states that TakesPart
            // reads.
            places.Add(player->finished != 0 ? player->final_place : 0);
        }
    }
    ForEachHostLast(false, [&](qiClientConnection& c, u32) {
        c.RaceResults(m_serverTime, places);
        if (online && (c.state == qiClientConnection::kStateRacing || &c == m_connections[0])) {
            c.state = qiClientConnection::kStateLobby;
        }
    });
    for (qcServerPlayer* player : m_players) {
        if (player == nullptr) {
            continue;
        }
        if (online) {
            if (player->state == qiPlayer::kStateSpectator) {
                player->state = qiPlayer::kStateReady;
                const u8 index = player->pid;
                ForEachConnection(false, [&](qiClientConnection& c, u32) {
                    c.PlayerStateChanged(index, qiPlayer::kStateReady);
                });
            }
        } else if (player->state != qiPlayer::kStateRaceOver) {
            player->state = qiPlayer::kStateRaceOver;
        }
        // The blades stay on the track until it is unloaded.
        player->AttachBlade(nullptr);
    }
    // Cleared only here, since FinishRemainingPlayers needs the lap count for its estimates and
    // for the laps it reports.
    m_settings.lap_count = 0;
    if (m_settings.time_trial == 0 && !online) {
        EnterState(kStateResults);
    }
    paused = false;
    ReportSession();
}

// Ranks everyone with a blade but no place by an estimated finishing time, behind those already
// placed, and sends each of them its result.
void qcServer::FinishRemainingPlayers()
{
    // The last finisher so far: the others are ranked behind it.
    u32 lastPlace = 0;
    float lastTime = 0.0f;
    for (const qcServerPlayer* player : m_players) {
        if (player != nullptr && player->final_place > lastPlace) {
            lastPlace = player->final_place;
            lastTime = player->total_race_time;
        }
    }
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const float segments = common != nullptr ? static_cast<float>(common->segments.count) : 0.0f;
    struct sEstimate {
        qcServerPlayer* player;
        bool progressed;
        float time;
    };
    sEstimate estimates[kMaxPlayers];
    u32 count = 0;
    for (qcServerPlayer* player : m_players) {
        if (player == nullptr || player->blade == nullptr || player->final_place != 0) {
            continue;
        }
        const float index = player->blade->segment != nullptr ? static_cast<float>(player->blade->segment->index) : 0.0f;
        // Progress is in laps: lap 1 at segment 50 of 100 is 1.5. Before the first crossing lap is
        // -1, so the sum stays below 0 and the player counts as not progressed.
        const float progress = static_cast<float>(player->lap) + (segments > 0.0f ? index / segments : 0.0f);
        sEstimate e{player, progress > 0.0f, 0.0f};
        if (e.progressed) {
            // Assumes that the average pace so far holds to the end: 60 seconds for 1.5 laps of a
            // 3-lap race give 120.
            e.time = static_cast<float>(m_settings.lap_count) * player->total_race_time / progress;
        } else {
            // No distance covered to estimate from: behind every estimate.
            e.time = std::fmax(lastTime, player->total_race_time);
        }
        // Nobody ranked here may show a better time than the last finisher. With a last time of
        // 100, an estimate of 90.3 leaves a remainder of 0.3 and becomes 100.3.
        if (e.time < lastTime) {
            e.time = lastTime + std::fmod(e.time, kEstimateSpread);
        }
        estimates[count++] = e;
    }
    // Players with progress come first, then the shorter time wins. The sort is stable, so equal
    // times keep their slot order.
    std::stable_sort(estimates, estimates + count, [](const sEstimate& a, const sEstimate& b) {
        if (a.progressed != b.progressed) {
            return a.progressed;
        }
        return a.time < b.time;
    });
    for (u32 k = 0; k < count; ++k) {
        qcServerPlayer& player = *estimates[k].player;
        player.total_race_time = estimates[k].time;
        player.lap_start = estimates[k].time;
        lastPlace += 1;
        player.final_place = static_cast<u8>(lastPlace);
        player.finished = 1;
        player.lap = static_cast<s32>(m_settings.lap_count);
        sLapData lap;
        lap.last_lap_time = player.last_lap_time;
        lap.best_lap_time = player.best_lap_time;
        lap.total_race_time = player.total_race_time;
        lap.overall_position = player.final_place;
        lap.lap_count = player.lap;
        const u8 index = player.pid;
        ForEachConnection(false, [&](qiClientConnection& c, u32) { c.SetLapData(index, lap); });
        SendPlayerPosition(player);
    }
}

// Takes everybody out of the event. The blades are detached before any player is removed, so
// RemovePlayerAt finds none to destroy and they are left for UnloadTrack.
void qcServer::ReturnToLobby()
{
    ForEachHostLast(true, [](qiClientConnection& c, u32) { c.ReturnToLobby(); });
    const bool online = m_settings.online != 0;
    for (qcServerPlayer* player : m_players) {
        if (player == nullptr) {
            continue;
        }
        if (online && player->state == qiPlayer::kStateSpectator) {
            player->state = qiPlayer::kStateReady;
            const u8 index = player->pid;
            ForEachConnection(false, [&](qiClientConnection& c, u32) {
                c.PlayerStateChanged(index, qiPlayer::kStateReady);
            });
        } else {
            player->state = qiPlayer::kStateLobby;
        }
        player->AttachBlade(nullptr);
    }
    for (u32 i = 0; i < kMaxPlayers; ++i) {
        if (m_players[i] != nullptr && m_players[i]->control_method != qiPlayer::kControlHuman) {
            RemovePlayerAt(static_cast<u8>(i));
        }
    }
    // Every AI player is gone: the next fill counts from none.
    m_aiCount = 0;
    UnloadTrack();
    m_settings.lap_count = 0;
    // The lobby state has to be set before the waiting players are added: in any other state
    // AddPlayer would hold them again or let them in only as spectators.
    EnterState(kStateLobby);
    paused = false;
    // Consoles that came during the event are in the session now.
    for (u8& late : m_lateConnection) {
        late = 0;
    }
    AddWaitingPlayers();
}

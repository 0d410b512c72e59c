// The race server's session: construction, the per-frame state machine, the
// track load, the AI fill and the grid.
#include "server/race/qcServer.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FcProgressInputFile.h"
#include "core/files/FiFileVolume.h"
#include "core/files/FiInputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandomGenerator.h"
#include "core/switches/FcSwitchSet.h"
#include "core/time/FcFrameClock.h"
#include "platform/kernel/TerminationSignal.h"
#include "platform/settings/PlatformSettings.h"
#include "server/ai/qcAIPersonalityData.h"
#include "server/race/qcBladeDisplayMap.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiProgressDatabase.h"
#include "server/race/qsPlayerInput.h"
#include "server/remote/qsNetworkDevices.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/ai/qcAIRuntimeTuning.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/server/qcServerTrack.h"
#include "sim/state/qsServerKeyframe.h"
#include "sim/track/TrackFiles.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

FC_DEFINE_CLASS(qcServer, qiServerConnection, GetGameModule)
{
    FC_FIELD(paused);
    FC_FIELD(update_frequency);
    FC_FIELD(p_track);
}

namespace {

// Switches of the default switch set that a track load sets: on a strip the
// four are raised, on a circuit the first of each word is lowered.
constexpr u32 kStripSwitchA = 0x800000;
constexpr u32 kStripSwitchB = 0x200000;
constexpr u32 kStripSwitchC = 0x40000020;
constexpr u32 kStripSwitchD = 0x40000100;
// What the online service manager is given between two AI players.
constexpr float kOnlinePumpSeconds = 0.1f;
constexpr u32 kSessionSize = 8;
constexpr const char* kReadyTimeoutSetting = "race-ready-timeout";

// The lambda runs during static initialisation, so the setting is registered without a call from
// elsewhere. Its checker keeps the same bounds as ReadReadyTimeout; change the two together. The
// end pointer catches both missing and trailing text: "60s" stops at the s and is refused, while
// "inf" and "nan" parse but fail isfinite.
const bool s_settingRegistered = [] {
    platform::PlatformSettings::Instance().Register(
        kReadyTimeoutSetting, "seconds a console may take to report its track loaded or ready, above 0 and at most\n3600 (default 60)",
        "SECONDS", [](const std::string& value, std::string& why) {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !std::isfinite(seconds) || !(seconds > 0.0) ||
                seconds > qcServer::kMaxReadyTimeout) {
                why = "a number of seconds above 0 and at most 3600 is wanted";
                return false;
            }
            return true;
        });
    return true;
}();

float ReadyTimeoutSetting()
{
    float value = qcServer::kDefaultReadyTimeout;
    std::string why;
    if (!qcServer::ReadReadyTimeout(value, why)) {
        // Programs check the setting at their start; here it can only be said.
        std::fprintf(stderr, "%s; %g s is used\n", why.c_str(), static_cast<double>(qcServer::kDefaultReadyTimeout));
        return qcServer::kDefaultReadyTimeout;
    }
    return value;
}

// Set once the AI tuning's steering function has been loaded in this run.
bool s_steeringFunctionLoaded = false;

}  // namespace

// An unset or empty setting is valid and gives the default. On a refused value, seconds is left as
// it was and why names the setting with the text found. The range test is written as !(value >
// 0.0), so 0 and negative numbers are refused.
bool qcServer::ReadReadyTimeout(float& seconds, std::string& why)
{
    const std::string text = platform::PlatformSettings::Instance().Get(kReadyTimeoutSetting, "");
    if (text.empty()) {
        seconds = kDefaultReadyTimeout;
        return true;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || !(value > 0.0) || value > kMaxReadyTimeout) {
        why = std::string(kReadyTimeoutSetting) + " '" + text + "': a number of seconds above 0 and at most " +
              std::to_string(static_cast<int>(kMaxReadyTimeout)) + " is wanted";
        return false;
    }
    seconds = static_cast<float>(value);
    return true;
}

// The yoke last given to a blade by a request (read by the blades while
// their shared-input switch is on).
qcYoke& GetLastInputYoke()
{
    static qcYoke yoke;
    return yoke;
}

qcServer::qcServer()
{
    // Made, the server is shut down until Reset opens the lobby.
    m_state = kStateShutDown;
    (void)s_settingRegistered;
    // Read once per server: a setting changed later does not reach a server already made.
    ready_timeout = ReadyTimeoutSetting();
    GetAIPersonalityData().Load();
    // Once per run; a table that cannot be read is built by the first AI
    // driver that thinks.
    if (!s_steeringFunctionLoaded && qcAIRuntimeTuning::Instance().LoadSteeringFunction()) {
        // Set on success alone, so after a failed load the next server made in this run tries
        // again.
        s_steeringFunctionLoaded = true;
        qcAIRuntimeTuning::SetSteeringFunctionReady(true);
    }
}

qcServer::~qcServer()
{
    // Whatever state it was left in: the track and the players go with it.
    Shutdown();
}

// Marks m_requestSource with the connection for as long as the object lives. The earlier value is
// saved and put back by the destructor, so nested scopes unwind in the right order instead of
// losing the outer source.
qcServer::ScopedRequestSource::ScopedRequestSource(qcServer& server, u8 connection)
    : m_server(server), m_previous(server.m_requestSource)
{
    server.m_requestSource = connection;
}

qcServer::ScopedRequestSource::~ScopedRequestSource()
{
    m_server.m_requestSource = m_previous;
}

// Clears pointers and counts without destroying a player or unloading the track; that is
// Shutdown's work and belongs before this call. Entering the lobby here is what brings a new
// server to life, since Update has no case for the shut-down state.
void qcServer::Reset()
{
    m_trackName = FcString::GetEmpty();
    for (u32 i = 0; i < kMaxConnections; ++i) {
        m_players[i] = nullptr;
        m_connections[i] = nullptr;
        m_consolePaused[i] = 0;
        m_idle[i] = 0;
        m_lateConnection[i] = 0;
    }
    m_waitingCount = 0;
    m_playerCount = 0;
    m_connectionCount = 0;
    EnterState(kStateLobby);
}

// Can be called more than once: the track and the players are nulled as they are destroyed, so the
// destructor finds nothing left after an explicit Shutdown. The connections are left as they
// stand; Reset clears those.
void qcServer::Shutdown()
{
    UnloadTrack();
    for (qcServerPlayer*& player : m_players) {
        if (player != nullptr) {
            player->Destroy();
            player = nullptr;
        }
    }
    m_playerCount = 0;
    EnterState(kStateShutDown);
}

// Changes of state go through here so that m_waitTime restarts with them. Loading and pre-start
// each get a full ready_timeout; setting m_state directly would carry the time spent in one over
// to the other.
void qcServer::EnterState(u32 state)
{
    m_state = state;
    m_waitTime = 0.0f;
}

// A pause stops the server clock but not m_waitTime, so a slow console can still time out during
// it. The idle flags are refreshed before the state's own step because DropLateConnections and
// FillGrid read them there.
void qcServer::Update(const FsFrameTime& frame)
{
    if (!paused) {
        m_serverTime += frame.dt;
    }
    UpdateIdleFlags();
    switch (m_state) {
    case kStateLobby:
        UpdateLobby();
        break;
    case kStateLoading:
        m_waitTime += frame.dt;
        UpdateLoading();
        break;
    case kStatePreStart:
        m_waitTime += frame.dt;
        UpdatePreStart(frame);
        break;
    case kStateRacing:
        UpdateRacing(frame);
        break;
    case kStateFinished:
        UpdateFinished(frame);
        break;
    default:
        break;
    }
}

// A connected console is idle when it owns no player or none of its players takes part. With two
// players, one of them taking part, it is not idle. Connection 0 is kept out of the rule and stays
// non-idle even without players.
void qcServer::UpdateIdleFlags()
{
    for (u32 j = 0; j < kMaxConnections; ++j) {
        if (m_connections[j] == nullptr) {
            continue;
        }
        if (j == 0) {
            m_idle[j] = 0;
            continue;
        }
        bool owns = false;
        bool allOut = true;
        for (const qcServerPlayer* player : m_players) {
            if (player != nullptr && player->cid == j) {
                owns = true;
                allOut = allOut && !qiPlayer::TakesPart(player->state);
            }
        }
        m_idle[j] = (!owns || allOut) ? 1 : 0;
    }
}

// Leaves the lobby once there is a player and a loaded track, and no player is in a state other
// than lobby, ready or spectator. The AI fill comes before the consoles are told to load, so the
// field is complete by then: with 8 wanted and 2 present, 6 are asked for.
void qcServer::UpdateLobby()
{
    if (m_playerCount == 0 || m_trackName.IsEmpty() || p_track == nullptr) {
        return;
    }
    for (const qcServerPlayer* player : m_players) {
        if (player != nullptr && player->state != qiPlayer::kStateLobby && player->state != qiPlayer::kStateReady &&
            player->state != qiPlayer::kStateSpectator) {
            return;
        }
    }
    if (m_settings.fill_with_ai != 0 && m_settings.wanted_players > m_playerCount) {
        FillWithAIPlayers(m_settings.wanted_players - m_playerCount);
    }
    const u8 laps = static_cast<u8>(m_settings.lap_count);
    ForEachHostLast(true, [&](qiClientConnection& c, u32) { c.LoadTrack(m_trackName, laps); });
    EnterState(kStateLoading);
    ReportSession();
}

// Takes two acceptable states because pre-start accepts either ready or waiting; loading has one
// and passes it twice. Idle consoles are not held to the deadline. Nothing happens until the wait
// is strictly longer than ready_timeout.
void qcServer::DropLateConnections(u32 waitedState, u32 otherState)
{
    if (!(m_waitTime > ready_timeout)) {
        return;
    }
    // The host's own console is the session: only the others are dropped.
    for (u32 j = 1; j < kMaxConnections; ++j) {
        qiClientConnection* c = m_connections[j];
        if (c != nullptr && m_idle[j] == 0 && c->state != waitedState && c->state != otherState) {
            RemoveConnection(static_cast<u8>(j));
        }
    }
    // Restarted even when nothing was dropped, as when the host alone is late, so the next check
    // comes a full timeout later and not on the next frame.
    m_waitTime = 0.0f;
}

// Moves on when the visited connections have all reported their load; with none to visit, loaded
// stays true and the grid is filled at once. A console dropped for lateness no longer counts on
// the next frame, which is how the wait ends.
void qcServer::UpdateLoading()
{
    bool loaded = true;
    ForEachConnection(true, [&](qiClientConnection& c, u32) {
        loaded = loaded && c.state == qiClientConnection::kStateLoadReported;
    });
    if (!loaded) {
        DropLateConnections(qiClientConnection::kStateLoadReported, qiClientConnection::kStateLoadReported);
        return;
    }
    FillGrid();
}

// Picks the time of the next medal up: none held gives the bronze time, bronze gives silver, and
// silver gives gold. Gold stays at gold, as nothing lies above it. Without a progress database the
// target is 0; another medal value gives kNoDistance. FillGrid stores the result as the player's
// target_time.
float qcServer::HotLapStartTarget() const
{
    const qiProgressDatabase* database = GetProgressDatabase();
    if (database == nullptr) {
        return 0.0f;
    }
    const u32 event = database->GetCurrentEventIndex();
    const u32 held = database->LowestMedalInCategory(event);
    switch (held) {
    case qiProgressDatabase::kMedalNone:
        return database->HotLapTargetTime(event, qiProgressDatabase::kMedalBronze);
    case qiProgressDatabase::kMedalBronze:
        return database->HotLapTargetTime(event, qiProgressDatabase::kMedalSilver);
    case qiProgressDatabase::kMedalSilver:
    case qiProgressDatabase::kMedalGold:
        return database->HotLapTargetTime(event, qiProgressDatabase::kMedalGold);
    default:
        return qcServerPlayer::kNoDistance;
    }
}

// Turns the players into blades on the grid and opens pre-start. It sets who races, makes and
// places a blade for each player taking part, arms the countdown, sends the consoles a first
// keyframe and, in launch mode, moves the blades back for a flying start. It relies on a loaded
// p_track, which UpdateLobby has checked.
void qcServer::FillGrid()
{
    // Who races.
    if (m_settings.online == 0) {
        for (qcServerPlayer* player : m_players) {
            if (player != nullptr) {
                player->state = qiPlayer::kStateRacing;
            }
        }
    } else {
        for (u32 j = 0; j < kMaxConnections; ++j) {
            if (m_connections[j] == nullptr) {
                continue;
            }
            for (qcServerPlayer* player : m_players) {
                if (player != nullptr && player->cid == 0) {
                    m_connections[j]->PlayerStateChanged(player->pid, qiPlayer::kStateRacing);
                    player->state = qiPlayer::kStateRacing;
                    break;
                }
            }
        }
    }

    const bool strip = qcCommonTrack::GetCurrent() != nullptr && qcCommonTrack::GetCurrent()->strip_track;
    const bool launch = m_settings.IsLaunchMode();
    const u32 gridSize = m_playerCount < p_track->grid_places.count ? m_playerCount : p_track->grid_places.count;
    // ai_skill is stored 0.5 above the skill itself, so the offset comes off before the clamp to 0
    // to 1.
    float skill = m_settings.ai_skill - 0.5f;
    skill = skill < 0.0f ? 0.0f : (skill > 1.0f ? 1.0f : skill);
    // How many blades get the start flag, rounded down. With 8 players, a skill of 0.5 gives 8 x
    // 0.6 = 4.8, so the first 4 blades placed have it; a skill of 0 gives 1.6, so one does.
    u32 staggered = static_cast<u32>(static_cast<float>(m_playerCount) * (0.2f + 0.8f * skill));
    // The first player placed gets the last place and the rest continue from the front: with 8
    // players and 8 places the order is 7, 0, 1 and so on to 6.
    u32 cursor = gridSize != 0 ? gridSize - 1 : 0;
    qcBladeCatalogue& catalogue = GetBladeSimTemplates();

    for (qcServerPlayer* player : m_players) {
        // The gridSize test also guards the modulo that advances the cursor, which would otherwise
        // divide by zero.
        if (player == nullptr || !qiPlayer::TakesPart(player->state) || gridSize == 0) {
            continue;
        }
        player->ResetLapRecord(strip);
        if (m_settings.hot_lap != 0) {
            player->target_time = HotLapStartTarget();
        }
        qcBladeSim* blade = catalogue.CreateBladeSim(player->profile.character);
        // A character without a blade template leaves its player without a blade. The cursor has
        // not moved yet, so no grid place is wasted, and the later loops over players test for a
        // null blade.
        if (blade == nullptr) {
            continue;
        }
        player->AttachBlade(blade);
        blade->SetName(player->profile.name);
        blade->laps = 0;
        // Autopilot gives a human player's blade the same two flags as an AI player's, so it both
        // thinks and drives.
        if (player->control_method == qiPlayer::kControlAI || player->autopilot) {
            blade->ai_flags |= qcBladeSim::kAIThinks | qcBladeSim::kAIDrives;
        }
        if (m_settings.online != 0) {
            blade->speed_stat = 1.0f;
            blade->armour_stat = 1.0f;
            blade->weight_stat = 1.0f;
            blade->thrust_stat = 1.0f;
            blade->handling_stat = 1.0f;
        }
        // FlyingStart finds the blades through the track's sims, so a blade has to be added here
        // to take part in it.
        p_track->AddSim(blade);
        const qcServerTrack::sGridPlace place = p_track->grid_places[cursor];
        bool startFlag = false;
        if (staggered > 0) {
            startFlag = true;
            staggered -= 1;
        }
        PlaceBladeOnGrid(place.orientation, place.position, *blade, m_playerCount, cursor, startFlag);
        const u8 index = player->pid;
        // Sent after PlaceBladeOnGrid and read back from the blade, so the consoles get the
        // position the blade ended up with and not the raw grid place. Connection 0 is left out,
        // and so are idle consoles.
        for (u32 j = 1; j < kMaxConnections; ++j) {
            if (m_connections[j] != nullptr && m_idle[j] == 0) {
                m_connections[j]->PlaceOnGrid(index, blade->position, blade->orientation, cursor, startFlag);
            }
        }
        cursor = (cursor + 1) % gridSize;
        // Held until UpdateCountdown clears the flag at the release.
        blade->state_flags |= qcBladeSim::kHeld;
        if (launch) {
            blade->drop_stage = 3;
            blade->drop_timer = 0.0f;
        }
    }

    p_track->LoadAICatchup(m_trackName);
    // The countdown is only armed here. UpdateRacing is what advances it, so the time spent
    // waiting in pre-start does not count.
    m_countdownRunning = true;
    m_countdownOpen = true;
    m_countdown = 0.0f;

    qsServerKeyframe keyframe;
    keyframe.server_time = m_serverTime;
    // Filled in step with the keyframe: entry k is the race position of blades[k]. Both must be
    // added under the same condition, the kMaxBlades limit included, or the positions would belong
    // to the wrong blades.
    FcArray<u8> positions;
    for (qcServerPlayer* player : m_players) {
        if (player != nullptr && qiPlayer::TakesPart(player->state) && player->blade != nullptr &&
            keyframe.blade_count < qsServerKeyframe::kMaxBlades) {
            player->blade->GetBladeState(keyframe.blades[keyframe.blade_count]);
            keyframe.blade_count += 1;
            positions.Add(static_cast<u8>(player->blade->race_position));
        }
    }
    ForEachHostLast(true, [&](qiClientConnection& c, u32) { c.RaceInitialised(keyframe, positions); });

    // Runs after the keyframe was taken, so that one holds the grid places; the moved blades first
    // appear in the keyframes pre-start sends.
    if (launch) {
        FlyingStart();
    }
    EnterState(kStatePreStart);
    // Lifts a pause left from before, since StepTrack and the lap checks stand still while paused.
    paused = false;
}

// Moves the blades back along the track by kFlyingStartBack, facing the road there, ready for the
// launch in UpdateCountdown. It works in two passes: the first averages the blades' offsets from
// the middle of the road, the second moves them. The average has to be finished first, because a
// blade already moved would shift the middle the others are measured from. Without a first AI
// section it returns and the blades stay on their grid places.
void qcServer::FlyingStart()
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    qcTrackSegment* first = common != nullptr ? common->GetFirstSegment() : nullptr;
    qcAISegment* firstSection = first != nullptr ? first->GetFirstAISegment() : nullptr;
    if (firstSection == nullptr) {
        return;
    }
    // Where the grid lies across the road: its blades' mean offset from the
    // middle of the road (a lone blade's own).
    const auto fromMiddle = [firstSection](const qcBladeSim& blade) {
        // Each search starts from a fresh copy of firstSection and leaves section at the one the
        // blade is in, which the offsets below are then taken from.
        qcAISegment* section = firstSection;
        const float t = LocateInAISegments(blade.position, section, firstSection);
        float middle[2];
        section->FractionsToOffsets(0.5f, 0.5f, t, middle);
        return blade.cursor.offset_x - middle[0];
    };
    float gridMiddle = 0.0f;
    u32 blades = 0;
    for (u32 i = 0; i < p_track->sims.count; ++i) {
        if (const qcBladeSim* blade = CastObject<qcBladeSim>(p_track->sims[i])) {
            gridMiddle += fromMiddle(*blade);
            ++blades;
        }
    }
    // A track without blades keeps a middle of 0 instead of dividing by zero.
    gridMiddle = blades != 0 ? gridMiddle / static_cast<float>(blades) : 0.0f;
    for (u32 i = 0; i < p_track->sims.count; ++i) {
        qcBladeSim* blade = CastObject<qcBladeSim>(p_track->sims[i]);
        if (blade == nullptr) {
            continue;
        }
        qcAISegment* section = firstSection;
        const float t = LocateInAISegments(blade->position, section, firstSection);
        // kFlyingStartBack is in world units and is scaled to track units first. A grid standing
        // less than that past the start line would give a negative distance; the wrap turns it
        // into a place near the end of the lap.
        const float d = WrapTrackDistance(LapDistanceInSection(*section, t) - kFlyingStartBack * TrackDistanceScale);
        // The lateral offset is kept, or taken from the first recorded line.
        // On the line the grid keeps its formation, each blade as far from
        // the line as its grid place was from the grid's middle, the
        // formation moved across as a whole where the line runs near a
        // wall: the line alone would put the whole grid in single file,
        // closer than a blade's length, one blade inside the next.
        qsAISegmentCursor cursor = blade->cursor;
        // The search for distance d needs a section to start from, and a blade whose cursor has
        // none yet borrows the one just found. The cursor is a copy, so the blade's own is not
        // changed by the search.
        if (cursor.p_segment == nullptr) {
            cursor.p_segment = section;
        }
        float offsets[2] = {blade->cursor.offset_x, blade->cursor.offset_y};
        const float tAtStart = FindAISegmentAtDistance(cursor, cursor.p_segment, d);
        // No section at that distance: the blade is left on its grid place.
        if (cursor.p_segment == nullptr) {
            continue;
        }
        const qcAISegment& startSection = *cursor.p_segment;
        // Clear of the side walls by half the blade's width and a margin.
        const float wallRoom = 0.5f * (blade->bounds.xmax - blade->bounds.xmin) + kFlyingStartGap;
        if (p_track->best_lines.count != 0 && p_track->best_lines[0] != nullptr) {
            // Two columns side by side, never closer than a blade's width
            // and a gap (the narrower roads' grids are); a lone blade on
            // the line.
            const float halfWidth = 0.5f * (blade->bounds.xmax - blade->bounds.xmin);
            // Half a width plus half a gap on either side puts two columns a full width and gap
            // apart. A blade 4 wide with a gap of 1 gets 2 + 0.5 = 2.5, so the centres are 5 apart
            // and 1 stays free between them.
            const float leastSpread = (halfWidth + 0.5f * kFlyingStartGap) * TrackDistanceScale;
            const float gridSpread = fromMiddle(*blade) - gridMiddle;
            // The size is raised to the minimum while copysign keeps the side the blade stood on.
            // A small spread to the negative side therefore grows to the negative side and the
            // columns do not swap.
            const float spread = blades > 1 ? std::copysign(std::max(std::fabs(gridSpread), leastSpread), gridSpread)
                                            : 0.0f;
            float onLine[2] = {offsets[0], offsets[1]};
            float radius = 0.0f;
            p_track->best_lines[0]->Sample(d, onLine, radius);
            float left[2];
            float right[2];
            startSection.FractionsToOffsets(0.0f, 0.5f, tAtStart, left);
            startSection.FractionsToOffsets(1.0f, 0.5f, tAtStart, right);
            // The line itself is kept this far from both walls so that line plus spread still
            // clears them. With walls at -20 and 20, a wall room of 3 and a spread of 5, room is
            // 8, the line is held within -12 to 12, and the blade reaches 17 at most, 3 from the
            // wall.
            const float room = wallRoom * TrackDistanceScale + std::fabs(spread);
            // The smaller and larger offsets are sorted out here, so the code does not depend on
            // which side has the larger values.
            float lo = std::min(left[0], right[0]) + room;
            float hi = std::max(left[0], right[0]) - room;
            // On a road narrower than twice the room the limits cross, and std::clamp is undefined
            // for a low bound above the high one. Both become the midpoint, which centres the
            // formation.
            if (lo > hi) {
                lo = hi = 0.5f * (lo + hi);
            }
            offsets[0] = std::clamp(onLine[0], lo, hi) + spread;
        }
        // Applied to both cases: it bounds the kept grid offset when there is no recorded line,
        // and the line's offset plus spread when there is one.
        startSection.ClampLateralOffset(tAtStart, offsets, wallRoom);
        FcVector point;
        PointAtTrackDistance(cursor, d, offsets, point);
        // The blade faces the road where it now stands: the grid place's
        // heading lies along the start straight, and moved back into a bend
        // it points into the wall, where the launch throws it.
        FcVector ahead;
        qsAISegmentCursor aheadCursor = cursor;
        PointAtTrackDistance(aheadCursor, WrapTrackDistance(d + kFlyingStartLook * TrackDistanceScale), offsets,
                             ahead);
        FcQuaternion heading = blade->orientation;
        LevelAlong(ahead - point, heading);
        PlaceBladeOnGrid(heading, point, *blade, m_playerCount, 0, false);
    }
}

// The shared simulation step of pre-start, racing and finished. Only the track stands still while
// paused; the state methods calling this go on and still send keyframes.
void qcServer::StepTrack(const FsFrameTime& frame)
{
    if (!paused && p_track != nullptr) {
        p_track->Update(frame, false, this);
    }
}

// Writes each entry, false for an empty slot, because the callers pass an uninitialised array.
// UpdateLap stands last in the condition, so it is not run for a player who is paused, has no
// blade or already has a final place.
void qcServer::UpdateLapFlags(const FsFrameTime& frame, bool lapFlags[kMaxPlayers])
{
    for (u32 i = 0; i < kMaxPlayers; ++i) {
        qcServerPlayer* player = m_players[i];
        lapFlags[i] = player != nullptr && qiPlayer::TakesPart(player->state) && player->blade != nullptr &&
                      !paused && player->final_place == 0 && UpdateLap(*player, frame);
    }
}

// Keeps the track running and sends keyframes while the consoles get ready; the blades stay held,
// as the countdown has not begun. Ready and waiting both count as done. Once the visited consoles
// are there, the lap times are cleared, the consoles are told to start and the finishing places
// are set up.
void qcServer::UpdatePreStart(const FsFrameTime& frame)
{
    StepTrack(frame);
    bool lapFlags[kMaxPlayers];
    UpdateLapFlags(frame, lapFlags);
    CheckFinish(lapFlags);

    bool ready = true;
    ForEachConnection(true, [&](qiClientConnection& c, u32) {
        ready = ready && (c.state == qiClientConnection::kStateReady || c.state == qiClientConnection::kStateWaiting);
    });
    if (!ready) {
        BroadcastKeyframe();
        DropLateConnections(qiClientConnection::kStateReady, qiClientConnection::kStateWaiting);
        return;
    }
    if (qiProgressDatabase* database = GetProgressDatabase()) {
        database->ClearLapTimes();
    }
    ForEachHostLast(true, [](qiClientConnection& c, u32) {
        c.StartRace();
        c.state = qiClientConnection::kStateRacing;
    });
    if (FiNetworkDeviceServer* host = GetNetworkDevices().host; host != nullptr) {
        host->SetTimeoutExtra(kNetworkTimeoutExtraMs);
    }
    m_nextFrontPlace = 0;
    // Places from the back count down from the field's size: the wanted
    // count, or more when more blades race.
    u32 racers = 0;
    for (const qcServerPlayer* player : m_players) {
        racers += player != nullptr && qiPlayer::TakesPart(player->state) && player->blade != nullptr ? 1 : 0;
    }
    // With 8 wanted and 6 racing the field counts as 8; with 8 wanted and 9 racing it counts as 9.
    m_fieldSize = m_settings.wanted_players > racers ? m_settings.wanted_players : racers;
    m_nextBackPlace = m_fieldSize;
    EnterState(kStateRacing);
    ReportSession();
}

// The countdown goes first so that blades released in it already move in this frame's track step.
// The keyframe follows the step and carries the new positions, and CheckFinish gets the lap flags
// of this same frame.
void qcServer::UpdateRacing(const FsFrameTime& frame)
{
    if (m_countdownRunning) {
        UpdateCountdown(frame);
    }
    StepTrack(frame);
    BroadcastKeyframe();
    bool lapFlags[kMaxPlayers];
    UpdateLapFlags(frame, lapFlags);
    UpdateStandings();
    CheckFinish(lapFlags);
}

// The racing step without the countdown: the track keeps moving and the consoles keep getting
// keyframes, so laps still count for racers who have no final place yet.
void qcServer::UpdateFinished(const FsFrameTime& frame)
{
    StepTrack(frame);
    BroadcastKeyframe();
    bool lapFlags[kMaxPlayers];
    UpdateLapFlags(frame, lapFlags);
    UpdateStandings();
    CheckFinish(lapFlags);
}

// Runs the start from m_countdown in seconds. Progress is a fifth of it: 5 s gives 1.0, where the
// blades are released, and 6 s gives 1.2, where the countdown closes. Launch mode sets the clock
// to kCountdownOver instead of counting, and gives the blades their speed when the countdown
// closes.
void qcServer::UpdateCountdown(const FsFrameTime& frame)
{
    // Taken before the clock advances, so the held flag is cleared on the frame that crosses the
    // release and not again on later ones. kCountdownRelease has to agree with a progress of 1.0
    // for this to work.
    const bool reachedFive = m_countdown >= kCountdownRelease;
    const bool launch = m_settings.IsLaunchMode();
    if (launch) {
        m_countdown = kCountdownOver;
    } else if (!paused) {
        m_countdown += frame.dt;
    }
    const float progress = m_countdown * 0.2f;
    ForEachHostLast(true, [&](qiClientConnection& c, u32) { c.UpdateCountdown(progress); });
    if (progress < 1.0f) {
        return;
    }
    if (!reachedFive) {
        for (qcServerPlayer* player : m_players) {
            if (player != nullptr && qiPlayer::TakesPart(player->state) && player->blade != nullptr) {
                player->blade->state_flags &= ~qcBladeSim::kHeld;
            }
        }
    }
    // The first test lets a product that rounding left just under 1.2 close the countdown too,
    // instead of one frame later.
    if (std::fabs(progress - 1.2f) < 0.000001f || progress >= 1.2f) {
        m_countdownOpen = false;
        ForEachHostLast(true, [](qiClientConnection& c, u32) { c.UpdateCountdown(0.0f); });
        if (launch) {
            for (qcServerPlayer* player : m_players) {
                if (player == nullptr || !qiPlayer::TakesPart(player->state) || player->blade == nullptr) {
                    continue;
                }
                qcBladeSim& blade = *player->blade;
                qsSimState s;
                blade.GetState(s);
                FcVector forward;
                // The launch goes where the blade faces, its local z axis turned by its
                // orientation, which is why FlyingStart turns it along the road first.
                FcQuaternion::RotateVector(forward, {0.0f, 0.0f, 1.0f}, s.orientation);
                // Momentum is mass times speed, so heavy and light blades leave at the same
                // kLaunchSpeed. It replaces what momentum the blade had; the rest of the state
                // goes back as it was read.
                s.linear_momentum = forward * (blade.mass * kLaunchSpeed);
                blade.SetState(s);
            }
        }
        // UpdateRacing stops calling this method from here on, so the launch happens once.
        m_countdownRunning = false;
    }
}

// One keyframe is built and handed to the visited connections, so they get the same picture.
// Players without a blade are skipped, and blades beyond kMaxBlades are left out. During a pause
// it repeats the same server time.
void qcServer::BroadcastKeyframe()
{
    qsServerKeyframe keyframe;
    keyframe.server_time = m_serverTime;
    for (qcServerPlayer* player : m_players) {
        if (player != nullptr && qiPlayer::TakesPart(player->state) && player->blade != nullptr &&
            keyframe.blade_count < qsServerKeyframe::kMaxBlades) {
            player->blade->GetBladeState(keyframe.blades[keyframe.blade_count]);
            keyframe.blade_count += 1;
        }
    }
    ForEachConnection(true, [&](qiClientConnection& c, u32) { c.UpdateKeyframe(keyframe); });
}

// Does nothing without an online manager. The skill is sent as a bracket of 1 to 3: a stored
// ai_skill of 1.0 is a skill of 0.5 and falls in bracket 2. The comparison before the subtraction
// keeps the unsigned count of humans from wrapping below zero.
void qcServer::ReportSession()
{
    qiClientOnlineManager* manager = GetClientOnlineManager();
    if (manager == nullptr) {
        return;
    }
    const float skill = m_settings.ai_skill - 0.5f;
    const u32 bracket = skill <= 0.3f ? 1 : (skill <= 0.6f ? 2 : 3);
    const u32 humans = m_playerCount > m_aiCount ? m_playerCount - m_aiCount : 0;
    manager->UpdateSession(kSessionSize, 0, humans, 0, m_lobbyTrack, bracket);
}

// Accepted in the lobby alone. The settings are stored before the files are read because
// LoadTrackFiles fills in a missing race length and lap count there. On failure the track name is
// emptied, which keeps UpdateLobby from starting, and m_lastError holds the reason.
bool qcServer::LoadTrack(const qsRaceSettings& settings)
{
    if (m_state != kStateLobby) {
        m_lastError = "an event can only be asked for in the lobby";
        return false;
    }
    m_settings = settings;
    if (!LoadTrackFiles(settings.name)) {
        m_trackName = FcString::GetEmpty();
        return false;
    }
    FcSwitchSet& switches = GetDefaultSwitchSet();
    const bool strip = IsStripTrackName(m_trackName);
    if (strip) {
        switches.TurnOn(kStripSwitchA | kStripSwitchB);
        switches.TurnOn(kStripSwitchC | kStripSwitchD);
    } else {
        switches.TurnOff(kStripSwitchA);
        switches.TurnOff(kStripSwitchC);
    }
    if (PhysicsModel != nullptr) {
        PhysicsModel->strip_track = strip;
    }
    // A strip race is one run, from the grid to the finish stretch: the
    // return road that closes the ring is no part of it.
    if (strip) {
        // Set after LoadTrackFiles, so it overrides both a lap count that was asked for and one
        // worked out from the race length.
        m_settings.lap_count = kStripRaceLaps;
    }
    qcAIRuntimeTuning::Instance().current_track_name = m_trackName;
    m_lastError = FcString::GetEmpty();
    return true;
}

// The old track is unloaded before the new name is even checked, so a failed load leaves the
// server with no track. Success needs a server track with at least one grid place and a common
// track with a usable lap length. The return value tells the outcome and m_lastError the cause.
bool qcServer::LoadTrackFiles(const FcString& name)
{
    // Opened and read in one go, with no frame to read the flag: a
    // termination signal ends the program at once meanwhile.
    const platform::ImmediateTerminationScope loading;
    UnloadTrack();
    FcString fileName;
    FcString error;
    if (!MakeTrackFileName(name, fileName, error)) {
        m_lastError = error;
        return false;
    }
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(fileName);
    if (file == nullptr) {
        m_lastError = fileName + ": no such track file";
        return false;
    }
    sTrackParts parts;
    bool read = false;
    {
        // A hundredth of the file per step: 5,000,000 bytes give steps of 50,000. Below 100 bytes
        // the division gives 0, and 1 is used instead.
        const u32 step = file->GetSize() / 100;
        FcProgressInputFile progress(file, this, step != 0 ? step : 1);
        // True just for the duration of ReadTrack. KeepNetworkAlive tests it and does nothing at
        // other times.
        m_loadingTrack = true;
        // The client's part is passed over where its class is known: a scene
        // the server never uses is then neither walked nor destroyed here.
        FiClass* clientPart = FcModuleRegistry::Instance()->FindClass("qcClientTrack");
        read = ReadTrack(&progress, name, qcServerTrack::GetStaticClass(), clientPart, parts, error);
        m_loadingTrack = false;
    }
    // Comes after the inner block, so the progress wrapper built on this file is gone before the
    // file is.
    delete file;
    if (!read) {
        m_lastError = error;
        return false;
    }
    // Noted as soon as the read succeeds, ahead of the checks below, so that UnloadTrack also
    // releases the common track of a file that is then refused.
    m_commonTrackHeld = true;
    if (parts.client_track != nullptr) {
        // When the client class is not registered, clientPart is null and the part may have been
        // built; the server has no use for it.
        parts.client_track->Destroy();
    }
    // Stored before the checks so that the UnloadTrack at the end destroys a refused track.
    p_track = parts.server_track;
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    if (p_track == nullptr) {
        m_lastError = fileName + ": the track file has no server track";
    } else if (p_track->grid_places.count == 0) {
        m_lastError = fileName + ": the track has no grid places";
    } else if (common == nullptr || !(common->ai_track_length > 0.0f) || !std::isfinite(common->ai_track_length)) {
        m_lastError = fileName + ": the track has no lap length";
    } else {
        m_trackName = name;
        p_track->AttachLoadedSims();
        // The default length has to be in place first, since the lap count below is worked out
        // from it. Values given by the caller are kept.
        if (m_settings.race_length == 0) {
            m_settings.race_length = kDefaultRaceLength;
        }
        if (m_settings.lap_count == 0) {
            m_settings.lap_count = LapCountFor(m_settings.race_length, common->ai_track_length);
        }
        p_track->race_server = this;
        for (u8& flag : m_consolePaused) {
            flag = 0;
        }
        return true;
    }
    UnloadTrack();
    return false;
}

// Estimates the time of a lap from its length and rounds the race up to whole laps. A race length
// of 300 with a lap time of 80 gives 3.75, so 4 laps; an exact 240 gives 3 + 1 = 4 as well. A lap
// time that is zero, negative or not finite gives 0.
u32 qcServer::LapCountFor(u32 raceLength, float lapLength)
{
    const float lapTime = lapLength * 120.0f * kLapTimeFactor;
    if (!(lapTime > 0.0f) || !std::isfinite(lapTime)) {
        return 0;
    }
    const float laps = static_cast<float>(raceLength) / lapTime;
    // The limit is the largest float below 2^32. Converting a larger value to u32 would be
    // undefined, so such a race gets the highest count instead.
    return laps < 4294967040.0f ? static_cast<u32>(laps) + 1 : 0xFFFFFFFFu;
}

// The two parts are tracked separately because a file can bring a common track without a server
// track. The server track is destroyed before the common one is released, and both markers are
// cleared, so a second call does nothing.
void qcServer::UnloadTrack()
{
    if (p_track != nullptr) {
        p_track->Destroy();
        p_track = nullptr;
        m_trackName = FcString::GetEmpty();
    }
    if (m_commonTrackHeld) {
        m_commonTrackHeld = false;
        ReleaseCommonTrack();
    }
}

void qcServer::KeepNetworkAlive(float)
{
    // A long load must not let the consoles' links time out. What arrives
    // meanwhile waits: the remote client manager sees IsLoadingTrack.
    if (FiNetworkDeviceServer* host = GetNetworkDevices().host; host != nullptr && m_loadingTrack) {
        host->Update(FcFrameClock::Global().application_frame_seconds);
    }
}

void qcServer::SetLobbyTrack(u32 track, u32 value)
{
    // The lap count comes on its own with an index past the table: the
    // track chosen before it stays the lobby's (and the session's).
    if (track < kLobbyTracks || (track >= kLobbyRoads && track < kLobbyRoads + kLobbyRoadCount)) {
        m_lobbyTrack = track;
    }
    m_lobbyValue = value;
    const qiClientOnlineManager* manager = GetClientOnlineManager();
    if (manager != nullptr && manager->IsLoggedOn()) {
        ReportSession();
    }
    // The consoles get the index as it came, even one past the table that was not stored above.
    ForEachConnection(false, [&](qiClientConnection& c, u32) { c.SetLobbyTrack(track, value); });
}

// Adds the 0.5 that FillGrid and ReportSession take off again: a skill of 0.5 is stored as 1.0.
void qcServer::SetAISkill(float skill)
{
    m_settings.ai_skill = skill + 0.5f;
    ReportSession();
}

// The early return keeps m_connectionCount from going down twice for one console. The connection
// object is not destroyed here, only forgotten, and its slot is emptied first so that the closing
// notice goes to the remaining consoles and not to the one leaving.
void qcServer::RemoveConnection(u8 connection)
{
    if (connection >= kMaxConnections || m_connections[connection] == nullptr) {
        return;
    }
    m_connections[connection] = nullptr;
    m_idle[connection] = 0;
    m_consolePaused[connection] = 0;
    m_lateConnection[connection] = 0;
    DropWaitingPlayers(connection);
    m_connectionCount -= 1;
    // The console's own players go; the AI players are the server's, even
    // though they are kept under connection 0 (a stand-alone server's first
    // console can leave).
    for (u32 i = 0; i < kMaxPlayers; ++i) {
        if (m_players[i] != nullptr && m_players[i]->cid == connection &&
            m_players[i]->control_method == qiPlayer::kControlHuman) {
            RemovePlayerAt(static_cast<u8>(i));
        }
    }
    ForEachConnection(false, [&](qiClientConnection& c, u32) { c.ConnectionRemoved(connection); });
}

bool qcServer::IsSpecialRaceMode() const
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    return m_settings.challenge != 0 || m_settings.elimination != 0 || (common != nullptr && common->strip_track);
}

// True as well when nobody races. A player without a blade is not waited for, since UpdateLapFlags
// does not count laps for one.
bool qcServer::IsEveryRacerPlaced() const
{
    for (const qcServerPlayer* player : m_players) {
        if (player != nullptr && qiPlayer::TakesPart(player->state) && player->blade != nullptr &&
            player->final_place == 0) {
            return false;
        }
    }
    return true;
}

// Collects the characters that have a blade folder, drops those already in play, orders the rest
// and adds them until m_aiCount reaches count. A championship event uses a fixed rotation;
// otherwise the order is shuffled before each pass. It stops early when there is no candidate or
// no free place.
void qcServer::FillWithAIPlayers(u32 count)
{
    // The characters whose blades the volumes hold.
    u32 candidates[kCharacterCount];
    u32 candidateCount = 0;
    const FcString folder("blades/");
    for (FcFileVolumeList::Node* node = FcFileVolumeList::Instance().GetHead(); node != nullptr;
         node = node->Next()) {
        FcArray<FcString> names;
        node->value->ListDirectories(folder, names);
        for (u32 i = 0; i < names.count && candidateCount < kCharacterCount; ++i) {
            FcString name = names[i];
            // Names are accepted with or without the leading folder and the trailing slash:
            // "blades/abc/" and "abc" both end up as "abc", the form the display map is asked for.
            if (name.Left(folder.GetLength()) == folder) {
                name.RemoveLeft(folder.GetLength());
            }
            if (name.GetLength() != 0 && name.GetChars()[name.GetLength() - 1] == '/') {
                name.RemoveRight(1);
            }
            u32 character = 0;
            if (!GetBladeDisplayMap().FindCharacter(name, character)) {
                continue;
            }
            // Two volumes can hold the same blade folder; listing its character twice would use up
            // room in the array and put it in the field twice per pass.
            bool listed = false;
            for (u32 k = 0; k < candidateCount; ++k) {
                listed = listed || candidates[k] == character;
            }
            if (!listed) {
                candidates[candidateCount++] = character;
            }
        }
    }

    // Characters of the players present are left out while enough remain.
    u32 used = 0;
    bool usedBy[kCharacterCount] = {};
    for (const qcServerPlayer* player : m_players) {
        // The index test comes first because the character is used as an index into usedBy.
        if (player != nullptr && IsCharacterIndex(player->profile.character) && !usedBy[player->profile.character]) {
            usedBy[player->profile.character] = true;
            used += 1;
        }
    }
    // At most used candidates can be removed, so a larger count leaves at least one. With 8
    // candidates and 2 characters in use, 6 or more remain; with 2 and 2, both are kept and
    // repeats are accepted.
    if (candidateCount > used) {
        for (u32 k = 0; k < candidateCount;) {
            if (usedBy[candidates[k]]) {
                // The last candidate fills the gap, and k stays where it is because the one moved
                // in has not been tested yet.
                candidates[k] = candidates[candidateCount - 1];
                candidateCount -= 1;
            } else {
                ++k;
            }
        }
    }
    // No character at all: nothing to fill with.
    if (candidateCount == 0) {
        return;
    }

    const qiProgressDatabase* database = GetProgressDatabase();
    const bool championship = database != nullptr && database->IsChampionshipEventInProgress();
    if (championship) {
        // The event index picks the starting character, so an event meets the same order each time
        // with the same candidates. With 5 candidates, event 7 shifts by 2 and gives 2, 3, 4, 0,
        // 1.
        const u32 shift = database->GetCurrentEventIndex() % candidateCount;
        u32 rotated[kCharacterCount];
        for (u32 k = 0; k < candidateCount; ++k) {
            rotated[k] = candidates[(k + shift) % candidateCount];
        }
        for (u32 k = 0; k < candidateCount; ++k) {
            candidates[k] = rotated[k];
        }
    }

    qiClientOnlineManager* manager = GetClientOnlineManager();
    // A pass uses each candidate at most once, so a larger count takes several passes: 3
    // candidates and a count of 7, starting from none, give 3, 3 and 1. A pass that adds nobody
    // ends the method, or a full server would loop forever.
    while (m_aiCount < count) {
        if (!championship) {
            FcRandomGenerator& random = FcRandomGenerator::Shared();
            for (u32 k = 0; k < candidateCount; ++k) {
                const u32 a = random.NextU32() % candidateCount;
                const u32 b = random.NextU32() % candidateCount;
                const u32 swap = candidates[a];
                candidates[a] = candidates[b];
                candidates[b] = swap;
            }
        }
        // Characters with a skill factor of their own go first.
        u32 front = 0;
        // Everything before front has a factor other than 1.0. For A to D with factors 1, 1.2, 1
        // and 0.8, B swaps with A and then D with A, giving B, D, C, A.
        for (u32 k = 0; k < candidateCount; ++k) {
            if (m_settings.character_factors[candidates[k]] != 1.0f) {
                const u32 swap = candidates[front];
                candidates[front] = candidates[k];
                candidates[k] = swap;
                front += 1;
            }
        }
        bool added = false;
        for (u32 k = 0; k < candidateCount && m_aiCount < count; ++k) {
            if (!AddAIPlayer(candidates[k])) {
                continue;
            }
            added = true;
            m_aiCount += 1;
            if (manager != nullptr) {
                manager->Update(kOnlinePumpSeconds);
            }
        }
        // Every place is taken.
        if (!added) {
            return;
        }
    }
}

// Takes the lowest free slot, whose index becomes the player's pid. It raises m_playerCount itself
// but leaves m_aiCount to FillWithAIPlayers. False means an invalid character, no free slot or no
// player made, and nothing has changed then.
bool qcServer::AddAIPlayer(u32 character)
{
    if (!IsCharacterIndex(character)) {
        return false;
    }
    u32 place = 0;
    while (place < kMaxPlayers && m_players[place] != nullptr) {
        place += 1;
    }
    if (place == kMaxPlayers) {
        return false;
    }
    qcServerPlayer* player = qcServerPlayer::Create();
    if (player == nullptr) {
        return false;
    }
    player->control_method = qiPlayer::kControlAI;
    qsPlayerInfo record;
    record.character = character;
    record.human = 0;
    record.auto_gears = 1;
    player->ApplyInfo(record);
    player->profile.name = GetLocalisedStringRegistry().Lookup(FcString("player_short_") + GetPilotName(character));
    player->pid = static_cast<u8>(place);
    player->cid = 0;
    // Ready from the start, so UpdateLobby does not wait for an AI player.
    player->state = qiPlayer::kStateReady;
    m_players[place] = player;
    m_playerCount += 1;
    const u8 index = static_cast<u8>(place);
    ForEachConnection(false, [&](qiClientConnection& c, u32 j) {
        c.PlayerAdded(static_cast<u8>(j + 1), index, index, 0, record, qiPlayer::kControlAI, qiPlayer::kStateReady);
    });
    return true;
}

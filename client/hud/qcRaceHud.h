// The race heads-up display: one object for the whole race, from track load
// to race unload, updated once a frame and drawn once per local view.
#pragma once

#include "client/hud/qsHudTrackMap.h"
#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/containers/FcList.h"
#include "core/string/FcString.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "server/race/qsPlayerInfo.h"
#include "services/resource/FcResourcePtr.h"

class FiTextureImage;
class qcBladeProxy;
class qcClientPlayer;
class qcTimeTrial;
struct FsCameraFrame;
struct FsViewport;
struct qsDisplayMode;

class qcRaceHud {
public:
    static constexpr u32 kViews = 4;
    static constexpr u32 kRacers = 8;
    static constexpr u32 kHudTextures = 16;
    static constexpr u32 kPortraits = 12;
    static constexpr u32 kDialSize = 128;
    // Lap counts with a meaning of their own: an elimination race has no
    // fixed count; 255 also hides the position line.
    static constexpr u32 kEliminationLaps = 254;
    static constexpr u32 kNoLapCount = 255;
    static constexpr float kDefaultTargetLap = 240.0f;
    static constexpr float kMinimumGapSpeed = 400.0f / 9.0f;
    static constexpr float kWrongWaySpeed = 200.0f / 9.0f;
    static constexpr float kWrongWayTime = 2.0f;
    static constexpr float kNoticeTime = 3.0f;
    static constexpr float kRivalFadeRate = 4.0f;
    static constexpr float kLapSplitTime = 4.0f;
    static constexpr float kPowerMoveTime = 2.0f;
    // Track distances are shown in units of 1/120 of a track unit.
    static constexpr float kDisplayScale = 120.0f;

    // HUD texture slots.
    enum : u32 {
        kTexDigits = 0,
        kTexSegment = 1,
        kTexDamageLit = 2,
        kTexHighGear = 3,
        kTexLowGear = 4,
        kTexChangeUp = 5,
        kTexChangeDown = 6,
        kTexDialBackground = 7,
        kTexDialMask = 8,
        kTexPip1 = 9,
        kTexPip2 = 10,
        kTexPip3 = 11,
        kTexCharacterFrame = 12,
        kTexMedalBronze = 13,
        kTexMedalSilver = 14,
        kTexMedalGold = 15,
    };
    static const char* const kHudTextureNames[kHudTextures];

    // Sound cues, in the order they are looked up.
    enum : u32 { kCueCountdown3, kCueCountdown2, kCueCountdown1, kCueGo, kCueLap, kCueFinalLap, kCueDamageWarning, kCues };
    static const char* const kCueNames[kCues];

    // Message priorities.
    static constexpr u32 kPriorityEliminated = 9;
    static constexpr u32 kPriorityResult = 8;
    static constexpr u32 kPriorityCountdown = 6;
    static constexpr u32 kPriorityRollingStart = 5;
    static constexpr u32 kPriorityLap = 4;
    static constexpr u32 kPriorityPowerMove = 3;
    static constexpr u32 kPriorityDanger = 2;
    static constexpr u32 kPriorityWrongWay = 1;

    // Region kinds and their scale.
    static constexpr u32 kRegionFull = 0;
    static constexpr u32 kRegionHalf = 1;
    static constexpr u32 kRegionQuarter = 2;
    static float RegionScale(u32 kind);
    // The region kind of the k-th active view of n.
    static u32 RegionKindOf(u32 viewCount, u32 activeIndex);

    struct sView {
        FcString message;
        FcArray<float> lap_times;  // the last three completed, oldest first
        float message_colour[3] = {};
        u32 message_priority = 0;
        float message_timer = 0.0f;
        qcBladeProxy* proxy = nullptr;
        qsPlayerInfo player;
        u32 region_kind = 0;
        u32 race_position = 0;
        s32 lap_shown = 0;
        float current_lap_time = -1.0f;
        float last_lap_time = 0.0f;
        float best_lap_time = 0.0f;
        float target_time = 0.0f;
        u32 medal = 0;
        float lap_split_timer = 0.0f;
        float wrong_way_timer = 0.0f;
        u8 power_rising = 0;
        float power_level = 0.0f;
        u32 power_move_shown = 0;
        float power_move_timer = 0.0f;
        float power_use_flash = 0.0f;
        u32 power_uses_at_move = 0;
        u32 power_uses_seen = 0;
        u8 danger_shown = 0;
        // The finishing lap has been taken: the lap number the player's
        // record gives from then on is past the lap count and no new lap.
        u8 finish_taken = 0;

        // Empties the message and the lap times (keeping their storage),
        // zeroes the rest and sets the current lap time to -1.
        void Reset();
    };

    struct sRival {
        float alpha = 0.0f;
        s32 shown_character = -1;
        s32 target_character = -1;
        float time_gap = 0.0f;
        s32 lap_gap = 0;
        u32 position = 0;
        FcString name;
    };

    qcRaceHud();
    qcRaceHud(const qcRaceHud&) = delete;
    qcRaceHud& operator=(const qcRaceHud&) = delete;
    ~qcRaceHud();

    // The process-wide HUD the client session creates at track load and
    // destroys at race unload; null when there is none.
    static qcRaceHud* Get();
    static void Set(qcRaceHud* hud);

    void BeginRace(u32 lapCount, qcTimeTrial* timeTrial, u8 winnerStyle, u32 trackIndex);
    void Update(qcClientPlayer* const players[8], float frameTime, qcClientPlayer* const viewPlayers[4], u32 viewCount,
                u32 racersRunning, float countdown, s32 resultCharacter, const FcString& resultName);
    void Draw(u32 viewIndex, const qsDisplayMode& displayMode, const FsViewport& view, const FsCameraFrame& camera,
              u32 hudDetail, u8 ghostVisible, u8 greyAI, float fade);
    // Draws the dials of the views whose HUD the frame will draw (a bit a
    // view) into dial textures ahead of the screen's drawing, for Draw to
    // show. Drawn in Draw's own order, each dial's target cuts the screen's
    // drawing in two. One view draws into this frame's texture of the two;
    // more views into one texture each (Draw's own order shares one). Not
    // when a blade of them is wrecked: its scrambled speed takes a number
    // from the shared generator, whose order must not move. An empty mask
    // forgets an earlier preparation.
    // Returns the views whose dial was drawn.
    //
    // First it waits for the renderer to finish what is queued, so that the
    // dials' pieces of work take the first slots of the software renderer's
    // ring (see the comment in qcRaceHudDial.cpp): the caller prepares them
    // where that wait is one the frame makes anyway, and before a pass that
    // waits for everything and starts the next piece of work.
    u32 PrepareDials(u32 viewMask);

    void AddPlayerJoinedMessage(qcClientPlayer* player);
    void AddPlayerLeftMessage(qcClientPlayer* player, u8 leftSession);
    void AddEliminatedMessage(qcClientPlayer* player);

    // Race events of one view (see Update).
    void UpdateView(sView& view, float frameTime, qcClientPlayer& player, u32 regionKind, u8 blinkEdge);
    // Posts a message to a view unless one of higher priority still shows.
    static void SetViewMessage(sView& view, const FcString& text, u32 priority, const float colour[3]);

    // The HUD rectangle of a view in screen pixels.
    struct sRect {
        s32 left = 0;
        s32 top = 0;
        s32 right = 0;
        s32 bottom = 0;
    };
    static sRect HudRect(const qsDisplayMode& mode, const FsViewport& view);
    // The centred message's alpha and size factor for a timer and region.
    static void MessageLook(float timer, u32 regionKind, float& alpha, float& size);
    // The medal a target time stands for against the three thresholds.
    static u32 MedalOf(float target, float gold, float silver, float bronze);
    // The localised text of a key.
    static FcString Localise(const char* key);
    // The "%0*.*f" form of a dial value at width 4, precision 0.
    static FcString DialDigits(float value);

    // What the last Draw of each part did, for checks: the counts of the
    // dial's lit segments and what was drawn.
    struct sDrawReport {
        u32 rpm_lit = 0;
        u32 damage_unlit = 0;
        u32 damage_red = 0;
        u32 power_lit = 0;
        u32 digits = 0;
        float dial_speed = 0.0f;  // the speed the dial's digits show
        bool dial_drawn = false;
        bool map_drawn = false;
        bool rivals_drawn = false;
        bool info_drawn = false;
        bool message_drawn = false;
        bool notice_drawn = false;
        bool fade_drawn = false;
        bool behind_arrow = false;
        u32 map_parts = 0;
        u32 map_arrows = 0;
        u32 markers = 0;
        bool ghost_marker = false;
        u32 portraits = 0;
        float marker_alpha[3] = {};
        float message_alpha = 0.0f;
        float message_size = 0.0f;
        // The information block's letter spacing of the position (0 when
        // it is not spaced) and of the lap text, and where the lap starts.
        float position_spacing = 0.0f;
        float lap_spacing = 0.0f;
        float lap_x = 0.0f;
        // The name that says whose split view this is (empty in a full
        // screen).
        FcString owner_label;
        // Where the hot lap's medal was drawn (left, top, right, bottom);
        // all 0 without one.
        float medal_box[4] = {};
    };
    sDrawReport report;
    // Every text drawn, in order ("key text" of the message), kept while
    // the log is on: what a scripted race shows.
    bool log_text = false;
    FcArray<FcString> text_log;

    // Fields.
    u32 lap_count = 0;
    float target_lap_time = kDefaultTargetLap;
    qcBladeProxy* ghost = nullptr;
    s32 countdown_step = -1;
    float clock = 0.0f;
    u8 fast_blink = 0;
    u8 fast_blink_edge = 0;
    u8 slow_blink = 0;
    u8 slow_blink_edge = 0;
    float pulse = 0.0f;
    sView views[kViews];
    FcResourcePtr dial_textures[2];
    u32 dial_texture_index = 0;
    // The dials of a third and fourth view, drawn ahead with the others (see
    // PrepareDials).
    FcResourcePtr extra_dial_textures[2];
    FcResourcePtr hud_textures[kHudTextures];
    FcResourcePtr portraits[kPortraits];
    FcResourcePtr segment_texture;
    u32 track_segment_count = 0;
    qcClientPlayer* racers[kRacers] = {};
    u32 racer_count = 0;
    u32 view_count = 0;
    u32 racers_running = 0;
    sRival rivals[2];
    u8 winner_style = 0;
    FcList<FcString> notices;
    float notice_timer = 0.0f;
    u32 cues[kCues] = {};
    // The current track starts rolling (its countdown texts differ and a
    // lap is timed from the line), and the race starts flying (a time trial
    // or hot lap: "hud_rolling_start" until the line); the session sets
    // both at race start.
    bool rolling_start = false;
    bool flying_start = false;
    // The countdown value of the last Update.
    float countdown_value = 0.0f;
    FcString track_name;
    qsHudTrackMap map;
    // The projection of markers: rebuilt when the camera state says so.
    FcCameraState camera_state;

    // The track names of the track table (24 by index) and the twelve
    // portrait names.
    static const char* GetPortraitName(u32 character);
    // The character colours (12) and the fixed HUD colours.
    static const float kGold[3];
    static const float kOrange[3];
    static const float kGrey[3];
    static const float kRecord[3];
    static const float kPower[3];
    static const float kDanger[3];
    static const float kGreen[3];
    static void CharacterColour(u32 character, float out[3]);

    // The rivals of the single viewer (step 7 of Update).
    void UpdateRivals(qcClientPlayer* viewer, float frameTime);

private:
    void PlayCue(u32 cue) const;
    void RenderDial(FiTextureImage* target, sView& view);
    // The views whose dial PrepareDials drew this frame (a bit a view), the
    // texture of each and what its drawing reported.
    u32 m_preparedDials = 0;
    FiTextureImage* m_preparedTextures[kViews] = {};
    sDrawReport m_preparedReports[kViews];
    void DrawInfoBlock(sView& view, float x, float y);
    void DrawMessage(sView& view, const sRect& hud);
    // A box on the screen: the centred message's, which the blade markers
    // keep clear of (empty when there is no message).
    struct sBox {
        float x0 = 0.0f;
        float y0 = 0.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;
        bool Overlaps(const sBox& other) const
        {
            return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
        }
    };
    sBox MessageBox(sView& view, const sRect& hud);
    sBox message_box;
    void DrawRivalPanel(sView& view, const sRect& hud);
    void DrawBladeMarkers(sView& view, const FsViewport& hudViewport, u8 greyAI);
    void DrawGhostMarker(const FsViewport& hudViewport);
    void DrawBehindArrow(sView& view, const FsViewport& hudViewport, u8 greyAI);
    void DrawTrackMap(sView& view, float x, float y, float width, float height, u8 greyAI);
    void LogText(const FcString& text);
    // A filled triangle of the 2D batch in screen pixels.
    static void FillTriangle(float ax, float ay, float bx, float by, float cx, float cy, const float colour[3],
                             float alpha);
    // The marker colour of a racer.
    void MarkerColour(const qcClientPlayer& player, u8 greyAI, float out[3]) const;
    bool ProjectToHud(const FcVector& world, float& x, float& y, float& depth);

    FsViewport m_screen;
    FcArray<FsPrimitiveVertex> m_mapScratch;
    // The dial's prebuilt rings, one list per colour state.
    struct sRing {
        FsPrimitiveVertex* vertices = nullptr;
        u32 segments = 0;
    };
    sRing m_rpmLit, m_rpmUnlit, m_damageUnlit, m_damageRed, m_powerLit, m_powerDim, m_powerRed;
    FcArray<FsPrimitiveVertex> m_ringStore;
    void BuildRings();
    void DrawRing(const sRing& lit, const sRing& unlit, u32 n);
    void DrawRingPart(const sRing& ring, u32 first, u32 count);
    void DrawSprite(FiTextureImage* texture, const float colour[3], float x, float y, float alpha, u32 blend,
                    float widthFactor, float scale);
    void DrawDigits(FiTextureImage* strip, float value, const float colour[3]);
};

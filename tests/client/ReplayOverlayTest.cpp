/*
 * Checks the replay panel's logic without drawing it: which buttons can be used, how input moves
 * and activates the selection, what happens when playback reaches the end, and which text, icon
 * and position the panel reports. A shared fixture feeds hand-made yokes through HandleInput one
 * frame at a time and then reads the overlay's fields. State carries over from one frame to the
 * next inside a test, so the order of the calls matters there, while each test starts from a new
 * recording and a reset overlay. The last test uses a whole client and checks when the overlay
 * plan lets the panel show.
 */
#include "HudTestSupport.h"

#include "blades/qcBladeProxy.h"
#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcDollyCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsPopupMenu.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qsReplayOverlay.h"
#include "client/session/qcClient.h"
#include "client/session/qsOverlayPlan.h"
#include "graphics/twod/FcFont.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/controls/qcYoke.h"

#include <initializer_list>

#include <gtest/gtest.h>

namespace {

// A recording from 2.0 s to 5.2 s (the latest time is the frame before the
// newest) behind a fresh overlay.
class ReplayOverlayTest : public testing::Test {
protected:
    // Ten frames 0.4 s apart carry the times 2.0 to 5.6, so the tests take 2.0 as the start, 5.2
    // as the end and 3.6 as the middle. The overlay keeps a pointer to the recording, which
    // therefore has to live until TearDown.
    void SetUp() override
    {
        replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
        qsReplayPlayerPlace places[8];
        places[0] = {true, 0, 1};
        for (u32 i = 0; i < 10; ++i) {
            qsServerKeyframe frame;
            frame.blade_count = 1;
            frame.server_time = 2.0f + 0.4f * i;
            replay->data.Add(frame, places);
        }
        overlay.Reset(replay);
    }
    void TearDown() override { replay->Destroy(); }

    // Setting changed and pressed together makes an edge: the control went down in this very
    // frame. On the stick, pressed also carries the direction, 1 for right and kPressedNegative
    // for left.
    static void Press(FsInputControlState& control, u8 pressed = 1)
    {
        control.changed = 1;
        control.pressed = pressed;
    }
    // The control is still down but did not go down in this frame, so code that acts on the press
    // has to ignore it.
    static void Hold(FsInputControlState& control)
    {
        control.changed = 0;
        control.pressed = 1;
    }

    // The defaults put playback at 3.0 s with manual cameras, where all ten controls are enabled,
    // so a test that passes no time is not affected by availability. The step dt drives the
    // countdown at the end.
    void Frame(const qcYoke& yoke, float time = 3.0f, bool manual = true, float dt = 1.0f / 60.0f)
    {
        overlay.HandleInput(yoke, 0, {time, manual, dt});
    }

    qcRaceReplay* replay = nullptr;
    qsReplayOverlay overlay;
};

}  // namespace

// Controls 0 and 1 need something behind the position and 2 to 7 need something ahead of it.
// Controls 6 and 7 need manual cameras as well, while 8 and 9 stay enabled in all four cases.
TEST_F(ReplayOverlayTest, AvailabilityFollowsThePlaybackPosition)
{
    struct Case {
        float time;
        bool manual;
        bool enabled[10];
    };
    const Case cases[] = {
        {2.0f, true, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},   // at the start
        {3.0f, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},   // between
        {5.2f, true, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1}},   // at the end
        {3.0f, false, {1, 1, 1, 1, 1, 1, 0, 0, 1, 1}},  // director mode
    };
    for (const Case& c : cases) {
        for (u32 control = 0; control < 10; ++control) {
            SCOPED_TRACE(testing::Message() << "t " << c.time << " control " << control);
            EXPECT_EQ(replay->GetControlAvailability(control, c.time, c.manual), c.enabled[control]);
            // The dimming must agree with what the replay allows: at 2.0 s control 0 is refused
            // and gets alpha 0.5, while control 2 is allowed and gets 1.0.
            EXPECT_EQ(overlay.GetButtonAlpha(control, {c.time, c.manual, 0.0f}), c.enabled[control] ? 1.0f : 0.5f);
        }
    }
}

TEST_F(ReplayOverlayTest, BeginningCannotBeActivatedAtTheStart)
{
    // Reset leaves control 0 selected, so this press is aimed at the beginning button without
    // moving the selection first.
    qcYoke yoke;
    Press(yoke.menu_a);
    Frame(yoke, 2.0f);
    EXPECT_EQ(overlay.activated, 0);
}

// The ten controls form a ring: left from 0 gives 9 and right from 9 gives 0. Each step uses a
// yoke of its own, so an earlier press cannot be applied a second time.
TEST_F(ReplayOverlayTest, TheSelectionWrapsBothWays)
{
    qcYoke left;
    Press(left.dpad_left);
    Frame(left);
    EXPECT_EQ(overlay.selected, 9);
    qcYoke right;
    Press(right.menu_stick_x, 1);
    Frame(right);
    EXPECT_EQ(overlay.selected, 0);
    qcYoke stickLeft;
    Press(stickLeft.menu_stick_x, FsInputControlState::kPressedNegative);
    Frame(stickLeft);
    EXPECT_EQ(overlay.selected, 9);
}

TEST_F(ReplayOverlayTest, FastForwardLatchesAndPlayPauseConsumesIt)
{
    overlay.selected = qsReplayOverlay::kFastForward;
    qcYoke yoke;
    Press(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 1);
    // Neither holding A nor letting it go may end fast forward; the activation stays until another
    // control takes it over.
    Hold(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 1);
    qcYoke released;
    Frame(released);
    EXPECT_EQ(overlay.activated, 1);
    // Onto play/pause with fast forward still active: pause toggles once.
    qcYoke left;
    // The selection moves from 3 to 2 while activated is still 1. Play/pause takes that as its own
    // activation in the same frame, so it toggles although A was not pressed on it.
    Press(left.dpad_left);
    Frame(left);
    EXPECT_EQ(overlay.selected, 2);
    EXPECT_EQ(overlay.paused, 1);
    EXPECT_EQ(overlay.activated, 0);
    // One more idle frame shows that the activation was used up; had it stayed set, pause would
    // flip back to 0 here.
    Frame(released);
    EXPECT_EQ(overlay.paused, 1);

    // A held on a control that does not latch activates only on the press.
    overlay.selected = qsReplayOverlay::kEnd;
    // The yoke still has A held from the steps above, and Press turns that into a fresh edge.
    Press(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 1);
    Hold(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 0);
}

TEST_F(ReplayOverlayTest, TheEndRevealsThePanelAndBlinksEjectForTwoSeconds)
{
    overlay.minimised = 1;
    qcYoke idle;
    // The first frame at the end does everything at once: it opens the panel, selects eject,
    // starts the timer at 2.0 and already takes off this frame's 0.1, which leaves 1.9.
    Frame(idle, 5.2f, true, 0.1f);
    EXPECT_EQ(overlay.minimised, 0);
    EXPECT_EQ(overlay.selected, 9);
    EXPECT_FLOAT_EQ(overlay.end_timer, 1.9f);
    // int(1.9 x 5) = 9: odd, drawn selected; 0.2 s later int(1.7 x 5) = 8.
    EXPECT_TRUE(overlay.IsDrawnSelected(9));
    for (int i = 0; i < 2; ++i) {
        Frame(idle, 5.2f, true, 0.1f);
    }
    EXPECT_FALSE(overlay.IsDrawnSelected(9));
    // With these 18 frames the countdown has had 21 steps of 0.1, or 2.1 s. The step beyond two
    // seconds keeps float rounding from leaving a small rest on the timer.
    for (int i = 0; i < 18; ++i) {
        Frame(idle, 5.2f, true, 0.1f);
    }
    EXPECT_EQ(overlay.end_timer, qsReplayOverlay::kEndFinished);
    EXPECT_TRUE(overlay.IsDrawnSelected(9));
    // Back before the end re-arms the reveal.
    Frame(idle, 4.0f);
    // Zero is also the value after Reset and means that the reveal can start. The finished value
    // has to differ from it, or the panel would open again and again while playback rests at the
    // end.
    EXPECT_EQ(overlay.end_timer, 0.0f);
}

TEST_F(ReplayOverlayTest, KeepMinimisedHoldsThePanelDownOnceAtTheEnd)
{
    overlay.minimised = 1;
    overlay.keep_minimised = 1;
    qcYoke idle;
    // The flag is spent by this one arrival at the end: the panel stays down and the flag returns
    // to 0, so it does not hold back a later reveal.
    Frame(idle, 5.2f);
    EXPECT_EQ(overlay.minimised, 1);
    EXPECT_EQ(overlay.keep_minimised, 0);
}

TEST_F(ReplayOverlayTest, ProgressOfTheBar)
{
    struct Case {
        float time;
        float progress;
    };
    // Progress is the share of the 3.2 s between 2.0 and 5.2, held within 0 and 1. For 3.6 it is
    // 1.6 / 3.2 = 0.5, while 9.0 would give about 2.19 and is cut to 1.
    for (const Case& c : {Case{1.0f, 0.0f}, Case{2.0f, 0.0f}, Case{3.6f, 0.5f}, Case{9.0f, 1.0f}}) {
        EXPECT_FLOAT_EQ(overlay.GetProgress(c.time), c.progress) << c.time;
    }
    // One recorded frame: earliest and latest may coincide; no division by 0.
    qcRaceReplay* single = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    qsServerKeyframe frame;
    frame.server_time = 7.0f;
    single->data.Add(frame, nullptr);
    qsReplayOverlay one;
    one.Reset(single);
    for (float t : {5.0f, 6.0f, 7.0f, 8.0f}) {
        const float f = one.GetProgress(t);
        // Only the range is checked, as a recording without length has no meaningful share. A NaN
        // from 0 / 0 would fail too, because both comparisons are false for it.
        EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << t;
    }
    single->Destroy();
}

TEST_F(ReplayOverlayTest, LabelsAndIconsFollowPauseAndCameraMode)
{
    struct Case {
        u32 control;
        bool paused;
        bool directorManual;
        u32 icon;
        const char* label;
    };
    // Slots do not match control numbers, because controls 2 and 8 have two pictures each. Control
    // 3 therefore uses slot 4, and control 9 uses slot 11. The two-state buttons show what a press
    // would do, not the current state: pause while playing, manual control while the director
    // chooses.
    const Case cases[] = {
        {0, false, false, 0, "replay_beginning"},
        {1, false, false, 1, "replay_rewind"},
        {2, false, false, 3, "replay_pause"},  // playing: the pause picture
        {2, true, false, 2, "replay_play"},
        {3, false, false, 4, "replay_fastforward"},
        {4, false, false, 5, "replay_frame_advance"},
        {5, false, false, 6, "replay_end"},
        {6, false, false, 7, "replay_change_camera"},
        {7, false, false, 8, "replay_change_blade"},
        {8, false, false, 9, "replay_manual_control"},
        {8, false, true, 10, "replay_director_mode"},
        {9, true, true, 11, "replay_eject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control << " paused " << c.paused);
        EXPECT_EQ(qsReplayOverlay::GetIconSlot(c.control, c.paused, c.directorManual), c.icon);
        EXPECT_STREQ(qsReplayOverlay::GetLabelKey(c.control, c.paused, c.directorManual), c.label);
    }
    // A control past the last one gives kTextures, one beyond the valid slots, for which
    // GetTexture returns null.
    EXPECT_EQ(qsReplayOverlay::GetIconSlot(10, false, false), qsReplayOverlay::kTextures);
    EXPECT_STREQ(qsReplayOverlay::kTextureNames[qsReplayOverlay::kTexButtonPlate], "graphics/replay/buttonback.fab");
    EXPECT_STREQ(qsReplayOverlay::kTextureNames[qsReplayOverlay::kTexCorner], "graphics/gui/corner.fab");
}

// The left edge lies 364 pixels from the right side of the screen, as in 640 - 364 = 276, and 10
// pixels stay free below the panel. A taller text line makes the panel grow upwards: 2.5 more in
// the line adds 5 to the height.
TEST_F(ReplayOverlayTest, ThePanelSitsAtTheBottomRight)
{
    struct Case {
        float width, height, line;
        float x0, y0, h;
    };
    const Case cases[] = {
        {640.0f, 480.0f, 12.0f, 276.0f, 404.0f, 66.0f},
        {640.0f, 480.0f, 14.5f, 276.0f, 399.0f, 71.0f},  // 480 - 71 - 10 = 399
        {1280.0f, 720.0f, 12.0f, 916.0f, 644.0f, 66.0f},
        {720.5f, 576.0f, 12.0f, 356.0f, 500.0f, 66.0f},  // 356.5 floored
    };
    for (const Case& c : cases) {
        const qsReplayOverlay::Layout layout = qsReplayOverlay::GetLayout(c.width, c.height, c.line);
        EXPECT_EQ(layout.x0, c.x0) << c.width;
        EXPECT_EQ(layout.y0, c.y0) << c.height << " " << c.line;
        EXPECT_EQ(layout.height, c.h) << c.line;
    }
}

TEST_F(ReplayOverlayTest, ResetKeepsTheArtAndClearsTheRest)
{
    overlay.selected = 7;
    overlay.paused = 1;
    overlay.minimised = 1;
    overlay.keep_minimised = 1;
    overlay.activated = 1;
    overlay.activating_player = 3;
    overlay.end_timer = 1.5f;
    // Any resource stands in for the art; unnamed, it goes with its last
    // reference.
    FiResource* plate = FcFont::Create();
    FcResourcePtr keep;
    // This second reference keeps the resource alive through ReleaseTextures, so its count can
    // still be read at the end.
    keep = plate;
    overlay.textures[qsReplayOverlay::kTexButtonPlate] = plate;
    overlay.Reset(nullptr);
    EXPECT_EQ(overlay.selected, 0);
    EXPECT_EQ(overlay.paused, 0);
    EXPECT_EQ(overlay.minimised, 0);
    EXPECT_EQ(overlay.keep_minimised, 0);
    EXPECT_EQ(overlay.activated, 0);
    EXPECT_EQ(overlay.activating_player, 0);
    EXPECT_EQ(overlay.end_timer, 0.0f);
    EXPECT_EQ(overlay.recording, nullptr);
    EXPECT_EQ(overlay.GetTexture(qsReplayOverlay::kTexButtonPlate), plate);
    EXPECT_EQ(overlay.GetTexture(qsReplayOverlay::kTextures), nullptr);
    overlay.ReleaseTextures();
    EXPECT_EQ(overlay.GetTexture(qsReplayOverlay::kTexButtonPlate), nullptr);
    // One reference is left, the one in keep, which shows that the overlay gave back its own.
    EXPECT_EQ(plate->GetReferenceCount(), 1);
}

TEST_F(ReplayOverlayTest, TheCaptionNamesTheCameraOrTheBladeElseTheTime)
{
    qcTrackingCam* tracking = qcTrackingCam::Create();
    qcChaseCam* chase = qcChaseCam::Create();
    qcHeadCam* head = qcHeadCam::Create();
    qcCockpitCam* cockpit = qcCockpitCam::Create();
    qcBumperCam* bumper = qcBumperCam::Create();
    qcDollyCam* dolly = qcDollyCam::Create();
    qcBladeProxy* blade = qcBladeProxy::Create();
    blade->SetName(FcString("Vidod"));
    tHudTexts texts;
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    const char* keys[] = {"replay_tracking_cam", "replay_chase_cam", "replay_character_cam", "replay_cockpit_cam",
                          "replay_bumper_cam"};
    // Each text is its key in angle brackets, so a caption shows which key was looked up and
    // cannot be mistaken for a raw key.
    for (const char* key : keys) {
        registry.Set(FcString(key), FcString("<") + key + ">");
    }
    struct Case {
        s32 selected;
        bool directorManual;
        const FiObject* camera;
        const FiObject* followed;
        const char* caption;
    };
    // Control 6 asks for the camera's name and only with manual cameras; control 7 asks for the
    // followed blade's name in either mode. The first row passes a blade as well, to show that
    // control 6 ignores it. Whatever yields no name falls back to the time.
    const Case cases[] = {
        {6, true, tracking, blade, "<replay_tracking_cam>"},
        {6, true, chase, nullptr, "<replay_chase_cam>"},
        {6, true, head, nullptr, "<replay_character_cam>"},
        {6, true, cockpit, nullptr, "<replay_cockpit_cam>"},
        {6, true, bumper, nullptr, "<replay_bumper_cam>"},
        // A camera the panel does not name, no camera, or the director
        // choosing: the replay time (3.0 s into a recording from 2.0 s).
        {6, true, dolly, nullptr, "0:01.00"},
        {6, true, nullptr, nullptr, "0:01.00"},
        {6, false, chase, nullptr, "0:01.00"},
        {7, false, chase, blade, "Vidod"},
        {7, true, nullptr, nullptr, "0:01.00"},
        {2, true, chase, blade, "0:01.00"},
    };
    for (const Case& c : cases) {
        overlay.selected = c.selected;
        qsReplayOverlay::Context context;
        context.playback_time = 3.0f;
        context.director_manual = c.directorManual;
        EXPECT_STREQ(overlay.GetCaption(context, {c.camera, c.followed}).GetChars(), c.caption) << c.selected;
    }
    for (FiObject* object : std::initializer_list<FiObject*>{tracking, chase, head, cockpit, bumper, dolly, blade}) {
        object->Destroy();
    }
}

// The panel is drawn in the two replay states, while its setting is on and
// no replay menu or popup covers the race; an attract playback shows its
// own overlay instead.
TEST(ReplayOverlayPlan, ThePanelGivesWayToTheMenus)
{
    qcClient* client = qcClient::Create();
    ASSERT_NE(client, nullptr);
    client->LoadHudArt();
    // Its address gives the client a track pointer that is not null. This works only while the
    // plan tests the pointer without reading through it.
    int loadedTrack = 0;
    enum Menu { kNone, kPostRace, kReplaySave, kReplayExit, kPopup };
    struct Case {
        u32 state;
        bool attract;
        bool enabled;
        Menu menu;
        bool panel;
        bool attractOverlay;
    };
    const Case cases[] = {
        {10, false, true, kNone, true, false},
        {11, false, true, kNone, true, false},
        {6, false, true, kNone, false, false},  // the intro before a replay
        {10, false, false, kNone, false, false},
        {10, true, true, kNone, false, true},
        {11, true, true, kNone, false, true},
        {10, false, true, kReplaySave, false, false},
        {11, false, true, kReplayExit, false, false},
        {10, false, true, kPostRace, false, false},
        {11, false, true, kPopup, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " menu " << c.menu);
        // Every field the cases vary is written again for each case, so no menu stays open from
        // the case before.
        client->state = c.state;
        client->attract = c.attract;
        client->replay_controls_enabled = c.enabled;
        client->p_track = reinterpret_cast<qcClientTrack*>(&loadedTrack);
        client->menus->post_race_open = c.menu == kPostRace ? 1 : 0;
        client->menus->replay_save_open = c.menu == kReplaySave ? 1 : 0;
        client->menus->replay_exit_open = c.menu == kReplayExit ? 1 : 0;
        client->menus->confirm_menu->value1 = c.menu == kPopup ? 1 : 0;
        const qsOverlayPlan plan = qsOverlayPlan::Choose(*client, false);
        EXPECT_EQ(plan.replay_controls, c.panel);
        EXPECT_EQ(plan.attract_overlay, c.attractOverlay);
    }
    // The pointer leads to a local int and not to a track, so it has to be cleared before the
    // client is destroyed.
    client->p_track = nullptr;
    client->menus->ClosePostRaceMenus();
    client->menus->confirm_menu->value1 = 0;
    client->Destroy();
}

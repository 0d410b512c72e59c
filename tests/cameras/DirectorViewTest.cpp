// The director's view of each frame: the in-game camera the player chose and
// cycles through, the pre-race intro and its skip, the listener's place and
// the air streaks past first-person cameras.
#include "blades/qcBladeProxy.h"
#include "cameras/CameraLinks.h"
#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcCutsceneCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/items/qcTrackDollyCam.h"
#include "cameras/items/qcTrackFixedCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "cameras/items/qcHeadCam.h"
#include "graphics/camera/FsCameraFrame.h"
#include "services/sound/FiListener.h"
#include "sim/controls/qcYoke.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"
#include "tests/cameras/CameraTestSupport.h"
#include "tests/cameras/DirectorTestSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the director reports as the listener's place: the last position and velocity, and
// how many times Set was called. The orientation is dropped, so nothing here can check it.
class HeardListener : public FiListener {
public:
    FiObject* Clone() const override { return nullptr; }
    void Set(const FcVector& p, const FcVector& v, const FcMatrix3x3&) override
    {
        position = p;
        velocity = v;
        ++sets;
    }
    FcVector position;
    FcVector velocity;
    int sets = 0;
};

// The four in-game cameras on one node, entered in the director's map
// under the names the in-game list asks for.
struct InGameCameras {
    FcSceneNode* root = FcSceneNode::Create();
    qcHeadCam* head = qcHeadCam::Create();
    qcChaseCam* chase = qcChaseCam::Create();
    qcBumperCam* bumper = qcBumperCam::Create();
    qcCockpitCam* cockpit = qcCockpitCam::Create();

    explicit InGameCameras(qcCameraDirector& director)
    {
        // Head is the one camera given a name here; the other three keep what Create gave them. It
        // is named before the loop enters it in the map.
        head->SetName(FcString("CAM_Head"));
        for (qiCameraItem* camera : All()) {
            FiSceneNode::AddItem(root, camera);
            director.track_cameras.Set(camera->type, camera);
        }
        FsSceneUpdateContext context;
        // One scene update runs after all four cameras hang on the node, so they have been through
        // an update before a view is asked of them.
        root->Update(context);
    }
    // Destroying the node is the whole cleanup; the cameras on it get no Destroy of their own.
    // Declare this after the director: it then goes first, while the map the cameras were entered
    // in still exists.
    ~InGameCameras() { root->Destroy(); }
    // A copy would hold the same root and destroy it a second time.
    InGameCameras(const InGameCameras&) = delete;
    InGameCameras& operator=(const InGameCameras&) = delete;

    // The order is a rule: index i must be the camera of shot i in list 1, because the tests index
    // this vector by shot number and expect cycling to follow it.
    std::vector<qiCameraItem*> All() const { return {head, chase, bumper, cockpit}; }
};

// The pre-race cameras of the blades' lists, fixed cameras on one node.
struct PreRaceCameras {
    FcSceneNode* root = FcSceneNode::Create();

    explicit PreRaceCameras(qcCameraDirector& director)
    {
        for (const char* name : {"CAM_FlyOver", "CAM_NoseCross", "CAM_BackCross", "CAM_FlySide", "CAM_FlyUnder",
                                 "CAM_NoseUp", "CAM_BackUp", "CAM_LeftShoulder", "CAM_RightShoulder"}) {
            qcFixedCam* camera = qcFixedCam::Create();
            camera->SetName(FcString(name));
            FiSceneNode::AddItem(root, camera);
            director.track_cameras.Set(camera->type, camera);
        }
    }
    ~PreRaceCameras() { root->Destroy(); }
    PreRaceCameras(const PreRaceCameras&) = delete;
    PreRaceCameras& operator=(const PreRaceCameras&) = delete;
};

// Sets both flags, so the entry reads as down and as having changed in this frame, not as a button
// held from before.
void Press(FsInputControlState& entry)
{
    entry.changed = 1;
    entry.pressed = 1;
}

} // namespace

TEST(DirectorView, InGameSettlesOnTheChosenCameraHeldToTheList)
{
    const struct Case {
        u32 chosen;
        s32 shot;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {7, 3}};
    // The choice is held to the last shot of the list: with four shots, 7 becomes 3, while 0, 2
    // and 3 pass unchanged.
    for (const Case& c : cases) {
        StagedDirector director;
        InGameCameras cameras(director);
        // The expected 3 for a choice of 7 rests on this count; a longer list would need a new
        // table.
        ASSERT_EQ(director.lists[1].shots.count, 4u);
        SetChosenCamera(0, c.chosen);
        director.SetMode(qcCameraDirector::kInGame);
        const float frame[] = {1.0f / 60.0f};
        FsCameraFrame view;
        EXPECT_TRUE(director.UpdateView(frame, 0, nullptr, view));
        // A second frame shows that the view settles: the shot picked in the first frame must
        // still be the one playing.
        director.UpdateView(frame, 0, nullptr, view);
        EXPECT_EQ(director.shot_state.list, 1) << c.chosen;
        EXPECT_EQ(director.shot_state.shot, c.shot) << c.chosen;
        // The remembered number is the held one as well, so 7 does not survive in the shot state.
        EXPECT_EQ(director.shot_state.remembered, u32(c.shot)) << c.chosen;
        EXPECT_EQ(director.context.camera, cameras.All()[static_cast<u32>(c.shot)]) << c.chosen;
        EXPECT_EQ(director.finished, 0);
    }
    // The choice is kept outside the director and would carry over into later tests, so it is put
    // back to 0.
    SetChosenCamera(0, 0);
}

TEST(DirectorView, CameraCyclePressesStepThroughTheInGameCameras)
{
    StagedDirector director;
    director.race.has_client = true;
    InGameCameras cameras(director);
    SetChosenCamera(0, 0);
    director.SetMode(qcCameraDirector::kInGame);
    // One second at 60 frames, a press every 15 frames.
    std::vector<qiCameraItem*> seen;
    const float frame[] = {1.0f / 60.0f};
    for (int i = 0; i < 60; ++i) {
        // A new yoke for each frame keeps a press to that frame alone; a shared one would stay
        // pressed and changed.
        qcYoke controls;
        // Presses fall on frames 14, 29, 44 and 59. The last is also the loop's final frame, so
        // the return to the head camera is seen only if a press takes effect within the same
        // UpdateView.
        if (i % 15 == 14) {
            Press(controls.cycle_camera);
        }
        FsCameraFrame view;
        director.UpdateView(frame, 0, &controls, view);
        // Only changes are noted, which brings 60 frames down to the five cameras expected below.
        if (seen.empty() || seen.back() != director.context.camera) {
            seen.push_back(director.context.camera);
        }
    }
    const std::vector<qiCameraItem*> expected = {cameras.head, cameras.chase, cameras.bumper, cameras.cockpit,
                                                 cameras.head};
    EXPECT_EQ(seen, expected);
    // Cycling writes the player's choice too: four steps through four cameras bring it round to 0.
    EXPECT_EQ(GetChosenCamera(0), 0u);

    // While paused (now or in the frame before) a press does nothing.
    director.race.was_paused = true;
    qcYoke controls;
    Press(controls.cycle_camera);
    FsCameraFrame view;
    director.UpdateView(frame, 0, &controls, view);
    // Had the press counted, the view would have moved on from head to chase.
    EXPECT_EQ(director.context.camera, cameras.head);
    SetChosenCamera(0, 0);
}

TEST(DirectorView, PreRaceIntroEndsWithItsShotOrOnASkipPress)
{
    // The blades stand outside the loop because each director is given pointers to them and must
    // not outlive them.
    DirectedBlade first;
    DirectedBlade second;
    const struct Case {
        const char* what;
        u32 players;
        bool skip;
        s32 list;
    } cases[] = {
        {"one player plays to the end", 1, false, 9},
        {"one player skips", 1, true, 9},
        {"two players skip", 2, true, 10},
    };
    for (const Case& c : cases) {
        StagedDirector director;
        PreRaceCameras cameras(director);
        if (c.players == 1) {
            director.SetPlayers({&first}, {0});
        } else {
            director.SetPlayers({&first, &second}, {0, 0});
        }
        // The skip is read from the pad in the race's slot 0; the controls passed to UpdateView
        // stay null throughout.
        qcYoke pad;
        director.race.slots[0].has_controller = true;
        director.race.slots[0].yoke = &pad;
        const float frame[] = {0.25f};
        FsCameraFrame view;
        // This first update starts the intro, with the list chosen by the number of players: 9 for
        // one, 10 for two. It must not end it as well.
        director.UpdateView(frame, 0, nullptr, view);
        ASSERT_EQ(director.shot_state.list, c.list) << c.what;
        ASSERT_NE(director.shot_state.camera, nullptr) << c.what;
        EXPECT_EQ(director.finished, 0) << c.what;
        if (c.skip) {
            Press(pad.menu_a);
            // One update after the press is enough to finish, whatever is left of the shot's
            // duration.
            director.UpdateView(frame, 0, nullptr, view);
            EXPECT_EQ(director.finished, 1) << c.what;
            continue;
        }
        // The drawn shot's own duration ends the intro.
        const float duration = director.shot_state.duration;
        EXPECT_GT(duration, 0.0f);
        float elapsed = 0.0f;
        // The 20 s limit, 80 updates of 0.25 s, ends the loop if the intro never finishes, and the
        // check below then fails instead of hanging.
        while (director.finished == 0 && elapsed < 20.0f) {
            director.UpdateView(frame, 0, nullptr, view);
            elapsed += frame[0];
        }
        EXPECT_EQ(director.finished, 1) << c.what;
        // The update that started the shot is not in elapsed. Time moves in 0.25 s steps, so the
        // end may come up to about two steps late: a duration of 3.1 allows 3.09 to 3.61, which
        // takes in 3.25 and 3.5.
        EXPECT_NEAR(elapsed, duration + 0.25f, 0.26f) << c.what;
    }
}

TEST(DirectorView, ListenerStaysWithinTheWorldAndTracksTheCamera)
{
    StagedDirector director;
    FcSceneNode* root = FcSceneNode::Create();
    qcFixedCam* camera = qcFixedCam::Create();
    camera->SetName(FcString("CAM_Far"));
    FiSceneNode::AddItem(root, camera);
    director.track_cameras.Set(camera->type, camera);
    HeardListener heard;
    director.listener = &heard;
    // With the state's mode equal to the director's, the update sees no change of mode and keeps
    // the camera put in by hand below.
    director.shot_state.mode = director.mode;
    // Each axis is held to 50000 either way on its own: in the second case x goes from -70000 to
    // -50000 and z from 50001 to 50000, while y stays 12.
    const struct Case {
        FcVector camera;
        FcVector heard;
    } cases[] = {
        {{60000.0f, 0.0f, 0.0f}, {50000.0f, 0.0f, 0.0f}},
        {{-70000.0f, 12.0f, 50001.0f}, {-50000.0f, 12.0f, 50000.0f}},
        {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        // The camera is moved through its node, so the scene update has to run before the director
        // asks for the view.
        root->transform.translation = c.camera;
        FsSceneUpdateContext update;
        root->Update(update);
        // Camera and duration are set again for each case, so none depends on what the update
        // before left in the state.
        director.shot_state.camera = camera;
        director.shot_state.duration = 0.0f;
        FsCameraFrame view;
        const float frame[] = {0.0f};
        ASSERT_TRUE(director.UpdateView(frame, 0, nullptr, view));
        // Neighbouring floats near 50000 lie about 0.004 apart, so a much tighter tolerance would
        // mean nothing here.
        ExpectNear(heard.position, c.heard, 1e-2f, "listener");
    }
    // The listener is declared after the director and is destroyed before it, so the pointer is
    // cleared first.
    director.listener = nullptr;
    root->Destroy();
}

TEST(DirectorView, AirStreaksScatterOnlyAroundFastFirstPersonCameras)
{
    StagedDirector director;
    BladeRig<qcHeadCam> head;
    BladeRig<qcChaseCam> chase;
    head.blade->SetVelocity({0.0f, 0.0f, 400.0f});  // speed value 900
    head.Update(0.0f);
    director.shot_state.mode = director.mode;
    director.shot_state.camera = head.item;
    director.shot_state.duration = 0.0f;
    FsCameraFrame view;
    const float frame[] = {0.1f};
    // View 1 instead of 0 shows that the streak set is picked by the view's index.
    director.UpdateView(frame, 1, nullptr, view);
    ASSERT_EQ(director.air_streaks, &director.view_streaks[1]);
    for (const qsAirStreakSet::sPoint& point : director.view_streaks[1].points) {
        EXPECT_EQ(point.alpha, 0.07f);
        const FcVector d = point.position - head.blade->GetWorldTransform().translation;
        // Distance is taken from the blade, not the eye. The bound is the corner of a box reaching
        // 20 along each axis: 20 times the root of 3, about 34.6.
        EXPECT_LE(d.Length(), 20.0f * 1.7321f);
    }
    // The length grows with speed and frame time: 900 * 0.1 * 0.75 = 67.5.
    EXPECT_NEAR(director.view_streaks[1].streak_length, 900.0f * 0.1f * 0.75f, 1e-3f);

    // Any other camera clears the points the air item draws.
    director.shot_state.camera = chase.item;
    director.UpdateView(frame, 1, nullptr, view);
    EXPECT_EQ(director.view_streaks[1].points[0].alpha, 0.0f);
}

TEST(DirectorView, PlaybackModeSwitchesTheTrailsOffAndOnOnce)
{
    StagedDirector director;
    director.SetMode(qcCameraDirector::kInGame);
    EXPECT_TRUE(director.trail_switches.empty());
    director.SetMode(qcCameraDirector::kEventDriven);
    director.SetMode(qcCameraDirector::kEventDriven);
    // One change into the event-driven mode gives both entries, off and then on; setting the same
    // mode again adds none.
    EXPECT_EQ(director.trail_switches, (std::vector<bool>{false, true}));
}

TEST(DirectorView, TwoViewsPlayTheirFocusBladesStatesAndNotTheDirectors)
{
    StagedDirector director;
    PreRaceCameras cameras(director);
    DirectedBlade first;
    // This player only makes the count one, which selects list 9; the views follow the two proxies
    // created below.
    director.SetPlayers({&first}, {0});
    qcBladeProxy* blades[2] = {qcBladeProxy::Create(), qcBladeProxy::Create()};
    for (qcBladeProxy* blade : blades) {
        ASSERT_NE(blade, nullptr);
        ASSERT_NE(blade->shot_state, nullptr);
    }
    FsCameraFrame view;
    const float frame[] = {0.1f};
    for (u32 i = 0; i < 2; ++i) {
        // The focus decides whose shot state is played, so it must be set before the view's
        // update.
        director.context.focus = blades[i];
        director.UpdateView(frame, i, nullptr, view);
        EXPECT_EQ(director.context.shot_state, blades[i]->shot_state);
        EXPECT_EQ(blades[i]->shot_state->list, 9);
    }
    // Still -1: both shots were started in the blades' states, and the director's own was left
    // alone.
    EXPECT_EQ(director.shot_state.list, -1);
    // The director outlives the blades, so its focus is cleared before they are destroyed.
    director.context.focus = nullptr;
    for (qcBladeProxy* blade : blades) {
        blade->Destroy();
    }
}

TEST(DirectorView, TrackAndUnboundGeneratedShotsAreTrackShots)
{
    qcCameraDirector director;
    qsShotState shot;
    // The shot kind decides the answer for the generated camera alone, where a track shake counts
    // and a blade shake does not.
    const struct Case {
        const char* what;
        qiCameraItem* camera;
        u32 kind;
        bool track;
    } cases[] = {
        {"track fixed", qcTrackFixedCam::Create(), 0, true},
        {"track dolly", qcTrackDollyCam::Create(), 0, true},
        {"tracking", qcTrackingCam::Create(), 0, true},
        {"generated on the track", qcGeneratedCam::Create(), qsGeneratedCameraBlock::kTrackShake, true},
        {"generated on the blade", qcGeneratedCam::Create(), qsGeneratedCameraBlock::kBladeShake, false},
        {"cutscene", qcCutsceneCam::Create(), 0, false},
        {"chase", qcChaseCam::Create(), 0, false},
    };
    for (const Case& c : cases) {
        shot.motion.block.shot_kind = c.kind;
        director.context.camera = c.camera;
        director.context.shot_state = &shot;
        EXPECT_EQ(director.IsTrackOrGeneratedShot(), c.track) << c.what;
        c.camera->Destroy();
    }
    // The last camera is already destroyed, so the pointer is cleared before asking again. No
    // camera means no track shot, even with a shot state present.
    director.context.camera = nullptr;
    EXPECT_FALSE(director.IsTrackOrGeneratedShot());
}

TEST(DirectorView, TrackFixedCameraIsFoundOnlyInsideItsStretch)
{
    qcCommonTrack* previous = qcCommonTrack::GetCurrent();
    qcCommonTrack* track = MakeStraightTrack(4, 1);
    qcCommonTrack::SetCurrent(track);
    const float lap = GetLapLength();
    ASSERT_GT(lap, 0.0f);
    StagedDirector director;
    qcTrackFixedCam* near = qcTrackFixedCam::Create();
    near->SetName(FcString("CAM_TrackFixed0"));
    // Lead-in lies after lead-out, so the stretch runs over the lap's end: 0.95 and 0.05 are
    // inside, 0.2 and 0.5 outside.
    near->lead_in = lap * 0.9f;  // across the line to a tenth of the lap
    near->lead_out = lap * 0.1f;
    director.track_cameras.Set(near->type, near);
    DirectedBlade blade;
    const struct Case {
        float at;
        qiCameraItem* found;
    } cases[] = {{0.95f, near}, {0.05f, near}, {0.5f, nullptr}, {0.2f, nullptr}};
    for (const Case& c : cases) {
        blade.cursor.lap_distance = lap * c.at;
        // The name asked for lacks the camera's trailing 0, so the lookup has to match numbered
        // cameras by their common name.
        EXPECT_EQ(director.FindCamera(FcString("CAM_TrackFixed"), nullptr, &blade), c.found) << c.at;
    }
    EXPECT_EQ(director.FindCamera(FcString("CAM_TrackDolly"), nullptr, &blade), nullptr);
    near->Destroy();
    EXPECT_EQ(director.track_cameras.GetCount(), 0u);  // it left the map
    // The current track is shared by all tests; the previous one is put back before this one is
    // destroyed.
    qcCommonTrack::SetCurrent(previous);
    track->Destroy();
}

TEST(DirectorView, PostRaceStartsTheFinishLineShotOnTheFocusBlade)
{
    StagedDirector director;
    FcSceneNode* root = FcSceneNode::Create();
    qcGeneratedCam* generated = qcGeneratedCam::Create();
    generated->SetName(FcString("CAM_GeneratedTrack"));
    FiSceneNode::AddItem(root, generated);
    director.track_cameras.Set(generated->type, generated);
    qcBladeProxy* blade = qcBladeProxy::Create();
    ASSERT_NE(blade, nullptr);
    ASSERT_NE(blade->shot_state, nullptr);
    director.context.focus = blade;
    director.SetMode(qcCameraDirector::kPostRace);
    director.SetFinishLinePosition(2.0f);
    // The position goes into the list's own shot entry, before the update below starts a shot from
    // it.
    EXPECT_EQ(director.lists[11].shots[0].block.camera.start_offset, 240.0f);
    FsCameraFrame view;
    const float frame[] = {0.1f};
    director.UpdateView(frame, 0, nullptr, view);
    // The focus blade's state carries the shot, while the director's own stays at -1.
    EXPECT_EQ(blade->shot_state->list, 11);
    EXPECT_EQ(blade->shot_state->shot, 0);
    EXPECT_EQ(director.context.camera, generated);
    EXPECT_EQ(director.shot_state.list, -1);
    director.context.focus = nullptr;
    blade->Destroy();
    root->Destroy();
}

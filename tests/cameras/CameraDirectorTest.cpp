// What the director's least form does for the others: its global, its
// track cameras by name and class, and the resets around a race.
#include "blades/qcBladeProxy.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/qcCameraDirector.h"

#include <gtest/gtest.h>

TEST(CameraDirector, IsTheGlobalForItsLifetime)
{
    // No director may be left alive by an earlier test in the same process, or this first check
    // fails.
    EXPECT_EQ(qcCameraDirector::Get(), nullptr);
    {
        qcCameraDirector director;
        EXPECT_EQ(qcCameraDirector::Get(), &director);
        EXPECT_TRUE(director.IsBuilt());
        EXPECT_EQ(director.mode, u32(qcCameraDirector::kPreRace));
        EXPECT_EQ(director.manual_control, 1);
        // A fresh director starts with a small positive duration, unlike the 0 that Reset leaves
        // behind.
        EXPECT_EQ(director.context.duration, 1e-4f);
        EXPECT_EQ(director.track_cameras.GetBucketCount(), 11u);
        // The usage records run alongside the shots of lists 5 and 3. Comparing with the lists'
        // own counts rather than fixed numbers keeps these checks valid when a shot is added to
        // either list.
        EXPECT_EQ(director.track_shot_usage.count, director.lists[5].shots.count);
        EXPECT_EQ(director.blade_shot_usage.count, director.lists[3].shots.count);
        // A second one does not take the global over.
        qcCameraDirector second;
        EXPECT_EQ(qcCameraDirector::Get(), &director);
    }
    // Both directors are gone by now. The second one, declared later, was destroyed first, and
    // then the one that held the global, which clears it.
    EXPECT_EQ(qcCameraDirector::Get(), nullptr);
}

// Runs a table of lookups against two registered cameras. Name and class each narrow the search:
// with both given, a camera has to match both; an empty name leaves the class to decide; with
// neither, nothing is found. A base class matches too, so qiCameraItem finds the generated camera
// by its name.
TEST(CameraDirector, FindsTrackCamerasByNameAndClass)
{
    qcCameraDirector director;
    qcGeneratedCam* generated = qcGeneratedCam::Create();
    qcChaseCam* chase = qcChaseCam::Create();
    // The rename has to come before the camera is registered, because the map is keyed by the type
    // and SetName changes the type along with the name.
    generated->SetName(FcString("CAM_GeneratedTrack"));
    director.track_cameras.Set(generated->type, generated);
    director.track_cameras.Set(chase->type, chase);
    const struct Case {
        const char* name;
        FiClass* cls;
        qiCameraItem* expected;
    } cases[] = {
        {"CAM_GeneratedTrack", nullptr, generated},
        {"CAM_GeneratedTrack", qcGeneratedCam::GetStaticClass(), generated},
        {"CAM_GeneratedTrack", qiCameraItem::GetStaticClass(), generated},
        {"CAM_GeneratedTrack", qcChaseCam::GetStaticClass(), nullptr},  // not of that class
        {"", qcGeneratedCam::GetStaticClass(), generated},                // any name, by class
        {"", qcChaseCam::GetStaticClass(), chase},
        {"", nullptr, nullptr},
        {"CAM_Missing", nullptr, nullptr},
        {"CAM_TrackFixed", nullptr, nullptr},  // no track-fixed camera
        {"CAM_TrackDolly", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(director.FindCamera(FcString(c.name), c.cls, nullptr), c.expected) << c.name;
    }
    // Detaching empties the map but leaves the cameras to their owner, here the test, which
    // destroys them below.
    director.DetachTrack();
    EXPECT_EQ(director.track_cameras.GetCount(), 0u);
    EXPECT_EQ(director.FindCamera(FcString("CAM_GeneratedTrack"), nullptr, nullptr), nullptr);
    generated->Destroy();
    chase->Destroy();
}

// Fills the shot with values that differ from the cleared ones before each reset, so that a field
// left untouched shows up as a failure.
TEST(CameraDirector, ResetSetModeAndForgetTargetClearTheShot)
{
    qcCameraDirector director;
    qcChaseCam* camera = qcChaseCam::Create();
    director.context.camera = camera;
    director.context.duration = 3.0f;
    director.context.elapsed = 2.0f;
    director.finished = 1;
    director.mode = qcCameraDirector::kInGame;
    director.shot_state.list = 1;
    director.shot_state.shot = 2;
    director.Reset();
    EXPECT_EQ(director.context.camera, nullptr);
    EXPECT_EQ(director.context.duration, 0.0f);
    EXPECT_EQ(director.context.elapsed, 0.0f);
    EXPECT_EQ(director.finished, 0);
    EXPECT_EQ(director.mode, u32(qcCameraDirector::kPreRace));
    EXPECT_EQ(director.shot_state.list, -1);

    // Reset has already put the list at -1, so it is set to 5 again to show that SetMode clears it
    // by itself.
    director.manual_replay = 1;
    director.shot_state.list = 5;
    director.SetMode(qcCameraDirector::kEventDriven);
    EXPECT_EQ(director.mode, u32(qcCameraDirector::kEventDriven));
    EXPECT_EQ(director.manual_replay, 0);
    EXPECT_EQ(director.shot_state.list, -1);

    // Forgetting a blade no shot aims at still resets the own shot.
    director.shot_state.list = 5;
    director.ForgetTarget(nullptr);
    EXPECT_EQ(director.shot_state.list, -1);
    camera->Destroy();
}

// Aims one shot at two blades and forgets them in turn, since losing the second target and losing
// the first have different results.
TEST(CameraDirector, ForgettingABladeDropsWhatAimsAtIt)
{
    qcCameraDirector director;
    qcBladeProxy* first = qcBladeProxy::Create();
    qcBladeProxy* second = qcBladeProxy::Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    qcChaseCam* camera = qcChaseCam::Create();
    qsShotState state;
    // Refills the whole context, because each ForgetTarget call clears part of it and the second
    // case must start from a complete shot again.
    const auto aim = [&] {
        director.context.camera = camera;
        director.context.target = first;
        director.context.target_blade = first;
        director.context.second_target = second;
        director.context.second_target_blade = second;
        director.context.duration = 2.0f;
        director.context.shot_state = &state;
    };
    // The second target only: the first stays, with the camera.
    aim();
    // The link to the shot state goes as well, although the camera and the first target stay.
    director.ForgetTarget(second);
    EXPECT_EQ(director.context.target, first);
    EXPECT_EQ(director.context.camera, camera);
    EXPECT_EQ(director.context.second_target, nullptr);
    EXPECT_EQ(director.context.second_target_blade, nullptr);
    EXPECT_EQ(director.context.shot_state, nullptr);
    // The first target: the whole shot goes.
    aim();
    // Forgetting the first target also drops the second one, although that blade was not the one
    // forgotten.
    director.ForgetTarget(first);
    EXPECT_EQ(director.context.target, nullptr);
    EXPECT_EQ(director.context.target_blade, nullptr);
    EXPECT_EQ(director.context.camera, nullptr);
    EXPECT_EQ(director.context.duration, 0.0f);
    EXPECT_EQ(director.context.second_target, nullptr);
    // A shot state keeps a target only while it has a camera.
    EXPECT_FALSE(state.SetTarget(first));
    state.camera = camera;
    EXPECT_TRUE(state.SetTarget(second));
    EXPECT_EQ(state.target, second);
    camera->Destroy();
    first->Destroy();
    second->Destroy();
}

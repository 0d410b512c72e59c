// The director's 27 shot lists: their totals, what each kind of shot holds,
// the preset that named shots carry over from the generated shot before
// them, and the finish line written into the three shots that stand on it.
#include "cameras/motion/qsGeneratedCameraState.h"
#include "cameras/qcCameraDirector.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShotLists, TitlesCountsAndTotals)
{
    qcCameraDirector director;
    ASSERT_TRUE(director.IsBuilt());
    const struct Case {
        u32 list;
        const char* title;
        u32 count;
        float total;
    } cases[] = {
        {0, "In-game debug build cameras", 5, 0.0f},
        {1, "In-game cameras", 4, 0.0f},
        {2, "Manual replay cameras", 5, 0.0f},  // its last shot is endless
        {3, "Replay blade cameras", 10, 21.0f},
        {5, "Replay track cameras", 19, 57.0f},
        {10, "Quick race pre-race shot list", 12, 0.0f},
        {11, "Post-race shot list", 3, 0.0f},
        {14, "Gesture Event", 1, 1.5f},
        {15, "Win Event", 3, 12.0f},
        {21, "Blade destroyed in replay", 3, 6.4f},
        {22, "Debugging purposes", 0, 0.0f},
        {25, "Blade destroyed", 5, 32.5f},
        {26, "Short blade explosions", 5, 16.0f},
    };
    for (const Case& c : cases) {
        const qsCameraShotList& list = director.lists[c.list];
        EXPECT_EQ(list.title, FcString(c.title)) << c.list;
        EXPECT_EQ(list.shots.count, c.count) << c.list;
        EXPECT_NEAR(list.total_duration, c.total, 1e-5f) << c.list;
        EXPECT_EQ(list.current, -1) << c.list;
    }
}

TEST(ShotLists, TotalRestartsAtEveryEndlessShot)
{
    qsCameraShotList list;
    const float durations[] = {2.0f, 0.0f, 3.0f, -1.0f, 1.5f};
    for (float d : durations) {
        qsCameraShot shot;
        shot.duration = d;
        ASSERT_TRUE(list.Add(shot));
    }
    list.ComputeTotalDuration();
    // The 2 is dropped at the endless shot; a negative duration counts.
    EXPECT_FLOAT_EQ(list.total_duration, 3.5f);
}

TEST(ShotLists, ShotsHoldTheirCameraTargetsAndBlocks)
{
    qcCameraDirector director;
    const struct Case {
        u32 list;
        u32 shot;
        const char* type;
        float duration;
        u32 first;
        u32 second;
        u8 own;
        s32 source;
        u32 motion_type;
        u32 kind;
        u32 space;
        float framing;
    } cases[] = {
        {1, 1, "CAM_Chase", 0, 0, 0, 0, -1, 0, 0, 2, 0.25f},
        {9, 0, "Random", 0, 1, 0, 1, 7, 0, 0, 2, 0.25f},
        {10, 3, "Random", 0, 4, 22, 1, 8, 0, 0, 2, 0.25f},
        {5, 1, "CAM_GeneratedTrack", 3, 13, 13, 1, -1, 2, 1, 2, 0.5f},
        {12, 1, "CAM_GeneratedTrack", 2, 13, 14, 1, -1, 6, 0, 2, 0.75f},
        {25, 4, "CAM_GeneratedTrack", 6.5f, 13, 13, 1, -1, 2, 0, 2, 0.5f},
        {20, 1, "CAM_CloseUpFace", 1, 14, 13, 1, -1, 0, 0, 2, 0.25f},
    };
    for (const Case& c : cases) {
        const qsCameraShot& s = director.lists[c.list].shots[c.shot];
        const std::string at = std::to_string(c.list) + "/" + std::to_string(c.shot);
        EXPECT_EQ(s.type_name, FcString(c.type)) << at;
        EXPECT_FLOAT_EQ(s.duration, c.duration) << at;
        EXPECT_EQ(s.first_target, c.first) << at;
        EXPECT_EQ(s.second_target, c.second) << at;
        EXPECT_EQ(s.own_provider, c.own) << at;
        EXPECT_EQ(s.source_list, c.source) << at;
        EXPECT_EQ(s.block.motion_type, c.motion_type) << at;
        EXPECT_EQ(s.block.shot_kind, c.kind) << at;
        EXPECT_EQ(s.block.camera_space, c.space) << at;
        EXPECT_FLOAT_EQ(s.block.framing_size, c.framing) << at;
    }
    // The random fraction of a block stays in the list (G2's look spec).
    EXPECT_EQ(director.lists[5].shots[1].block.look.across, -1.0f);
    EXPECT_EQ(director.lists[5].shots[1].block.camera.start_offset, -1000.0f);
}

TEST(ShotLists, NamedShotsCarryThePresetOfTheGeneratedShotBuiltBeforeThem)
{
    qcCameraDirector director;
    const struct Case {
        u32 list;
        u32 shot;
        u32 preset;
    } cases[] = {
        {1, 0, 0},   // before any generated shot
        {5, 0, 0},
        {5, 1, 13},  // generated: its own
        {5, 18, 11},
        {7, 0, 7},   // after list 6's track overview (preset 7)
        {8, 6, 7},
        {9, 0, 7},
        {10, 11, 7},
        {11, 0, 2},
        {11, 1, 2},
        {11, 2, 2},
        {12, 0, 2},
        {12, 1, 12},
        {14, 0, 11},  // list 13 ends on a generated shot of preset 11
        {20, 1, 11},
        {21, 0, 15},  // built after lists 25 and 26
        {21, 2, 13},
        {23, 0, 11},  // built after list 13
        {24, 1, 12},  // built after list 12
        {25, 0, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(director.lists[c.list].shots[c.shot].preset, c.preset) << c.list << "/" << c.shot;
    }
}

TEST(ShotLists, TheFinishLineGoesIntoTheThreeShotsThatStandOnIt)
{
    qcCameraDirector director;
    // Before the director is told, G12's offsets are 0: lap distance 0.
    EXPECT_EQ(director.lists[11].shots[0].block.camera.start_offset, 0.0f);
    director.SetFinishLinePosition(2.5f);
    const struct Case {
        u32 list;
        u32 shot;
        float offset;
    } cases[] = {
        {11, 0, 300.0f}, {15, 0, 300.0f}, {16, 1, 300.0f},
        {5, 1, -1000.0f},  // other shots keep their own
        {13, 0, -100.0f},
    };
    for (const Case& c : cases) {
        const qsCameraPointSpec& spec = director.lists[c.list].shots[c.shot].block.camera;
        EXPECT_FLOAT_EQ(spec.start_offset, c.offset) << c.list << "/" << c.shot;
        if (c.offset == 300.0f) {
            EXPECT_FLOAT_EQ(spec.end_offset, 300.0f) << c.list << "/" << c.shot;
        }
    }
}

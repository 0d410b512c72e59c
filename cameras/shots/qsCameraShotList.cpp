/*
 * Fills the director's shot lists from one fixed table and works out how long each list lasts.
 * BuildCameraShotLists titles the lists, turns each table row into a shot through one shared
 * scratch shot, adds it to the list the row names and then has the lists sum their durations.
 * Replay event scheduling reads these totals to decide until when another event may replace a
 * pending one. The order of the rows matters, because the scratch shot carries a preset from row
 * to row.
 */
#include "cameras/shots/qsCameraShotList.h"

#include "core/object/FcModuleRegistry.h"
#include "scene/items/FiCameraItem.h"

// False when the array could not take the shot, which makes BuildCameraShotLists give up the whole
// build.
bool qsCameraShotList::Add(const qsCameraShot& shot)
{
    return shots.Add(shot) != nullptr;
}

// Sums the shots in order but starts again at each shot of duration 0, so the total covers only
// what follows the last of these. List 11 with 3, 5 and 0 ends at 0; list 7 with 5, 2 and 3 gives
// 10; an empty list gives 0. It must run again after shots are added, as Add leaves the total
// alone.
void qsCameraShotList::ComputeTotalDuration()
{
    float total = 0.0f;
    for (u32 i = 0; i < shots.count; ++i) {
        // A shot of 0 does not end by time, so the seconds before it say nothing about the list's
        // length. In list 2 the sum reaches 3 at the fourth shot and the last 0 clears it.
        if (shots[i].duration == 0.0f) {
            total = 0.0f;
        }
        // A Random shot counts with its own row's duration, not with those of its source list:
        // list 14 totals 1.5 although the shots of list 23 last 4 each. Negative durations are
        // added as they stand, so a single shot of -1 would total -1, which UpdateEventSchedule
        // takes as no limit.
        total += shots[i].duration;
    }
    total_duration = total;
}

namespace {

// One row of the lists below. A named shot gives its camera class by name
// (null: any camera); a generated shot gives its block (G0 to G17), its kind
// and its preset. Every shot is built through one scratch shot, so a named
// shot keeps the preset of the generated shot built before it (its own
// preset column is not read). The lists are built in the order of the rows,
// which puts the source lists 24 and 23 after lists 12 and 13 and lists 25
// and 26 before list 21: the presets of their named shots depend on it.
struct ShotRow {
    // Used as an index into the lists without a check, so it must stay below kCameraShotListCount.
    // Rows with the same number become shots of one list in table order, so the first of them is
    // shot 0, where events start.
    u32 list;
    const char* type;       // null for a generated shot
    const char* cls;        // camera class name; null for any camera
    float duration;
    // Values of qsCameraShot::Selector. 13 and 14 aim first at the shot's own blade, then at the
    // other; list 20 swaps them to show the second blade of a collision. In list 10, 1 to 12 are
    // player selectors plus one, so 1 stands for selector 0.
    u32 first;
    u32 second;
    // False only in lists 0 to 2 and for the tracking camera of list 5.
    bool own;
    // The list a Random shot draws from; kNone in the other rows. The lists named here, 7, 8, 23,
    // 24 and 26, hold no Random rows themselves, so one draw reaches a real camera. Generated rows
    // do not read this column.
    s32 source;
    // Must be set in a row whose type is null: it is cast to unsigned before the built-in block is
    // fetched, so -1 would turn into a huge index. Named rows do not read it.
    s32 block;              // generated shots
    // Replaces the shot kind that SetGenerated stores first. As the rows are built as track
    // cameras, 1 repeats that default, while 0, used by the two shots and the explosion cameras,
    // gives a shot without shake.
    s32 kind;
    // The two shot of list 12 puts 12 into the scratch shot, and both face shots of list 24, built
    // next, keep that 12. Moved behind list 13 they would get 11. Named shots before the first
    // generated row in list 5 keep the default of 0.
    u32 preset;
    const char* text;
};

// Fills columns a row does not use. The shots understand the same value: -1 as source_list means
// no source, and as kind it tells SetGenerated to keep its default.
constexpr s32 kNone = -1;

// clang-format off
const ShotRow kRows[] = {
    {0, "CAM_Head", "qcHeadCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Head camera"},
    {0, "CAM_Chase", "qcChaseCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Chase camera"},
    {0, "CAM_Bumper", "qcBumperCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Bumper camera"},
    {0, "CAM_Cockpit", "qcCockpitCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "In cockpit camera"},
    {0, "CAM_Fly", "qcFlyCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Debug fly around camera"},

    {1, "CAM_Head", "qcHeadCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Head camera"},
    {1, "CAM_Chase", "qcChaseCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Chase camera"},
    {1, "CAM_Bumper", "qcBumperCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Bumper camera"},
    {1, "CAM_Cockpit", "qcCockpitCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "In cockpit camera"},

    {2, "CAM_Head", "qcHeadCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Head camera"},
    {2, "CAM_Cockpit", "qcCockpitCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "In cockpit camera"},
    {2, "CAM_Chase", "qcChaseCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Chase camera"},
    {2, "CAM_Bumper", "qcBumperCam", 3, 0, 0, false, kNone, kNone, kNone, 0, "Bumper camera"},
    {2, "CAM_Tracking", "qcTrackingCam", 0, 0, 0, false, kNone, kNone, kNone, 0, "Tracking camera"},

    {3, "CAM_Bumper", "qcBumperCam", 3, 13, 14, true, kNone, kNone, kNone, 0, "Bumper camera"},
    {3, "CAM_LeftShoulder", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Left shoulder camera"},
    {3, "CAM_RightShoulder", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Right shoulder camera"},
    {3, "CAM_FlySide", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Flyover the side camera"},
    {3, "CAM_FlyOver", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Flyover the top camera"},
    {3, "CAM_FlyUnder", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Flyunder the bottom camera"},
    {3, "CAM_NoseCross", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Cross the nose sidewards"},
    {3, "CAM_NoseUp", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Cross the nose upward"},
    {3, "CAM_BackCross", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Cross the back sidewards"},
    {3, "CAM_BackUp", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Cross teh back upward"},

    {4, "CAM_FlyOver", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Flyover the top camera"},
    {4, "CAM_NoseCross", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Cross the nose sidewards"},
    {4, "CAM_BackCross", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Cross the back sidewards"},

    {5, "CAM_Tracking", "qcTrackingCam", 3, 0, 0, false, kNone, kNone, kNone, 0, "Tracking camera"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 2, 1, 13, "Fast tracking, delayed zoom, mid track positioned reverse dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 3, 1, 13, "Fast tracking, delayed zoom, mid track positioned forward dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 4, 1, 5, "Fast tracking, delayed zoom, RHS, reverse dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 7, 1, 5, "Fast tracking, delayed zoom, RHS, forward dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 4, 1, 5, "Fast tracking, delayed zoom, LHS, reverse dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 5, 1, 5, "Fast tracking, delayed zoom, LHS, forward dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 8, 1, 16, "Very fast tracking, blade line positioned, raised forward drop cam"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 9, 1, 16, "Very fast tracking, LHS, mid height, forward drop cam"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 10, 1, 11, "Very fast tracking, blade line positioned, track level forward drop cam"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 2, 1, 14, "Fast tracking, delayed zoom, mid track positioned reverse dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 3, 1, 14, "Fast tracking, delayed zoom, mid track positioned forward dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 4, 1, 4, "Fast tracking, delayed zoom, RHS, reverse dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 7, 1, 4, "Fast tracking, delayed zoom, RHS, forward dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 4, 1, 4, "Fast tracking, delayed zoom, LHS, reverse dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 5, 1, 4, "Fast tracking, delayed zoom, LHS, forward dolly"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 8, 1, 14, "Very fast tracking, blade line positioned, raised forward drop cam"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 9, 1, 14, "Very fast tracking, LHS, mid height, forward drop cam"},
    {5, nullptr, nullptr, 3, 13, 13, true, kNone, 10, 1, 11, "Very fast tracking, blade line positioned, track level forward drop cam"},

    {6, nullptr, nullptr, 0, 1, 0, true, kNone, 1, 1, 7, "Track overview, random track X-axis position, moving reverse dolly"},

    {7, "CAM_FlyOver", nullptr, 5, 13, 13, true, kNone, kNone, kNone, 0, "Flyover the top camera"},
    {7, "CAM_NoseCross", nullptr, 2, 13, 13, true, kNone, kNone, kNone, 0, "Cross the nose sidewards"},
    {7, "CAM_BackCross", nullptr, 3, 13, 13, true, kNone, kNone, kNone, 0, "Cross the back sidewards"},

    {8, "CAM_FlySide", nullptr, 5, 13, 13, true, kNone, kNone, kNone, 0, "Flyover the side camera"},
    {8, "CAM_FlyOver", nullptr, 5, 13, 13, true, kNone, kNone, kNone, 0, "Flyover the top camera"},
    {8, "CAM_FlyUnder", nullptr, 1, 13, 14, true, kNone, kNone, kNone, 0, "Flyunder the bottom camera"},
    {8, "CAM_NoseCross", nullptr, 2, 13, 13, true, kNone, kNone, kNone, 0, "Cross the nose sidewards"},
    {8, "CAM_NoseUp", nullptr, 3, 13, 13, true, kNone, kNone, kNone, 0, "Cross the nose upward"},
    {8, "CAM_BackCross", nullptr, 3, 13, 13, true, kNone, kNone, kNone, 0, "Cross the back sidewards"},
    {8, "CAM_BackUp", nullptr, 3, 13, 13, true, kNone, kNone, kNone, 0, "Cross teh back upward"},

    {9, "Random", nullptr, 0, 1, 0, true, 7, kNone, kNone, 0, "Random selection from pre race blade cameras"},

    {10, "Random", nullptr, 0, 1, 20, true, 7, kNone, kNone, 0, "Random selection from pre race for 1st player"},
    {10, "Random", nullptr, 0, 2, 21, true, 7, kNone, kNone, 0, "Random selection from pre race for 2nd player"},
    {10, "Random", nullptr, 0, 3, 22, true, 7, kNone, kNone, 0, "Random selection from pre race for 3rd player"},
    {10, "Random", nullptr, 0, 4, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 4th player"},
    {10, "Random", nullptr, 0, 5, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 5th player"},
    {10, "Random", nullptr, 0, 6, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 6th player"},
    {10, "Random", nullptr, 0, 7, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 1st player"},
    {10, "Random", nullptr, 0, 8, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 1st player"},
    {10, "Random", nullptr, 0, 9, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 1st player"},
    {10, "Random", nullptr, 0, 10, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 1st player"},
    {10, "Random", nullptr, 0, 11, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 1st player"},
    {10, "Random", nullptr, 0, 12, 22, true, 8, kNone, kNone, 0, "Random selection from pre race for 1st player"},

    {11, nullptr, nullptr, 3, 15, 15, true, kNone, 12, 1, 2, "Finish line fast zoom tracking camera"},
    {11, "CAM_CharacterPan", nullptr, 5, 15, 15, true, kNone, kNone, kNone, 0, "Character pan"},
    {11, "CAM_Tracking", nullptr, 0, 15, 15, true, kNone, kNone, kNone, 0, "Infinite tracking camera"},

    {12, "Random", nullptr, 1, 13, 14, true, 24, kNone, kNone, 0, "Random selection from face shots"},
    {12, nullptr, nullptr, 2, 13, 14, true, kNone, 0, 0, 12, "Two shot, overtaker, overtaken"},

    {24, "CAM_CloseUpFace", nullptr, 1, 13, 14, true, kNone, kNone, kNone, 0, "Static close up of face"},
    {24, "CAM_CharacterPan", nullptr, 1, 13, 14, true, kNone, kNone, kNone, 0, "Character pan"},

    {13, nullptr, nullptr, 1, 13, 14, true, kNone, 4, 1, 11, "Fast zoom, forward tracking dolly on new leader to be"},
    {13, nullptr, nullptr, 2, 13, 14, true, kNone, 0, 0, 12, "Two shot, leader, previous leader"},
    {13, nullptr, nullptr, 1, 13, 14, true, kNone, 5, 1, 11, "Fast zoom, reverse tracking dolly on new leader"},

    {23, "CAM_GestureCamLeft", nullptr, 4, 13, 14, true, kNone, kNone, kNone, 0, "Left gesture camera"},
    {23, "CAM_GestureCamRight", nullptr, 4, 13, 14, true, kNone, kNone, kNone, 0, "Right gesture camera"},

    {14, "Random", nullptr, 1.5f, 13, 14, true, 23, kNone, kNone, 0, "Random selection from gesture shots"},

    {15, nullptr, nullptr, 3, 13, 14, true, kNone, 12, 1, 11, "Finish line tracking camera"},
    {15, "CAM_CloseUpFace", nullptr, 3, 13, 14, true, kNone, kNone, kNone, 0, "Close up of the face while win gesturing"},
    {15, "CAM_Tracking", "qcTrackingCam", 6, 13, 14, true, kNone, kNone, kNone, 0, "Tracking camera"},

    {16, "Random", nullptr, 1, 13, 14, true, 24, kNone, kNone, 0, "Random selection from face shots"},
    {16, nullptr, nullptr, 2, 13, 14, true, kNone, 12, 1, 11, "Grid line tracking of lapping blade"},

    {17, "Random", nullptr, 1, 13, 14, true, 24, kNone, kNone, 0, "Random selection from face shots"},
    {17, "CAM_AfterBurner", nullptr, 1.5f, 13, 14, true, kNone, kNone, kNone, 0, "Aftrburner shot"},

    {18, "Random", nullptr, 1, 13, 14, true, 24, kNone, kNone, 0, "Random selection from face shots"},
    {18, "CAM_GestureCamRight", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Look from right to left for slam"},

    {19, "Random", nullptr, 1, 13, 14, true, 24, kNone, kNone, 0, "Random selection from face shots"},
    {19, "CAM_GestureCamLeft", nullptr, 2, 13, 14, true, kNone, kNone, kNone, 0, "Look from left to right for slam"},

    {20, "Random", nullptr, 1, 13, 14, true, 24, kNone, kNone, 0, "Random selection from face shots"},
    {20, "CAM_CloseUpFace", nullptr, 1, 14, 13, true, kNone, kNone, kNone, 0, "Close up of player 2"},
    {20, nullptr, nullptr, 2, 14, 13, true, kNone, 0, 0, 12, "Two shot of the collision"},

    {25, nullptr, nullptr, 6.5f, 13, 13, true, kNone, 13, 0, 15, "GS_AIExplosionCam1 high left of blade."},
    {25, nullptr, nullptr, 6.5f, 13, 13, true, kNone, 14, 0, 15, "GS_AIExplosionCam2 mid height left of blade"},
    {25, nullptr, nullptr, 6.5f, 13, 13, true, kNone, 15, 0, 15, "GS_AIExplosionCam3 low height left of blade."},
    {25, nullptr, nullptr, 6.5f, 13, 13, true, kNone, 16, 0, 15, "GS_AIExplosionCam4 dolly cam following blade to left."},
    {25, nullptr, nullptr, 6.5f, 13, 13, true, kNone, 17, 0, 15, "GS_AIExplosionCam5 Dolly cam in front of blade."},

    {26, nullptr, nullptr, 3.2f, 13, 13, true, kNone, 13, 0, 15, "GS_AIExplosionCam1 high left of blade."},
    {26, nullptr, nullptr, 3.2f, 13, 13, true, kNone, 14, 0, 15, "GS_AIExplosionCam2 mid height left of blade"},
    {26, nullptr, nullptr, 3.2f, 13, 13, true, kNone, 15, 0, 15, "GS_AIExplosionCam3 low height left of blade."},
    {26, nullptr, nullptr, 3.2f, 13, 13, true, kNone, 16, 0, 15, "GS_AIExplosionCam4 dolly cam following blade to left."},
    {26, nullptr, nullptr, 3.2f, 13, 13, true, kNone, 17, 0, 15, "GS_AIExplosionCam5 Dolly cam in front of blade."},

    {21, "Random", nullptr, 1, 13, 14, true, 24, kNone, kNone, 0, "Random selection from face shots"},
    {21, nullptr, nullptr, 2, 13, 14, true, kNone, 7, 1, 13, "Fast tracking, delayed zoom, RHS, forward dolly"},
    {21, "Random", nullptr, 3.4f, 13, 13, true, 26, kNone, kNone, 0, "Random explosion"},
};
// clang-format on

const char* const kTitles[kCameraShotListCount] = {
    "In-game debug build cameras",
    "In-game cameras",
    "Manual replay cameras",
    "Replay blade cameras",
    "Replay blade cameras limited for pre-antigrav",
    "Replay track cameras",
    "Track establishing shot list",
    "Pre-race blade cameras for random distribution prior to anti-grav",
    "Pre-race blade cameras for random distribution",
    "Practice mode pre-race shot list",
    "Quick race pre-race shot list",
    "Post-race shot list",
    "Overtake event",
    "Change of Leader",
    "Gesture Event",
    "Win Event",
    "Completed Lap Event",
    "Power Boost Event",
    "Power Slam Left Event",
    "Power Slam Right Event",
    "Blade blade collision",
    "Blade destroyed in replay",
    "Debugging purposes",
    "Gesture Shots",
    "Various face shots",
    "Blade destroyed",
    "Short blade explosions",
};

} // namespace

// Expects empty lists, since it adds to what they hold: a second call on the same lists would
// append the shots again. On false the lists are only partly filled and their totals have not been
// worked out.
bool BuildCameraShotLists(qsCameraShotList (&lists)[kCameraShotListCount])
{
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    FiClass* anyCamera = FiCameraItem::GetStaticClass();
    // Also covers list 22, for which the table has no rows: it gets a title but no shots, and a
    // total of 0.
    for (u32 i = 0; i < kCameraShotListCount; ++i) {
        lists[i].title = FcString(kTitles[i]);
    }
    // Must live outside the loop: a new shot for each row would start with preset 0 and lose the
    // preset that named shots take over.
    qsCameraShot scratch;
    // Sorting the rows by list number would change presets. List 21's opening face shot has preset
    // 15 from list 26, built just before it; placed after list 20 it would get 12.
    for (const ShotRow& row : kRows) {
        if (row.type != nullptr) {
            // A camera class not registered (yet) leaves the shot without
            // one: the provider then matches the type name alone.
            FiClass* cls = row.cls != nullptr ? registry->FindClass(row.cls) : anyCamera;
            // The class is looked up once, here, so one registered later is not picked up until
            // the lists are built again. Set writes a fresh block, so only the preset of an
            // earlier generated shot stays.
            scratch.Set(cls, row.type, row.text, row.duration, row.first, row.second, row.own, row.source);
        } else {
            // The false asks for the track's generated camera in every row, even where the text
            // speaks of a blade. SetGenerated supplies class, type name and source list itself.
            scratch.SetGenerated(row.text, qsGeneratedCameraBlock::BuiltIn(static_cast<u32>(row.block)), row.preset,
                                 row.duration, false, row.first, row.second, row.own, row.kind);
        }
        if (!lists[row.list].Add(scratch)) {
            return false;
        }
    }
    // Runs last because a total is right only once its list has all its shots.
    for (qsCameraShotList& list : lists) {
        list.ComputeTotalDuration();
    }
    return true;
}

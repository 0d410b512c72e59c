/*
 * Checks the track objects: the fields they reflect, who owns what after a clone, what PostLoad
 * changes, what Validate refuses, and how the edge curves are built and evaluated. The track tests
 * start from MakeStraightTrack(segments, sections per segment), alter or clone the result, and
 * destroy it by hand at the end. Ownership is measured with the live-instance counters of the
 * segment and AI section classes, compared with a count taken earlier in the same test. For the
 * edge curves the order matters: PostLoad shifts the planes, BuildTrackEdgeCurves works from the
 * shifted ones, and EvaluateTrackEdges then reads the curves.
 */
#include "sim/track/qcCommonTrack.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// The counter belongs to the class and not to one track, so callers take it before building
// anything and compare against that number instead of zero.
u32 LiveSections()
{
    return qcAISegment::GetStaticClass()->GetLiveInstances();
}

u32 LiveSegments()
{
    return qcTrackSegment::GetStaticClass()->GetLiveInstances();
}

// Follows the descriptor chain from its head and puts a space after each name, the last one
// included, which is why the expected strings end in a space. A class without fields gives an
// empty string.
std::string Names(const FiClass* c)
{
    std::string names;
    for (const FcFieldDescriptor* field = c->GetFields(); field != nullptr; field = field->GetNext()) {
        names += field->GetName();
        names += ' ';
    }
    return names;
}

}  // namespace

// One string per class pins names and order together: a field added, dropped, renamed or moved
// changes the string.
TEST(TrackClasses, ReflectedFieldsInFileOrder)
{
    EXPECT_EQ(Names(qcTrackContainer::GetStaticClass()), "p_first_segment p_client_track p_server_track p_common_track ");
    EXPECT_EQ(Names(qcCommonTrack::GetStaticClass()), "collision_vertices segments ai_track_length ai_start_finish_z ");
    EXPECT_EQ(Names(qcTrackSegment::GetStaticClass()),
              "index p_next p_prev collision_tris collision_packet exit_plane bounding_box bounding_sphere "
              "ai_segments box obstacles ");
    EXPECT_STREQ(qcTrackSegment::GetStaticClass()->GetModule()->name, "Quintavale");
}

TEST(qcTrackSegment, ConstructedEmptyFacingForward)
{
    // Before anything is loaded, the exit plane already has a unit normal, and the box is marked
    // invalid so that it can't pass for a point at the origin.
    qcTrackSegment* segment = qcTrackSegment::Create();
    EXPECT_EQ(segment->exit_plane.n, (FcVector{0, 0, 1}));
    EXPECT_EQ(segment->exit_plane.d, 0.0f);
    EXPECT_FALSE(segment->bounding_box.valid);
    EXPECT_EQ(segment->bounding_sphere, FcBoundingSphere{});
    EXPECT_EQ(segment->GetFirstAISegment(), nullptr);
    segment->Destroy();
}

TEST(qcTrackSegment, DestroyingASegmentDestroysItsSectionsAndACopyOwnsItsOwn)
{
    const u32 before = LiveSections();
    qcCommonTrack* track = MakeStraightTrack(3, 2);
    qcTrackSegment* segment = track->segments[1];
    // Three segments of two sections make 6. The clone of one segment adds 2 of its own, giving 8
    // below, and destroying it must bring the count back to 6.
    EXPECT_EQ(LiveSections(), before + 6);

    qcTrackSegment* copy = CastObject<qcTrackSegment>(segment->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(LiveSections(), before + 8);
    ASSERT_EQ(copy->ai_segments.count, 2u);
    EXPECT_NE(copy->ai_segments[0], segment->ai_segments[0]);
    // Links inside the list lead to the copies; links out of it to the neighbours.
    EXPECT_EQ(copy->ai_segments[0]->p_next, copy->ai_segments[1]);
    EXPECT_EQ(copy->ai_segments[1]->p_prev, copy->ai_segments[0]);
    // The clone's outer links still lead into the original track, so they are good only as long as
    // that track lives. The test therefore destroys the clone first.
    EXPECT_EQ(copy->ai_segments[0]->p_prev, track->segments[0]->ai_segments[1]);
    EXPECT_EQ(copy->ai_segments[1]->p_next, track->segments[2]->ai_segments[0]);
    EXPECT_EQ(copy->p_next, segment->p_next);
    // A different array with equal content: the triangles are copied, so destroying the clone
    // can't free the array of the original.
    EXPECT_NE(copy->collision_tris.items, segment->collision_tris.items);
    EXPECT_EQ(copy->collision_tris[1], segment->collision_tris[1]);

    copy->Destroy();
    EXPECT_EQ(LiveSections(), before + 6);
    track->Destroy();
    EXPECT_EQ(LiveSections(), before);
}

TEST(qcTrackSegment, ACopyTakesTheBoxCornersOnlyWhenValid)
{
    qcTrackSegment* segment = qcTrackSegment::Create();
    // Set and Clear give a box that once had corners but is no longer valid. Whatever Clear leaves
    // in them, the clone must come out invalid and with xmax 0.
    segment->bounding_box.Set(1, 2, 3, 4, 5, 6);
    segment->bounding_box.Clear();
    qcTrackSegment* copy = CastObject<qcTrackSegment>(segment->Clone());
    EXPECT_FALSE(copy->bounding_box.valid);
    EXPECT_EQ(copy->bounding_box.xmax, 0.0f);
    copy->Destroy();
    segment->Destroy();
}

TEST(qcCommonTrack, ACopyOwnsItsOwnRingsAndBothCanBeDestroyed)
{
    const u32 sectionsBefore = LiveSections();
    const u32 segmentsBefore = LiveSegments();
    qcCommonTrack* track = MakeStraightTrack(4, 3);
    qcCommonTrack* copy = CastObject<qcCommonTrack>(track->Clone());
    ASSERT_NE(copy, nullptr);
    // Four segments of three sections are 4 and 12 objects; with the clone's they are 8 and 24.
    EXPECT_EQ(LiveSegments(), segmentsBefore + 8);
    EXPECT_EQ(LiveSections(), sectionsBefore + 24);

    FcString reason;
    EXPECT_TRUE(copy->Validate(reason)) << reason.GetChars();
    // The copied segments must form a ring among themselves. For i = 3 the next index is (3 + 1) %
    // 4 = 0, so the last one leads back to the first.
    for (u32 i = 0; i < 4; ++i) {
        const qcTrackSegment* segment = copy->segments[i];
        EXPECT_NE(segment, track->segments[i]);
        EXPECT_EQ(segment->p_next, copy->segments[(i + 1) % 4]);
        // Compares each copied section and both its links with all 12 original sections. A single
        // link left on an original would dangle once the original track is destroyed, which
        // happens first below.
        for (const qcAISegment* section : segment->ai_segments) {
            for (const qcTrackSegment* original : track->segments) {
                for (const qcAISegment* other : original->ai_segments) {
                    EXPECT_NE(section, other);
                    EXPECT_NE(section->p_next, other);
                    EXPECT_NE(section->p_prev, other);
                }
            }
        }
    }
    EXPECT_EQ(copy->collision_vertices.count, track->collision_vertices.count);
    EXPECT_EQ(copy->ai_track_length, track->ai_track_length);

    // The original goes first, so the copy has to be torn down without it. Anything the two shared
    // would be gone by then.
    track->Destroy();
    copy->Destroy();
    EXPECT_EQ(LiveSegments(), segmentsBefore);
    EXPECT_EQ(LiveSections(), sectionsBefore);
}

TEST(qcTrackContainer, ACopyRefersToTheSameObjectsAndOwnsNone)
{
    qcCommonTrack* track = MakeStraightTrack(2, 1);
    qcTrackContainer* container = qcTrackContainer::Create();
    container->p_common_track = track;
    container->p_first_segment = track->segments[0];
    qcTrackContainer* copy = CastObject<qcTrackContainer>(container->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->p_common_track, track);
    EXPECT_EQ(copy->p_first_segment, track->segments[0]);
    // Taken while both containers are alive. Destroying them must leave the number as it is,
    // because they refer to the track's segments without owning them; the test itself destroys the
    // track, last.
    const u32 segments = LiveSegments();
    copy->Destroy();
    container->Destroy();
    EXPECT_EQ(LiveSegments(), segments);
    track->Destroy();
}

TEST(qcCommonTrack, PostLoadMovesTheSegmentBoundariesBackByEight)
{
    qcCommonTrack* track = MakeStraightTrack(3, 2);
    // These are copies of the values, since PostLoad changes the planes in place.
    const float exitD = track->segments[1]->exit_plane.d;
    const FcPlane end = track->segments[1]->ai_segments[0]->planes[qcAISegment::kEnd];
    const FcPlane start = track->segments[1]->ai_segments[0]->planes[qcAISegment::kStart];
    const FcPlane secondEnd = track->segments[1]->ai_segments[1]->planes[qcAISegment::kEnd];

    track->PostLoad();
    EXPECT_EQ(track->half_track_length, track->ai_track_length * 0.5f);
    // With n.p + d = 0 and a normal along +z, adding 8 to d moves a plane 8 back: d = -10 lies at
    // z 10, d = -2 at z 2. The end plane changes by -8 instead, which fits a normal facing the
    // other way. The second section's end plane is no part of the shift.
    EXPECT_EQ(track->segments[1]->exit_plane.d, exitD + 8.0f);
    EXPECT_EQ(track->segments[1]->ai_segments[0]->planes[qcAISegment::kEnd].d, end.d - 8.0f);
    EXPECT_EQ(track->segments[1]->ai_segments[0]->planes[qcAISegment::kStart].d, start.d + 8.0f);
    EXPECT_EQ(track->segments[1]->ai_segments[1]->planes[qcAISegment::kEnd], secondEnd);
    // Lengths come from the shifted planes: segment 1's sections now start at
    // z 2 and 15, segment 2's first at 12.
    EXPECT_NEAR(track->segments[1]->ai_segments[0]->length, 13.0f / 120.0f, 1e-6f);
    // From z 2 to z 15 is 13. From z 15 to z 12 is -3, yet the expected length is positive, so the
    // size of the distance counts and not its direction.
    EXPECT_NEAR(track->segments[1]->ai_segments[1]->length, 3.0f / 120.0f, 1e-6f);
    track->Destroy();
}

// The shift is the race's view of the planes: a second PostLoad (an object
// that a text file includes gets one from each reader) leaves it as it is,
// and a save writes the planes as they were read, to the bit.
TEST(qcCommonTrack, TheBoundaryShiftHappensOnceAndASaveWritesThePlanesAsRead)
{
    // Floats near 9 are 2^-20 apart, so 1.00000012 + 8 rounds to 9, and taking 8 off again gives
    // 1, not 1.00000012. A save that merely reversed the shift would fail the byte comparison; the
    // distances as read have to be kept.
    qcCommonTrack* track = MakeStraightTrack(3, 2);
    // Distances whose sum with 8 is not exact in a float.
    track->segments[1]->exit_plane.d = 1.00000012f;
    track->segments[1]->ai_segments[0]->planes[qcAISegment::kEnd].d = -3.14159274f;
    // The reference bytes are written before PostLoad, while the planes still hold the values set
    // above.
    FcMemoryOutputFile before;
    ASSERT_TRUE(WriteBinaryObject(&before, track, qcCommonTrack::GetStaticClass()));

    track->PostLoad();
    const float exitD = track->segments[1]->exit_plane.d;
    const float endD = track->segments[1]->ai_segments[0]->planes[qcAISegment::kEnd].d;
    // If the shift were applied again, the exit distance would go from 9 to 17.
    track->PostLoad();
    EXPECT_EQ(track->segments[1]->exit_plane.d, exitD);
    EXPECT_EQ(track->segments[1]->ai_segments[0]->planes[qcAISegment::kEnd].d, endD);

    FcMemoryOutputFile after;
    ASSERT_TRUE(WriteBinaryObject(&after, track, qcCommonTrack::GetStaticClass()));
    // The sizes must agree first, or memcmp could read past the end of the shorter file.
    ASSERT_EQ(after.GetSize(), before.GetSize());
    EXPECT_EQ(std::memcmp(after.GetData(), before.GetData(), before.GetSize()), 0);
    // The race's values are back once the save is done.
    EXPECT_EQ(track->segments[1]->exit_plane.d, exitD);
    EXPECT_EQ(track->segments[1]->ai_segments[0]->planes[qcAISegment::kEnd].d, endD);
    // A copy saves as the original does.
    qcCommonTrack* copy = CastObject<qcCommonTrack>(track->Clone());
    ASSERT_NE(copy, nullptr);
    FcMemoryOutputFile copied;
    // The clone was made after the shift, so it needs the distances as read as well as the shifted
    // ones. With the shifted ones alone it would write 9 where the original writes 1.00000012.
    ASSERT_TRUE(WriteBinaryObject(&copied, copy, qcCommonTrack::GetStaticClass()));
    ASSERT_EQ(copied.GetSize(), before.GetSize());
    EXPECT_EQ(std::memcmp(copied.GetData(), before.GetData(), before.GetSize()), 0);
    copy->Destroy();
    track->Destroy();
}

TEST(qcCommonTrack, ValidationRefusesWhatCouldBeWalkedOutOfBoundsOrForEver)
{
    // One way to break a valid track. The reason has to contain reasonPart, so a case also fails
    // when Validate refuses the track on some other ground.
    struct Case {
        const char* what;
        std::function<void(qcCommonTrack&)> spoil;
        const char* reasonPart;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values sit just past a limit where there is one: the vertex count is the first index out of
    // range, and five planes are one short of six. The distance -2e6 shows that the limit of
    // 1000000 holds on the negative side too.
    const Case cases[] = {
        {"no segments", [](qcCommonTrack& t) { t.segments.count = 0; }, "no segments"},
        {"lap length 0", [](qcCommonTrack& t) { t.ai_track_length = 0; }, "lap length"},
        {"lap length NaN", [=](qcCommonTrack& t) { t.ai_track_length = nan; }, "lap length"},
        {"vertex index beyond the array",
         [](qcCommonTrack& t) { t.segments[2]->collision_tris[1].indices[2] = static_cast<u16>(t.collision_vertices.count); },
         "triangle 1 of segment 2 uses vertex"},
        {"a section with five planes", [](qcCommonTrack& t) { t.segments[1]->ai_segments[0]->planes.count = 5; },
         "has 5 planes"},
        {"a segment without sections", [](qcCommonTrack& t) { t.segments[0]->ai_segments.count = 0; }, "no AI sections"},
        {"a null section", [](qcCommonTrack& t) { t.segments[0]->ai_segments[1] = nullptr; }, "is missing"},
        {"a null segment link", [](qcCommonTrack& t) { t.segments[3]->p_next = nullptr; }, "segments do not form"},
        // Planes: a unit normal and a distance within reach, however the
        // number was written in a text file (the largest float stands for
        // "1e39" and "1e400", which the text reader limits to it).
        {"an exit plane at NaN", [=](qcCommonTrack& t) { t.segments[2]->exit_plane.d = nan; },
         "segment 2: exit_plane.d is not a number within 1000000 of 0"},
        {"an exit plane beyond reach", [](qcCommonTrack& t) { t.segments[2]->exit_plane.d = 3.4028235e38f; },
         "segment 2: exit_plane.d is not a number within 1000000 of 0"},
        {"an AI plane with an infinite normal",
         [](qcCommonTrack& t) { t.segments[1]->ai_segments[1]->planes[3].n.x = __builtin_inff(); },
         "AI section 1 of segment 1: planes[3].n is not a unit vector"},
        {"a triangle plane without a normal", [](qcCommonTrack& t) { t.segments[3]->collision_tris[1].plane.n = {}; },
         "triangle 1 of segment 3: plane.n is not a unit vector"},
        {"a triangle plane far away", [](qcCommonTrack& t) { t.segments[3]->collision_tris[1].plane.d = -2e6f; },
         "triangle 1 of segment 3: plane.d is not a number within 1000000 of 0"},
        {"segment links not mirrored", [](qcCommonTrack& t) { t.segments[2]->p_prev = t.segments[0]; },
         "segments do not form"},
        {"two segment rings",
         [](qcCommonTrack& t) {
             // Gives the rings 0-1-0 and 2-3-2. Each next link is still mirrored by a prev link,
             // so checking neighbours finds nothing wrong; the fault shows when a walk from
             // segment 0 is back after 2 of 4 segments.
             t.segments[1]->p_next = t.segments[0];
             t.segments[0]->p_prev = t.segments[1];
             t.segments[3]->p_next = t.segments[2];
             t.segments[2]->p_prev = t.segments[3];
         },
         "segments do not form"},
        {"a section ring cut short",
         [](qcCommonTrack& t) {
             // Joins the last section of segment 1 to the first of segment 0, so a walk from there
             // returns after 4 of the 8 sections and misses those of segments 2 and 3.
             qcAISegment* a = t.segments[1]->ai_segments[1];
             qcAISegment* b = t.segments[0]->ai_segments[0];
             a->p_next = b;
             b->p_prev = a;
         },
         "AI sections do not form"},
        {"a section's prev link missing", [](qcCommonTrack& t) { t.segments[2]->ai_segments[1]->p_prev = nullptr; },
         "AI sections do not form"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh track that is shown to be valid first, so the refusal can come
        // from nothing but the spoiling.
        qcCommonTrack* track = MakeStraightTrack(4, 2);
        FcString reason;
        ASSERT_TRUE(track->Validate(reason)) << reason.GetChars();
        // Kept because one case overwrites this pointer with null, and the section could then no
        // longer be reached for cleaning up.
        qcAISegment* spare = track->segments[0]->ai_segments[1];
        c.spoil(*track);
        EXPECT_FALSE(track->Validate(reason)) << c.what;
        EXPECT_NE(std::string(reason.GetChars()).find(c.reasonPart), std::string::npos)
            << c.what << ": " << reason.GetChars();
        // Undo what would make the destructor trip, then clean up.
        track->segments.count = 4;
        // The cases lowered the counts without removing elements, so putting the numbers back is
        // enough: 4 segments, 2 sections, 6 planes. Spoiled links and plane values are left as
        // they are.
        track->segments[0]->ai_segments.count = 2;
        track->segments[0]->ai_segments[1] = spare;
        track->segments[1]->ai_segments[0]->planes.count = 6;
        track->Destroy();
    }
}

TEST(qcCommonTrack, ValidationRefusesObjectsListedTwice)
{
    qcCommonTrack* track = MakeStraightTrack(3, 2);
    FcString reason;
    // Held so that the list can be restored before Destroy. Otherwise segment 1 would be in it
    // twice and this one not at all.
    qcTrackSegment* third = track->segments[2];
    track->segments[2] = track->segments[1];
    EXPECT_FALSE(track->Validate(reason));
    EXPECT_STREQ(reason.GetChars(), "a segment is listed twice");
    track->segments[2] = third;

    qcAISegment* section = third->ai_segments[1];
    // The doubled section belongs to another segment, so a check within one segment's list would
    // miss it.
    third->ai_segments[1] = track->segments[0]->ai_segments[0];
    EXPECT_FALSE(track->Validate(reason));
    EXPECT_STREQ(reason.GetChars(), "an AI section is listed twice");
    third->ai_segments[1] = section;
    EXPECT_TRUE(track->Validate(reason));
    track->Destroy();
}

TEST(qcCommonTrack, EdgeCurvesCloseTheRingAndBlendTheCorners)
{
    qcCommonTrack* track = MakeStraightTrack(3, 2);
    // Has to come before the curves are built: they use the section lengths and shifted planes,
    // and the z of -8 expected below comes from the shift.
    track->PostLoad();
    BuildTrackEdgeCurves(*track);
    float total = 0.0f;
    for (const qcTrackSegment* segment : track->segments) {
        for (const qcAISegment* section : segment->ai_segments) {
            total += section->length;
        }
    }
    // One key for each of the 6 sections and one more at the full length that repeats the first,
    // which is why time 0 and time total must give the same point.
    EXPECT_EQ(track->edge_curves[0].x_or_pitch.keyframes.count, 7u);
    EXPECT_FALSE(track->edge_curves[2].y_or_yaw.changed);
    EXPECT_EQ(track->edge_curves[3].z_or_roll.wrap_mode, FcEnvelope::kRepeat);
    for (int k = 0; k < 4; ++k) {
        ExpectNearVector(track->edge_curves[k].Evaluate(0.0f), track->edge_curves[k].Evaluate(total));
    }

    // Corner (u, v) = (0, 0) of the first section at its start (after the
    // post-load shift its start plane lies at z = -8): x 0, the ceiling y 1.
    const float uv00[2] = {0, 0};
    const float uv11[2] = {1, 1};
    const float middle[2] = {0.5f, 0.5f};
    FcVector out;
    EvaluateTrackEdges(*track, 0.0f, uv00, out);
    ExpectNearVector(out, track->edge_curves[0].Evaluate(0.0f));
    ExpectNearVector(out, {0, 1, -8});
    EvaluateTrackEdges(*track, 0.0f, uv11, out);
    ExpectNearVector(out, track->edge_curves[3].Evaluate(0.0f));
    ExpectNearVector(out, {2, 0, -8});
    // Halfway in u and v the corners blend evenly: x is (0 + 2) / 2 = 1 and y is (1 + 0) / 2 =
    // 0.5.
    EvaluateTrackEdges(*track, 0.0f, middle, out);
    ExpectNearVector(out, {1, 0.5f, -8});
    track->Destroy();
}

TEST(IsStripTrackName, AnywhereInTheName)
{
    struct Case {
        const char* name;
        bool strip;
    };
    // The letters must stand together, at any position: "striped" matches although the word goes
    // on, "stri_p" doesn't, and an empty name is no strip.
    const Case cases[] = {{"strip", true}, {"dragstrip2", true}, {"striped", true}, {"oval", false}, {"", false},
                          {"stri_p", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsStripTrackName(c.name), c.strip) << c.name;
    }
}

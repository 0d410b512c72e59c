/*
 * Builds small track files in memory, reads them back and checks what arrives and what is refused.
 * TrackFile turns a straight track, damaged on request, into bytes; Read passes those bytes to
 * ReadTrack under a chosen name; the tests then look at the current common track, the error text
 * and the number of live objects. The current common track is shared state that outlives a read,
 * so a successful read must be matched by a ReleaseCommonTrack, and the fixture does this for
 * whatever a test still holds.
 */
#include "sim/track/TrackLoading.h"

#include "core/archive/FcRecordingOutputArchive.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "sim/track/qcTrackContainer.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Adds up the live instances of four classes, so comparing the sum before and after a load shows
// whether objects of these kinds were left behind.
u32 LiveObjects()
{
    return qcAISegment::GetStaticClass()->GetLiveInstances() + qcTrackSegment::GetStaticClass()->GetLiveInstances() +
           qcCommonTrack::GetStaticClass()->GetLiveInstances() +
           qcTrackContainer::GetStaticClass()->GetLiveInstances();
}

// The bytes of a track file holding a straight track, spoilt first by the
// given change (none by default).
std::vector<u8> TrackFile(const std::function<void(qcCommonTrack&)>& spoil = nullptr)
{
    qcCommonTrack* track = MakeStraightTrack(4, 2);
    // One obstacle, on segment 1 only, with a different number in each place so that a mix-up of
    // fields shows after reading.
    track->segments[1]->obstacles.Add({1, 2, 3, 4, 5, 6, 7, 8, 9, {}});
    if (spoil) {
        spoil(*track);
    }
    qcTrackContainer* container = qcTrackContainer::Create();
    container->p_common_track = track;
    container->p_first_segment = track->segments[0];
    FcMemoryOutputFile out;
    EXPECT_TRUE(WriteBinaryObject(&out, container, qcTrackContainer::GetStaticClass()));
    // The bytes are copied before the counts are put back below, so the damage stays in the file.
    std::vector<u8> bytes(out.GetData(), out.GetData() + out.GetSize());
    // Undo the spoils that would trip the destructor.
    track->segments.count = 4;
    // Lowering a count left the elements in place, so the old number brings them back: four
    // segments, and six planes to a section.
    track->segments[1]->ai_segments[0]->planes.count = 6;
    container->Destroy();
    track->Destroy();
    return bytes;
}

// The parts last only for this call, while the common track stays current afterwards for the tests
// to inspect.
bool Read(const std::vector<u8>& bytes, const char* name, FcString& error)
{
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    sTrackParts parts;
    return ReadTrack(&file, name, nullptr, nullptr, parts, error);
}

class TrackLoading : public ::testing::Test {
protected:
    // Each successful read holds one reference, and a failed assertion can end a test with some
    // still held, so this releases until no track is current.
    void TearDown() override
    {
        while (qcCommonTrack::GetCurrent() != nullptr) {
            ReleaseCommonTrack();
        }
    }
};

}  // namespace

TEST_F(TrackLoading, ASegmentKeepsEveryFieldThroughAFile)
{
    const std::vector<u8> bytes = TrackFile();
    FcString error;
    ASSERT_TRUE(Read(bytes, "straight", error)) << error.GetChars();
    qcCommonTrack* loaded = qcCommonTrack::GetCurrent();
    // A second, freshly built track to compare with; it has not been through a file or the step
    // after loading.
    qcCommonTrack* original = MakeStraightTrack(4, 2);
    ASSERT_EQ(loaded->segments.count, 4u);
    EXPECT_EQ(loaded->collision_vertices.count, original->collision_vertices.count);
    EXPECT_EQ(loaded->collision_vertices[5], original->collision_vertices[5]);
    EXPECT_EQ(loaded->ai_track_length, original->ai_track_length);
    for (u32 i = 0; i < 4; ++i) {
        const qcTrackSegment& a = *loaded->segments[i];
        const qcTrackSegment& b = *original->segments[i];
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.p_next, loaded->segments[(i + 1) % 4]);
        // Adding 3 modulo 4 steps back by one without going below zero: segment 0 gets 3, segment
        // 1 gets 0.
        EXPECT_EQ(a.p_prev, loaded->segments[(i + 3) % 4]);
        ASSERT_EQ(a.collision_tris.count, b.collision_tris.count);
        EXPECT_EQ(a.collision_tris[1], b.collision_tris[1]);
        // The post-load step moved the exit plane back by 8.
        EXPECT_EQ(a.exit_plane.n, b.exit_plane.n);
        EXPECT_EQ(a.exit_plane.d, b.exit_plane.d + 8.0f);
        EXPECT_EQ(a.bounding_box, b.bounding_box);
        EXPECT_EQ(a.bounding_sphere, b.bounding_sphere);
        EXPECT_EQ(a.box, b.box);
        ASSERT_EQ(a.ai_segments.count, 2u);
        EXPECT_EQ(a.ai_segments[1]->planes[2], b.ai_segments[1]->planes[2]);
        EXPECT_EQ(a.ai_segments[1]->start_z, b.ai_segments[1]->start_z);
        EXPECT_EQ(a.ai_segments[0]->p_next, a.ai_segments[1]);
    }
    ASSERT_EQ(loaded->segments[1]->obstacles.count, 1u);
    // The sixth number given in TrackFile is max_z. Only the box is stored, so flags reads back as
    // 0.
    EXPECT_EQ(loaded->segments[1]->obstacles[0].max_z, 6.0f);
    EXPECT_EQ(loaded->segments[1]->obstacles[0].flags, 0u);
    EXPECT_EQ(loaded->half_track_length, loaded->ai_track_length * 0.5f);
    // This track was never made current, so TearDown would not free it.
    original->Destroy();
}

TEST_F(TrackLoading, TheFilesCollisionPacketIsReadAndDroppedAndWrittenAsZero)
{
    const FcFieldDescriptor* field = qcTrackSegment::GetStaticClass()->GetFields();
    // Walks the linked list of fields by name and ends on null if there is no such field, which
    // the assertion below catches.
    while (field != nullptr && std::string(field->GetName()) != "collision_packet") {
        field = field->GetNext();
    }
    ASSERT_NE(field, nullptr);
    qcTrackSegment* segment = qcTrackSegment::Create();
    FcRecordingOutputArchive out;
    field->Write(segment, out);
    // The archive records its calls as text, so this proves a single 32-bit write of 0 and nothing
    // else.
    EXPECT_STREQ(out.Calls(), "Nat32 0");
    segment->Destroy();
}

TEST_F(TrackLoading, TwoLoadersShareOneCommonTrack)
{
    const std::vector<u8> bytes = TrackFile();
    // Counted after TrackFile has destroyed its own objects, so only the loads can change the
    // number.
    const u32 before = LiveObjects();
    FcString error;
    ASSERT_TRUE(Read(bytes, "straight", error)) << error.GetChars();
    qcCommonTrack* first = qcCommonTrack::GetCurrent();
    const u32 afterOne = LiveObjects();
    ASSERT_TRUE(Read(bytes, "straight", error)) << error.GetChars();
    EXPECT_EQ(qcCommonTrack::GetCurrent(), first);
    EXPECT_EQ(first->reference_count, 2u);
    EXPECT_EQ(LiveObjects(), afterOne) << "the second load reads no common track or segments";

    ReleaseCommonTrack();
    // The first release only takes the count from 2 to 1, so the track must stay current; the
    // second one ends it.
    EXPECT_EQ(qcCommonTrack::GetCurrent(), first);
    ReleaseCommonTrack();
    EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
    EXPECT_EQ(LiveObjects(), before);
}

// Both reads get the same bytes, so only the name can make the flag differ. The first track is
// still referenced when the second name is read.
TEST_F(TrackLoading, TheStripFlagFollowsEachName)
{
    const std::vector<u8> bytes = TrackFile();
    FcString error;
    ASSERT_TRUE(Read(bytes, "DragStrip", error)) << error.GetChars();
    EXPECT_TRUE(qcCommonTrack::GetCurrent()->strip_track);
    ASSERT_TRUE(Read(bytes, "oval", error)) << error.GetChars();
    EXPECT_FALSE(qcCommonTrack::GetCurrent()->strip_track);
}

TEST_F(TrackLoading, BadFilesAreRefusedAndLeaveNothingBehind)
{
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* errorPart;
    };
    std::vector<u8> truncated = TrackFile();
    truncated.resize(truncated.size() / 2);
    std::vector<u8> notAnObjectFile(64, 0x41);
    // Each entry breaks one rule of a good file. Four segments with four vertices each give
    // indices 0 to 15, so 60000 is out of range, and linking segment 2 to segment 0 leaves segment
    // 3 out of the ring. The last two cannot be parsed at all, so only the path at the front of
    // the message is checked.
    const Case cases[] = {
        {"vertex index beyond the vertices",
         TrackFile([](qcCommonTrack& t) { t.segments[3]->collision_tris[0].indices[1] = 60000; }), "vertex 60000"},
        {"a section with five planes", TrackFile([](qcCommonTrack& t) { t.segments[1]->ai_segments[0]->planes.count = 5; }),
         "has 5 planes"},
        {"a broken segment ring", TrackFile([](qcCommonTrack& t) { t.segments[2]->p_next = t.segments[0]; }),
         "segments do not form"},
        {"a section ring that does not close",
         TrackFile([](qcCommonTrack& t) { t.segments[3]->ai_segments[1]->p_next = t.segments[3]->ai_segments[0]; }),
         "AI sections do not form"},
        {"no segments", TrackFile([](qcCommonTrack& t) { t.segments.count = 0; }), "no segments"},
        {"truncated", truncated, "tracks/straight/straight.fab: "},
        {"not an object file", notAnObjectFile, "tracks/straight/straight.fab: "},
    };
    // Must follow the building of the cases, which creates and destroys tracks itself.
    const u32 before = LiveObjects();
    for (const Case& c : cases) {
        FcString error;
        EXPECT_FALSE(Read(c.bytes, "straight", error)) << c.what;
        EXPECT_NE(std::string(error.GetChars()).find(c.errorPart), std::string::npos)
            << c.what << ": " << error.GetChars();
        // A track left current under this name would be shared by the next read, which would then
        // succeed without looking at its bad bytes.
        EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr) << c.what;
        EXPECT_EQ(LiveObjects(), before) << c.what;
    }
}

TEST_F(TrackLoading, ANameThatCouldLeaveTheTracksFolderIsRefusedFirst)
{
    // The bytes are good, so a refusal can only come from the name.
    const std::vector<u8> bytes = TrackFile();
    for (const char* name : {"../saves/x", "oval/../../x", "", "c:oval"}) {
        FcString error;
        EXPECT_FALSE(Read(bytes, name, error)) << name;
        EXPECT_FALSE(error.IsEmpty());
        sTrackParts parts;
        EXPECT_FALSE(LoadTrack(name, nullptr, nullptr, parts, error)) << name;
    }
    EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
}

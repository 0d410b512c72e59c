// AI driving lines: a new line, sampling its channels, its file forms and
// copies, and the point of the first line that the force model steers to.
#include "sim/ai/qcAIDrivingLine.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Lines are released through their own Destroy, so LinePtr can hold both created lines and those
// returned by cloning or reading. unique_ptr skips the deleter when it is null, so no check is
// needed here.
struct LineDeleter {
    void operator()(qcAIDrivingLine* line) const { line->Destroy(); }
};
using LinePtr = std::unique_ptr<qcAIDrivingLine, LineDeleter>;

// Compares with exact equality, since copying and the binary form must not round a key.
void ExpectSameKeys(const FcEnvelope& a, const FcEnvelope& b)
{
    EXPECT_EQ(a.wrap_mode, b.wrap_mode);
    // Stops this helper before the loop can index past the shorter list. It returns only from the
    // helper, so the calling test goes on to its next channel.
    ASSERT_EQ(a.keyframes.count, b.keyframes.count);
    for (u32 i = 0; i < a.keyframes.count; ++i) {
        EXPECT_EQ(a.keyframes[i].time, b.keyframes[i].time) << i;
        EXPECT_EQ(a.keyframes[i].value, b.keyframes[i].value) << i;
        EXPECT_EQ(a.keyframes[i].interpolation, b.keyframes[i].interpolation) << i;
    }
}

} // namespace

TEST(AIDrivingLine, ANewLineHasNoLapTimeAndThreeEmptyRepeatingChannels)
{
    LinePtr line(qcAIDrivingLine::Create());
    EXPECT_EQ(line->lap_time, std::numeric_limits<float>::max());
    for (u32 i = 0; i < 3; ++i) {
        const FcEnvelope& channel = line->telemetry.Axis(i);
        EXPECT_EQ(channel.keyframes.count, 0u) << i;
        EXPECT_EQ(channel.keyframes.capacity, qcAIDrivingLine::kReservedKeys) << i;
        // The literal pins the reserve itself; the check above would still pass if kReservedKeys
        // changed.
        EXPECT_EQ(channel.keyframes.capacity, 334u);
        EXPECT_EQ(channel.wrap_mode, FcEnvelope::kRepeat) << i;
    }
    // Both outputs start at 1, so the zeros below prove that Sample writes them even when the
    // channels are empty.
    float offsets[2] = {1, 1};
    float radius = 1;
    line->Sample(12.5f, offsets, radius);
    EXPECT_EQ(offsets[0], 0.0f);
    EXPECT_EQ(offsets[1], 0.0f);
    EXPECT_EQ(radius, 0.0f);
}

TEST(AIDrivingLine, SamplesFollowTheKeysAndRepeatOverTheLap)
{
    LinePtr single(qcAIDrivingLine::Create());
    // The only key sits at 3, so the samples at 0 and 77 fall on either side of it.
    single->telemetry.AddKeyframe(3.0f, {0.05f, -0.01f, 900.0f}, false);
    // The keys span 20 units. Distance 25 wraps to 5, halfway up to the middle key: x 0.05, radius
    // (100 + 300) / 2 = 200. Distance -5 wraps to 15, halfway down again, with the same values.
    LinePtr line(qcAIDrivingLine::Create());
    line->telemetry.AddKeyframe(0.0f, {0.0f, 0.0f, 100.0f}, false);
    line->telemetry.AddKeyframe(10.0f, {0.1f, 0.02f, 300.0f}, false);
    line->telemetry.AddKeyframe(20.0f, {0.0f, 0.0f, 100.0f}, false);
    struct Case {
        const qcAIDrivingLine* line;
        float distance;
        float x, y, radius;
    } cases[] = {
        // One key: that key everywhere.
        {single.get(), 0.0f, 0.05f, -0.01f, 900.0f},
        {single.get(), 77.0f, 0.05f, -0.01f, 900.0f},
        {line.get(), 5.0f, 0.05f, 0.01f, 200.0f},
        {line.get(), 10.0f, 0.1f, 0.02f, 300.0f},
        // Past the last key the line starts again.
        {line.get(), 25.0f, 0.05f, 0.01f, 200.0f},
        {line.get(), -5.0f, 0.05f, 0.01f, 200.0f},
    };
    for (const Case& c : cases) {
        float offsets[2];
        float radius;
        c.line->Sample(c.distance, offsets, radius);
        EXPECT_NEAR(offsets[0], c.x, 1e-5f) << c.distance;
        EXPECT_NEAR(offsets[1], c.y, 1e-5f) << c.distance;
        // The radius gets a wider tolerance because neighbouring floats near 300 are already about
        // 3e-5 apart.
        EXPECT_NEAR(radius, c.radius, 1e-3f) << c.distance;
    }
}

TEST(AIDrivingLine, ALineKeepsItsKeysThroughTheFileAndCopies)
{
    LinePtr line(qcAIDrivingLine::Create());
    for (u32 i = 0; i < 5; ++i) {
        // Each channel gets different values, so swapped axes would show: key 3 is at 6 with 0.03,
        // -0.003 and 53. The last argument alternates so that both settings go through the copy
        // and the file.
        line->telemetry.AddKeyframe(2.0f * i, {0.01f * i, -0.001f * i, 50.0f + i}, i % 2 == 1);
    }
    line->lap_time = 61.25f;

    LinePtr copy(CastObject<qcAIDrivingLine>(line->Clone()));
    ASSERT_NE(copy, nullptr);
    FcMemoryOutputFile out;
    ASSERT_TRUE(WriteBinaryObject(&out, line.get(), qcAIDrivingLine::GetStaticClass()));
    FcMemoryInputFile in(out.GetData(), out.GetSize());
    LinePtr read(CastObject<qcAIDrivingLine>(ReadBinaryObject(&in, qcAIDrivingLine::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    for (const qcAIDrivingLine* other : {copy.get(), read.get()}) {
        EXPECT_EQ(other->lap_time, 61.25f);
        for (u32 axis = 0; axis < 3; ++axis) {
            ExpectSameKeys(other->telemetry.Axis(axis), line->telemetry.Axis(axis));
        }
    }
}

TEST(AIDrivingLine, TheForceModelSteersToThePointOfTheFirstLine)
{
    LoadedDemoTrack demo;
    demo.Load("oval");
    ASSERT_NE(demo.Track(), nullptr) << demo.Error();
    qcServerTrack* track = demo.ServerTrack();
    ASSERT_NE(track, nullptr);
    qsAISegmentCursor cursor;
    cursor.p_segment = demo.Track()->segments[0]->GetFirstAISegment();
    FcVector point;

    // A track without lines has no point to give.
    const u32 lines = track->best_lines.count;
    // The pointers are kept aside because the line added below takes the place of the first entry.
    qcAIDrivingLine* saved[8] = {};
    for (u32 i = 0; i < lines && i < 8; ++i) {
        saved[i] = track->best_lines[i];
    }
    // Clearing the count only hides the entries; the lines themselves are not destroyed.
    track->best_lines.count = 0;
    EXPECT_FALSE(SampleBestLinePoint(track, cursor, 1.0f, point));
    EXPECT_FALSE(SampleBestLinePoint(nullptr, cursor, 1.0f, point));

    // A line 6 world units right of the base line.
    LinePtr line(qcAIDrivingLine::Create());
    // One key holds over the whole lap, so the offset is the same at the distance of 5 sampled
    // below.
    line->telemetry.AddKeyframe(0.0f, {6.0f * TrackDistanceScale, 0.0f, 1000.0f}, false);
    // The track only borrows this line, which LinePtr still owns. It must be out of the list
    // before the test ends, or it would be destroyed twice.
    track->best_lines.Add(line.get());
    const float distance = 5.0f;
    ASSERT_TRUE(SampleBestLinePoint(track, cursor, distance, point));
    // Mapping the point back to track coordinates on a copy of the cursor checks it without
    // knowing the oval's world positions.
    qsAISegmentCursor check = cursor;
    UpdateTrackCursor(check, point);
    EXPECT_NEAR(check.offset_x, 6.0f * TrackDistanceScale, 1e-3f);
    EXPECT_NEAR(check.lap_distance, distance, 1e-3f);

    // The track's own lines back in place (it destroys them).
    track->best_lines.count = 0;
    for (u32 i = 0; i < lines && i < 8; ++i) {
        track->best_lines.Add(saved[i]);
    }
}

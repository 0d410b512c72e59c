// Checks on the demo tracks that the content generator writes.
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"

#include "GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every AI section in ring order, from the first segment's first.
template <typename Visit>
void ForEachSection(const qcCommonTrack& track, Visit visit)
{
    // Sections link through p_next into one closed ring that crosses segment borders, so one
    // starting section reaches them all. The walk stops only when it comes back to that section.
    const qcAISegment* first = track.GetFirstSegment()->GetFirstAISegment();
    const qcAISegment* section = first;
    u32 index = 0;
    // The test comes last because section equals first at the start, so a plain while loop would
    // visit nothing.
    do {
        visit(*section, index++);
        section = section->p_next;
    } while (section != first);
}

// The segment that lists a section.
const qcTrackSegment* OwnerOf(const qcCommonTrack& track, const qcAISegment* section)
{
    // Compares addresses, not contents, and tries the segments in turn. A section that no segment
    // lists gives null.
    for (const qcTrackSegment* segment : track.segments) {
        for (const qcAISegment* listed : segment->ai_segments) {
            if (listed == section) {
                return segment;
            }
        }
    }
    return nullptr;
}

FcVector FloorNormal(const qcAISegment& section)
{
    return section.planes[qcAISegment::kFloor].n;
}

// The parameter is the name of a demo track, and googletest builds a new fixture for each test, so
// each one loads its own track. The pointer is only what m_loaded hands out; the fixture does not
// free it.
class GeneratedTrack : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_loaded.Load(GetParam());
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use track
        // without a null check.
        ASSERT_NE(m_loaded.Track(), nullptr) << m_loaded.Error();
        track = m_loaded.Track();
    }

    LoadedDemoTrack m_loaded;
    qcCommonTrack* track = nullptr;
};

}  // namespace

TEST_P(GeneratedTrack, IsValidWithSixPlanesAndIncreasingStartDistances)
{
    FcString reason;
    EXPECT_TRUE(track->Validate(reason)) << reason.GetChars();
    // Lap distances count in units of 120 world units, so this asks for a lap of more than 2000
    // world units, about 16.7 here.
    EXPECT_GT(track->ai_track_length, 2000.0f / 120.0f);
    EXPECT_GE(track->ai_start_finish_z, 0.0f);
    EXPECT_LT(track->ai_start_finish_z, track->ai_track_length);
    // Halving a float of this size is exact, so plain equality is right.
    EXPECT_EQ(track->half_track_length, track->ai_track_length * 0.5f);
    u32 wraps = 0;
    ForEachSection(*track, [&](const qcAISegment& section, u32) {
        EXPECT_EQ(section.planes.count, 6u);
        // Equal starts count as a wrap too, so a section of no length would be caught. With starts
        // 0, 0.1 and 0.2 only the last section sees its successor go back, from 0.2 to 0.
        if (section.p_next->start_z <= section.start_z) {
            ++wraps;
            EXPECT_EQ(section.p_next->start_z, 0.0f);
        }
    });
    EXPECT_EQ(wraps, 1u) << "start_z rises round the ring and wraps once";
}

TEST_P(GeneratedTrack, EveryCentreLinePointIsFoundInItsSegment)
{
    qcTrackSegment* start = track->GetFirstSegment();
    u32 checked = 0;
    ForEachSection(*track, [&](const qcAISegment& section, u32) {
        const qcTrackSegment* owner = OwnerOf(*track, &section);
        // The fractions stop short of 0 and 1, where a point would lie on the border between two
        // sections and either neighbour could be the answer. The floor is at v = 1, so 0.875 is a
        // little above it.
        for (float t : {0.02f, 0.25f, 0.5f, 0.75f, 0.98f}) {
            FcVector p;
            section.EvaluatePoint(0.5f, 0.875f, t, p);
            FcVector q = p;
            EXPECT_EQ(FindTrackSegment(q, start), owner) << "section start_z " << section.start_z << " t " << t;
            // From the segment found last, as a moving blade searches.
            EXPECT_EQ(FindTrackSegment(q, owner->p_prev), owner);
            ++checked;
        }
        // The next search starts from this owner, so the start follows the walk: at a segment
        // border the search has to step on, elsewhere it begins in the right segment.
        start = const_cast<qcTrackSegment*>(owner);
    });
    // Five points a section, so this asks for at least 21 sections and shows that the walk did not
    // end early.
    EXPECT_GT(checked, 100u);
}

TEST_P(GeneratedTrack, ARayDownFindsTheFloorEverywhere)
{
    // The floor is plain (0) but for a stretch of water (1) and one of dust
    // (2) across the whole width.
    u32 surfaces[3] = {};
    ForEachSection(*track, [&](const qcAISegment& section, u32) {
        for (float t : {0.05f, 0.5f, 0.95f}) {
            for (float u : {0.1f, 0.5f, 0.9f}) {
                FcVector floor;
                section.EvaluatePoint(u, 1.0f, t, floor);
                const FcVector up = FloorNormal(section);
                FsRay ray;
                // The ray runs from 3 above the floor to 3 below along the section's own floor
                // normal, not world up, so it also meets a banked floor squarely, about halfway
                // down its length.
                ray.SetFromPoints(floor + up * 3.0f, floor - up * 3.0f);
                FcVector probe = ray.origin;
                qcTrackSegment* segment = FindTrackSegment(probe, track->GetFirstSegment());
                qsTrackContact contact;
                // An ASSERT inside the lambda leaves only the lambda: this section's other points
                // are skipped and the walk goes on with the next section.
                ASSERT_TRUE(track->QueryContact(contact, ray, segment, false))
                    << "start_z " << section.start_z << " t " << t << " u " << u;
                EXPECT_LT((contact.point - floor).Length(), 0.2f) << "start_z " << section.start_z << " t " << t;
                // These two bounds are fatal because the value indexes the array of three just
                // below.
                ASSERT_GE(contact.surface_type, 0);
                ASSERT_LE(contact.surface_type, 2);
                ++surfaces[contact.surface_type];
                // A dot product of 0.99 allows about 8 degrees between the two unit normals.
                EXPECT_GT(contact.normal.Dot(up), 0.99f);
            }
        }
    });
    EXPECT_GT(surfaces[0], surfaces[1] + surfaces[2]);
    EXPECT_GT(surfaces[1], 0u);
    EXPECT_GT(surfaces[2], 0u);
}

TEST_P(GeneratedTrack, TheRespawnQueryFindsGroundOnEverySegment)
{
    for (qcTrackSegment* segment : track->segments) {
        const qcAISegment& section = *segment->GetFirstAISegment();
        FcVector floor;
        section.EvaluatePoint(0.5f, 1.0f, 0.5f, floor);
        const FcVector up = FloorNormal(section);
        FsRay ray;
        // The ray starts 2 above the floor and reaches 200 below it. The segment is handed over
        // directly, with no search for it first.
        ray.SetFromPoints(floor + up * 2.0f, floor - up * 200.0f);
        qsTrackContact contact;
        EXPECT_TRUE(track->QueryContact(contact, ray, segment, true)) << "segment " << segment->index;
        EXPECT_GE(contact.surface_type, 0);
        EXPECT_LE(contact.surface_type, 2);
        EXPECT_GT(contact.normal.Dot(up), 0.99f);
    }
}

TEST_P(GeneratedTrack, EvaluatePointOfAPointsOwnFractionsGivesThePointBack)
{
    // Goes round the full circle: fractions to a point, the point to offsets through the cursor,
    // offsets to fractions, and those to a point again. Each section is tried at 12 places.
    ForEachSection(*track, [&](const qcAISegment& section, u32) {
        for (float t : {0.1f, 0.5f, 0.9f}) {
            for (float u : {0.2f, 0.7f}) {
                for (float v : {0.3f, 0.95f}) {
                    FcVector p;
                    section.EvaluatePoint(u, v, t, p);
                    qsAISegmentCursor cursor;
                    // Starting one section behind makes Update walk forward, so the test covers
                    // the step as well as the measurement.
                    cursor.p_segment = section.p_prev;
                    float offsets[2];
                    float along;
                    cursor.Update(p, offsets, along);
                    // The offsets belong to the section the cursor stands on, so converting them
                    // with another section would mean nothing.
                    ASSERT_EQ(cursor.p_segment, &section);
                    float fractions[2];
                    section.OffsetsToFractions(offsets[0], offsets[1], along, fractions);
                    FcVector back;
                    section.EvaluatePoint(fractions[0], fractions[1], along, back);
                    EXPECT_LT((back - p).Length(), 0.01f) << "start_z " << section.start_z;
                    EXPECT_NEAR(along, t, 1e-3f);
                }
            }
        }
    });
}

TEST_P(GeneratedTrack, LapDistanceRunsFromZeroToTheLapLengthAndWraps)
{
    const float lap = track->ai_track_length;
    qsAISegmentCursor cursor;
    cursor.p_segment = track->GetFirstSegment()->GetFirstAISegment();
    // A negative value marks that there is no earlier reading, which real distances, at least 0,
    // cannot be mistaken for.
    float previous = -1.0f;
    u32 wraps = 0;
    float largestStep = 0.0f;
    float largest = 0.0f;
    // Twice round the base line in small steps.
    for (int round = 0; round < 2; ++round) {
        ForEachSection(*track, [&](const qcAISegment& section, u32) {
            for (int i = 0; i < 8; ++i) {
                FcVector p;
                // The steps run from 0 to 7/8; the end of a section is the next one's 0, so no
                // border is sampled twice in a row.
                section.EvaluatePoint(0.5f, 0.875f, i / 8.0f, p);
                UpdateTrackCursor(cursor, p);
                const float d = cursor.lap_distance;
                EXPECT_GE(d, 0.0f);
                EXPECT_LE(d, lap);
                largest = std::fmax(largest, d);
                if (previous < 0.0f) {
                    EXPECT_EQ(d, 0.0f) << "the first section begins the lap";
                }
                if (previous >= 0.0f) {
                    if (d < previous) {
                        ++wraps;
                        // Adding the lap gives the true step over the line: from lap - 0.01 to 0
                        // it is 0.01.
                        EXPECT_LT(d + lap - previous, 0.05f) << "a wrap goes from near L to near 0";
                    } else {
                        largestStep = std::fmax(largestStep, d - previous);
                    }
                }
                previous = d;
            }
        });
    }
    // Two rounds cross the line once, because the second stops an eighth of a section before it.
    EXPECT_EQ(wraps, 1u);
    // A step is about 1.25 world units, so 2.5 leaves room for double that before the line.
    EXPECT_GT(largest, lap - 2.5f / 120.0f);
    // Steps of about 10/8 world units: no jumps.
    EXPECT_LT(largestStep, 2.5f / 120.0f);
}

INSTANTIATE_TEST_SUITE_P(DemoTracks, GeneratedTrack, ::testing::Values("oval", "strip", "ridgeway"));

TEST(GeneratedTracks, TheStripIsAStripWithAFinishStretchAndTheCircuitsAreNot)
{
    struct Case {
        const char* name;
        bool strip;
        float worldLength;  // about
        u32 fewestFinishSegments;
        u32 mostFinishSegments;
    };
    // The strip's finish is the last 200 of its 1200-unit straight: five or
    // six segments of about 40 units.
    const Case cases[] = {{"oval", false, 2908.0f, 0, 0}, {"strip", true, 2651.0f, 5, 6}, {"ridgeway", false, 5804.0f, 0, 0}};
    for (const Case& c : cases) {
        LoadedDemoTrack loaded;
        loaded.Load(c.name);
        qcCommonTrack* track = loaded.Track();
        ASSERT_NE(track, nullptr) << loaded.Error();
        EXPECT_EQ(track->strip_track, c.strip) << c.name;
        // Multiplying by 120 turns lap units back into world units. The margin is one percent,
        // about 29 for the oval.
        EXPECT_NEAR(track->ai_track_length * 120.0f, c.worldLength, c.worldLength * 0.01f) << c.name;
        u32 finish = 0;
        for (const qcTrackSegment* segment : track->segments) {
            // Bit 4 of the first section's flags marks a finish segment; each segment counts once,
            // whatever its other sections hold.
            finish += (segment->GetFirstAISegment()->flags & 4) != 0 ? 1 : 0;
        }
        // For the circuits both limits are 0, so the two checks together demand no finish segment.
        EXPECT_GE(finish, c.fewestFinishSegments) << c.name;
        EXPECT_LE(finish, c.mostFinishSegments) << c.name;
    }
}

// The ridgeway is a circuit of a race's whole range: its floor narrows to
// where the walls matter and widens to where they do not, it climbs and
// dips, its turns bank, and its lap has more segments than the respawn rule
// of the long tracks names (to segment 216).
TEST(GeneratedTracks, TheRidgewayRunsFromNarrowToWideWithClimbsDipsAndBanking)
{
    LoadedDemoTrack loaded;
    loaded.Load("ridgeway");
    qcCommonTrack* track = loaded.Track();
    ASSERT_NE(track, nullptr) << loaded.Error();
    EXPECT_GT(track->segments.count, 216u);
    float narrowest = 1e9f;
    float widest = 0.0f;
    float lowest = 1e9f;
    float highest = -1e9f;
    float steepestBank = 0.0f;
    ForEachSection(*track, [&](const qcAISegment& section, u32) {
        FcVector left;
        FcVector right;
        // At v = 1, u = 0 and u = 1 are the two edges of the floor, here halfway along the
        // section.
        section.EvaluatePoint(0.0f, 1.0f, 0.5f, left);
        section.EvaluatePoint(1.0f, 1.0f, 0.5f, right);
        const float width = (right - left).Length();
        narrowest = std::fmin(narrowest, width);
        widest = std::fmax(widest, width);
        // The mean of both edges, so banking alone does not shift the height.
        const float height = (left.y + right.y) * 0.5f;
        lowest = std::fmin(lowest, height);
        highest = std::fmax(highest, height);
        // Across the floor, how far one side stands above the other.
        steepestBank = std::fmax(steepestBank, std::fabs(right.y - left.y) / width);
    });
    EXPECT_NEAR(narrowest, 16.0f, 1.0f);
    EXPECT_NEAR(widest, 52.0f, 1.0f);
    EXPECT_LT(lowest, -15.0f) << "the dip";
    EXPECT_GT(highest, 25.0f) << "the climb";
    EXPECT_GT(steepestBank, std::sin(15.0f * 3.14159265f / 180.0f)) << "the banked turn";
}

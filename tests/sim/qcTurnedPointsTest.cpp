// Turned points kept for the last orientations: the answer is always the
// turn of the points and orientation asked for, bit for bit, however the
// points or the orientation changed in between.
#include "sim/bodies/qcTurnedPoints.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool SameBits(const FcVector& a, const FcVector& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectTurned(qcTurnedPoints<8>& memo, const FcVector (&points)[8], const FcQuaternion& q, const char* what)
{
    const FcVector* turned = memo.Turn(points, q);
    for (u32 i = 0; i < 8; ++i) {
        FcVector alone;
        FcQuaternion::RotateVector(alone, points[i], q);
        EXPECT_TRUE(SameBits(turned[i], alone)) << what << ", point " << i;
    }
}

}  // namespace

TEST(qcTurnedPoints, EveryAnswerIsTheTurnOfWhatWasAskedFor)
{
    FcVector hull[8] = {{-2, -1, -3}, {2, -1, -3}, {2, 0, -3}, {-2, 0, -3},
                        {-2, -1, 3},  {2, -1, 3},  {2, 0, 3},  {-2, 0, 3}};
    const FcQuaternion a{0.9f, 0.1f, -0.3f, 0.2f};
    const FcQuaternion b{0.5f, 0.5f, 0.5f, -0.5f};
    // A negative zero is another orientation bit for bit: turned afresh.
    const FcQuaternion c{1.0f, -0.0f, 0.0f, 0.0f};
    const FcQuaternion d{1.0f, 0.0f, 0.0f, 0.0f};
    qcTurnedPoints<8> memo;
    ExpectTurned(memo, hull, a, "first");
    ExpectTurned(memo, hull, b, "second orientation");
    ExpectTurned(memo, hull, a, "the first again");
    ExpectTurned(memo, hull, c, "a third, dropping the oldest");
    ExpectTurned(memo, hull, b, "the dropped one again");
    ExpectTurned(memo, hull, d, "positive zero");
    ExpectTurned(memo, hull, c, "negative zero");
    // Points changed in place: turned afresh.
    hull[6] = {2.5f, 0.25f, 3.5f};
    ExpectTurned(memo, hull, c, "a changed point");
    hull[0].x = -0.0f;
    ExpectTurned(memo, hull, c, "a point set to negative zero");
}

/*
 * Runs reads through a progress wrapper around an in-memory file and compares the percentages that
 * reach a recording listener. The wrapper's last argument is the number of bytes the position must
 * move beyond before another report is made. Size, position and seeking are checked against the
 * wrapped file.
 */
#include "core/files/FcProgressInputFile.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FiProgressListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RecordingListener : FiProgressListener {
    std::vector<float> reports;
    void OnProgress(float percent) override { reports.push_back(percent); }
};

} // namespace

TEST(FcProgressInputFile, StepZeroReportsEveryMoveAndExactly100AtTheEnd)
{
    const u8 bytes[8] = {};
    FcMemoryInputFile inner(bytes, sizeof bytes);
    RecordingListener listener;
    FcProgressInputFile file(&inner, &listener, 0);
    u8 out[8];
    ASSERT_TRUE(file.Read(out, 2));
    ASSERT_TRUE(file.Read(out, 0)); // no move: no report
    ASSERT_TRUE(file.Read(out, 4));
    ASSERT_TRUE(file.Read(out, 2));
    // The positions after the moving reads are 2, 6 and 8 of 8 bytes.
    EXPECT_EQ(listener.reports, (std::vector<float>{25.0f, 75.0f, 100.0f}));
}

TEST(FcProgressInputFile, ReportsOnlyStepsLargerThanTheMinimum)
{
    std::vector<u8> bytes(1000);
    FcMemoryInputFile inner(bytes.data(), 1000);
    RecordingListener listener;
    FcProgressInputFile file(&inner, &listener, 1000 / 100);
    u8 out[16];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(file.Read(out, 5)); // 5, 10: not more than 10; 15: report; 20: not
    }
    // The distance counts from the last report: 15 of 1000 bytes gives 1.5, and position 20 is
    // then just 5 bytes further.
    EXPECT_EQ(listener.reports, (std::vector<float>{1.5f}));
}

TEST(FcProgressInputFile, FailedReadReportsNothingAndQueriesForward)
{
    const u8 bytes[4] = {};
    FcMemoryInputFile inner(bytes, sizeof bytes);
    RecordingListener listener;
    FcProgressInputFile file(&inner, &listener, 0);
    u8 out[8];
    EXPECT_FALSE(file.Read(out, 8));
    EXPECT_TRUE(listener.reports.empty());

    EXPECT_EQ(file.GetSize(), 4u);
    EXPECT_TRUE(file.Seek(3));
    EXPECT_EQ(inner.Tell(), 3u);
    EXPECT_EQ(file.Tell(), 3u);
    EXPECT_FALSE(file.IsEnd());

    // An empty file is at its end at once.
    FcMemoryInputFile empty(bytes, 0);
    FcProgressInputFile emptyProgress(&empty, &listener, 0);
    EXPECT_TRUE(emptyProgress.Read(out, 0));
    // The listener is shared with the file above, so this single entry also shows that the seek to
    // 3 reported nothing.
    EXPECT_EQ(listener.reports, (std::vector<float>{100.0f}));
}

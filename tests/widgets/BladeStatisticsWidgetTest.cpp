// The blade statistics bars: shared bounds, the shared fill animation and
// how many segments a bar lights.
#include "widgets/qcBladeStatisticsWidget.h"

#include <gtest/gtest.h>

namespace {

// Bounds and animation are static and shared by all widgets, so each test has to start by
// resetting both.
class BladeStatistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        qcBladeStatisticsWidget::ResetSharedState();
        qcBladeStatisticsWidget::ResetBarAnimation();
    }
    // Leaves no widened bounds behind for tests that run later in the same process.
    void TearDown() override { qcBladeStatisticsWidget::ResetSharedState(); }

    // Updates until the animation is idle again; the number of calls.
    static u32 RunToEnd(qcBladeStatisticsWidget& widget)
    {
        u32 calls = 0;
        // The restart is needed because the reset state is idle, and the loop would end without a
        // single call.
        qcBladeStatisticsWidget::RestartBarAnimation();
        // The limit of 1000 turns an animation that never ends into a failed count instead of a
        // hang.
        while (qcBladeStatisticsWidget::GetAnimation().state != 0 && calls < 1000) {
            widget.Update(0.016f, 0, 1.0f);
            ++calls;
        }
        return calls;
    }
};

} // namespace

TEST_F(BladeStatistics, BoundsWidenAndEveryBarFollowsThem)
{
    qcBladeStatisticsWidget low;
    qcBladeStatisticsWidget high;
    low.SetStatistics({1, 2, 3, 4, 5, 6});
    // The second widget raises the upper bounds but leaves the lower ones, so each bar spans 2:
    // low sits at 0 and high at 1.
    high.SetStatistics({3, 4, 5, 6, 7, 8});
    ASSERT_EQ(low.bars.count, 6u);
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(qcBladeStatisticsWidget::GetLowerBound(i), 1.0f + i);
        EXPECT_FLOAT_EQ(qcBladeStatisticsWidget::GetUpperBound(i), 3.0f + i);
        EXPECT_FLOAT_EQ(low.bars[i].Normalised(), 0.0f);
        EXPECT_FLOAT_EQ(high.bars[i].Normalised(), 1.0f);
    }
    // A later, lower blade moves the first one's bars.
    qcBladeStatisticsWidget lower;
    lower.SetStatistics({0, 2, 3, 4, 5, 6});
    // The bounds of bar 0 are now 0 and 3, so its value of 1 becomes 1/3 although low itself was
    // not touched.
    EXPECT_FLOAT_EQ(low.bars[0].Normalised(), 1.0f / 3.0f);
    // Values above 10 leave the lower bound at 10.
    qcBladeStatisticsWidget::ResetSharedState();
    qcBladeStatisticsWidget big;
    big.SetStatistics({20, 20, 20, 20, 20, 20});
    // The lower bound starts at 10 and only moves down, so 20 leaves it there.
    EXPECT_FLOAT_EQ(qcBladeStatisticsWidget::GetLowerBound(0), 10.0f);
}

TEST_F(BladeStatistics, UpdateCallsPerBarAndTheSettleLevel)
{
    // 22 - min(target, 9) calls a bar; target = normalised x 10.
    const struct {
        float value; // between the bounds 0 and 10
        u32 settled;
        // For example, 5 has target 5 and takes 22 - 5 = 17 calls. 9.5 and 10 both settle at 9 and
        // take 13.
        u32 calls;
    } cases[] = {{10.0f, 9, 13}, {9.5f, 9, 13}, {5.0f, 5, 17}, {1.0f, 1, 21}, {0.0f, 0, 22}};
    for (const auto& c : cases) {
        qcBladeStatisticsWidget::ResetSharedState();
        qcBladeStatisticsWidget widget;
        float lower = 0.0f;
        float upper = 10.0f;
        widget.AddBar(FcString("bar"), FcString(), c.value, 0, &lower, &upper);
        qcBladeStatisticsWidget::RestartBarAnimation();
        u32 calls = 0;
        // No bar settles at 99, so a run that never reaches state 4 shows up as a failure.
        u32 settled = 99;
        while (qcBladeStatisticsWidget::GetAnimation().state != 0 && calls < 100) {
            // Read before the update, as the call may leave state 4 and change the level.
            if (qcBladeStatisticsWidget::GetAnimation().state == 4) {
                settled = qcBladeStatisticsWidget::GetAnimation().level;
            }
            // A time step of zero still advances the animation: it moves by calls, not by elapsed
            // time.
            widget.Update(0.0f, 0, 1.0f);
            ++calls;
        }
        EXPECT_EQ(calls, c.calls) << c.value;
        EXPECT_EQ(settled, c.settled) << c.value;
        EXPECT_EQ(qcBladeStatisticsWidget::GetAnimation().finished, 4u);
    }
}

TEST_F(BladeStatistics, SixBarsTakeBetween78And132Calls)
{
    qcBladeStatisticsWidget best;
    qcBladeStatisticsWidget worst;
    best.SetStatistics({9, 9, 9, 9, 9, 9});
    // Both widgets are filled before either runs, as together they set the bounds to 1 and 9.
    worst.SetStatistics({1, 1, 1, 1, 1, 1});
    // Six full bars take 6 x 13 = 78 calls, and six empty ones 6 x 22 = 132, because the bars fill
    // one after another.
    EXPECT_EQ(RunToEnd(best), 78u);
    EXPECT_EQ(RunToEnd(worst), 132u);
}

TEST_F(BladeStatistics, FinishedSegmentsAndReset)
{
    const struct {
        float normalised;
        // The values follow 4 + 6 x normalised: 0.5 gives 7. For -2 that would be -8, and at least
        // one segment stays lit.
        u32 lit;
    } cases[] = {{0.0f, 4}, {0.5f, 7}, {1.0f, 10}, {-2.0f, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(qcBladeStatisticsWidget::FinishedSegments(c.normalised), c.lit) << c.normalised;
    }
    qcBladeStatisticsWidget::RestartBarAnimation();
    // Set by hand to show that a reset clears state, level and finished count but leaves the
    // current bar.
    qcBladeStatisticsWidget::GetAnimation().current_bar = 3;
    qcBladeStatisticsWidget::ResetBarAnimation();
    const auto& a = qcBladeStatisticsWidget::GetAnimation();
    EXPECT_EQ(a.state, 0u);
    EXPECT_EQ(a.finished, 0u);
    EXPECT_EQ(a.level, 0u);
    EXPECT_EQ(a.current_bar, 3u);
}

TEST_F(BladeStatistics, ABladeWithoutTemplateGetsNoBars)
{
    qcBladeStatisticsWidget widget;
    // The failed lookup is reported as false, and the widget stays empty instead of showing bars
    // without values.
    EXPECT_FALSE(widget.SetBlade(99));
    EXPECT_EQ(widget.bars.count, 0u);
}

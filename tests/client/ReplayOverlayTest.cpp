#include "client/replay/qcRaceReplay.h"
#include "client/replay/qsReplayOverlay.h"
#include "sim/controls/qcYoke.h"

#include <gtest/gtest.h>

namespace {

// A recording from 2.0 s to 5.2 s (the latest time is the frame before the
// newest) behind a fresh overlay.
class ReplayOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
        qsReplayPlayerPlace places[8];
        places[0] = {true, 0, 1};
        for (u32 i = 0; i < 10; ++i) {
            qsServerKeyframe frame;
            frame.blade_count = 1;
            frame.server_time = 2.0f + 0.4f * i;
            replay->data.Add(frame, places);
        }
        overlay.Reset(replay);
    }
    void TearDown() override { replay->Destroy(); }

    static void Press(FsInputControlState& control, u8 pressed = 1)
    {
        control.changed = 1;
        control.pressed = pressed;
    }
    static void Hold(FsInputControlState& control)
    {
        control.changed = 0;
        control.pressed = 1;
    }

    void Frame(const qcYoke& yoke, float time = 3.0f, bool manual = true, float dt = 1.0f / 60.0f)
    {
        overlay.HandleInput(yoke, 0, {time, manual, dt});
    }

    qcRaceReplay* replay = nullptr;
    qsReplayOverlay overlay;
};

}  // namespace

TEST_F(ReplayOverlayTest, AvailabilityFollowsThePlaybackPosition)
{
    struct Case {
        float time;
        bool manual;
        bool enabled[10];
    };
    const Case cases[] = {
        {2.0f, true, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},   // at the start
        {3.0f, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},   // between
        {5.2f, true, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1}},   // at the end
        {3.0f, false, {1, 1, 1, 1, 1, 1, 0, 0, 1, 1}},  // director mode
    };
    for (const Case& c : cases) {
        for (u32 control = 0; control < 10; ++control) {
            SCOPED_TRACE(testing::Message() << "t " << c.time << " control " << control);
            EXPECT_EQ(replay->GetControlAvailability(control, c.time, c.manual), c.enabled[control]);
            EXPECT_EQ(overlay.GetButtonAlpha(control, {c.time, c.manual, 0.0f}), c.enabled[control] ? 1.0f : 0.5f);
        }
    }
}

TEST_F(ReplayOverlayTest, BeginningCannotBeActivatedAtTheStart)
{
    qcYoke yoke;
    Press(yoke.menu_a);
    Frame(yoke, 2.0f);
    EXPECT_EQ(overlay.activated, 0);
}

TEST_F(ReplayOverlayTest, TheSelectionWrapsBothWays)
{
    qcYoke left;
    Press(left.dpad_left);
    Frame(left);
    EXPECT_EQ(overlay.selected, 9);
    qcYoke right;
    Press(right.menu_stick_x, 1);
    Frame(right);
    EXPECT_EQ(overlay.selected, 0);
    qcYoke stickLeft;
    Press(stickLeft.menu_stick_x, FsInputControlState::kPressedNegative);
    Frame(stickLeft);
    EXPECT_EQ(overlay.selected, 9);
}

TEST_F(ReplayOverlayTest, FastForwardLatchesAndPlayPauseConsumesIt)
{
    overlay.selected = qsReplayOverlay::kFastForward;
    qcYoke yoke;
    Press(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 1);
    Hold(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 1);
    qcYoke released;
    Frame(released);
    EXPECT_EQ(overlay.activated, 1);
    // Onto play/pause with fast forward still active: pause toggles once.
    qcYoke left;
    Press(left.dpad_left);
    Frame(left);
    EXPECT_EQ(overlay.selected, 2);
    EXPECT_EQ(overlay.paused, 1);
    EXPECT_EQ(overlay.activated, 0);
    Frame(released);
    EXPECT_EQ(overlay.paused, 1);

    // A held on a control that does not latch activates only on the press.
    overlay.selected = qsReplayOverlay::kEnd;
    Press(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 1);
    Hold(yoke.menu_a);
    Frame(yoke);
    EXPECT_EQ(overlay.activated, 0);
}

TEST_F(ReplayOverlayTest, TheEndRevealsThePanelAndBlinksEjectForTwoSeconds)
{
    overlay.minimised = 1;
    qcYoke idle;
    Frame(idle, 5.2f, true, 0.1f);
    EXPECT_EQ(overlay.minimised, 0);
    EXPECT_EQ(overlay.selected, 9);
    EXPECT_FLOAT_EQ(overlay.end_timer, 1.9f);
    // int(1.9 x 5) = 9: odd, drawn selected; 0.2 s later int(1.7 x 5) = 8.
    EXPECT_TRUE(overlay.IsDrawnSelected(9));
    for (int i = 0; i < 2; ++i) {
        Frame(idle, 5.2f, true, 0.1f);
    }
    EXPECT_FALSE(overlay.IsDrawnSelected(9));
    for (int i = 0; i < 18; ++i) {
        Frame(idle, 5.2f, true, 0.1f);
    }
    EXPECT_EQ(overlay.end_timer, qsReplayOverlay::kEndFinished);
    EXPECT_TRUE(overlay.IsDrawnSelected(9));
    // Back before the end re-arms the reveal.
    Frame(idle, 4.0f);
    EXPECT_EQ(overlay.end_timer, 0.0f);
}

TEST_F(ReplayOverlayTest, KeepMinimisedHoldsThePanelDownOnceAtTheEnd)
{
    overlay.minimised = 1;
    overlay.keep_minimised = 1;
    qcYoke idle;
    Frame(idle, 5.2f);
    EXPECT_EQ(overlay.minimised, 1);
    EXPECT_EQ(overlay.keep_minimised, 0);
}

TEST_F(ReplayOverlayTest, ProgressOfTheBar)
{
    struct Case {
        float time;
        float progress;
    };
    for (const Case& c : {Case{1.0f, 0.0f}, Case{2.0f, 0.0f}, Case{3.6f, 0.5f}, Case{9.0f, 1.0f}}) {
        EXPECT_FLOAT_EQ(overlay.GetProgress(c.time), c.progress) << c.time;
    }
    // One recorded frame: earliest and latest may coincide; no division by 0.
    qcRaceReplay* single = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    qsServerKeyframe frame;
    frame.server_time = 7.0f;
    single->data.Add(frame, nullptr);
    qsReplayOverlay one;
    one.Reset(single);
    for (float t : {5.0f, 6.0f, 7.0f, 8.0f}) {
        const float f = one.GetProgress(t);
        EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << t;
    }
    single->Destroy();
}

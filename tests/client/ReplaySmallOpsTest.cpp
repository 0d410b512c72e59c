/*
 * Checks three small client helpers on hand-made input: cutting a controller message after its
 * port number, winding a ring back to empty, and choosing an overlay mode. The first two run
 * through tables of cases; the third builds a replay of ten keyframes and asks for modes at chosen
 * times.
 */
#include "blades/TcProxyRing.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/replay/qsReplayOverlay.h"
#include "client/session/TrimPortMessage.h"

#include <gtest/gtest.h>

#include <string>

TEST(ReplaySmallOps, TrimPortMessage)
{
    struct Case {
        bool racing;
        const char* text;
        const char* trimmed;
    };
    // With racing false the text is cut after the port digit and closed with a full stop, keeping
    // a directly following "ANSCHLIESSEN"; without a digit, or with racing true, it stays
    // unchanged.
    const Case cases[] = {
        {false, "Please reconnect the controller to port 2 and press START", "Please reconnect the controller to port 2."},
        {false, "Bitte Controller an Anschluss 3 ANSCHLIESSEN und START druecken",
         "Bitte Controller an Anschluss 3 ANSCHLIESSEN."},
        {false, "Port 4", "Port 4."},
        // '0' is looked for before '1', whatever comes first in the text.
        {false, "slot 1 or 0 now", "slot 1 or 0."},
        {false, "Port 3 anschl", "Port 3."},  // too short for the verb
        {false, "No port here", "No port here"},
        {true, "Please reconnect the controller to port 2 and press START",
         "Please reconnect the controller to port 2 and press START"},
    };
    for (const Case& c : cases) {
        FcString text(c.text);
        TrimPortMessage(c.racing, text);
        EXPECT_EQ(std::string(text.GetChars()), c.trimmed) << c.text;
    }
}

TEST(ReplaySmallOps, RewindingASnapshotRingEmptiesItBackwards)
{
    struct Case {
        u32 write;
        u32 count;
        u32 endWrite;
    };
    // The write index goes back by count and wraps at 18 slots: 1 - 3 gives 16, and a full ring at
    // 0 goes once round to 0.
    for (const Case& c : {Case{1, 3, 16}, Case{5, 3, 2}, Case{0, 0, 0}, Case{0, 18, 0}}) {
        TcProxyRing<int, 18> ring;
        ring.write = c.write;
        ring.count = c.count;
        RewindRingIndex(ring);
        EXPECT_EQ(ring.write, c.endWrite) << c.write << " " << c.count;
        EXPECT_EQ(ring.count, 0u);
    }
}

TEST(ReplaySmallOps, RequestingAnOverlayModeOnlySelectsWhatIsAvailable)
{
    qcRaceReplay* replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    qsReplayPlayerPlace places[8];
    places[0] = {true, 0, 1};
    for (u32 i = 0; i < 10; ++i) {
        qsServerKeyframe frame;
        frame.blade_count = 1;
        frame.server_time = 2.0f + 0.4f * i;
        replay->data.Add(frame, places);
    }
    qsReplayOverlay overlay;
    overlay.Reset(replay);
    overlay.selected = 4;
    // At the start, rewind is not available: the selection stays.
    EXPECT_FALSE(overlay.RequestReplayOverlayMode(1, {2.0f, true, 0.0f}));
    EXPECT_EQ(overlay.selected, 4);
    EXPECT_TRUE(overlay.RequestReplayOverlayMode(4, {2.0f, true, 0.0f}));
    EXPECT_TRUE(overlay.RequestReplayOverlayMode(1, {3.0f, true, 0.0f}));
    EXPECT_EQ(overlay.selected, 1);
    // The end is reported before the last keyframe at 5.6: 5.2, the time of the ninth (i = 8),
    // already counts.
    EXPECT_FALSE(replay->IsPlaybackAtEnd(5.1f));
    EXPECT_TRUE(replay->IsPlaybackAtEnd(5.2f));
    replay->Destroy();
}

// The replay of a race through the quintavale program, headless: after the
// results the session plays the race's recording back, the first blade
// shown where the recorded frames put it, for the whole recording, and then
// the next race begins.
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct tTraced {
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct tReplayTrace {
    std::vector<int> states;
    // The first replay only: the frames read from the recording and where
    // the first blade was shown, in order.
    std::vector<tTraced> frames;
    std::vector<tTraced> shown;
};

// Where the replay control panel shows in a 640 x 480 frame: the first row
// of its gold progress bar in the column just right of the bar's start
// (the panel's left edge is 640 - 334 - 30, the bar 2 further in), and
// the panel's dark glass above it where no text is; -1 when no bar is
// there.
int ProgressBarRow(const platform::PngImage& frame)
{
    if (frame.width != 640 || frame.height != 480) {
        return -1;
    }
    const auto channels = [&](unsigned x, unsigned y, unsigned& r, unsigned& g, unsigned& b) {
        const std::uint32_t argb = frame.argb[static_cast<size_t>(y) * frame.width + x];
        r = (argb >> 16) & 0xFF;
        g = (argb >> 8) & 0xFF;
        b = argb & 0xFF;
    };
    for (unsigned y = 360; y < 478; ++y) {
        unsigned r = 0, g = 0, b = 0;
        channels(280, y, r, g, b);
        if (r < 250 || g < 200 || g > 210 || b < 36 || b > 46) {
            continue;
        }
        // Above the bar, right of the caption: the panel, dark (it is
        // translucent: its hue is the scene's behind it).
        channels(500, y - 6, r, g, b);
        return r < 80 && g < 80 && b < 90 ? static_cast<int>(y) : -1;
    }
    return -1;
}

tReplayTrace ParseTrace(const std::string& output)
{
    tReplayTrace trace;
    std::istringstream lines(output);
    std::string line;
    bool firstReplay = true;
    while (std::getline(lines, line)) {
        if (line.rfind("client state ", 0) == 0) {
            trace.states.push_back(std::atoi(line.c_str() + 13));
            // The second race's lobby ends the first replay.
            if (trace.states.back() == 2 && trace.states.size() > 1) {
                firstReplay = false;
            }
            continue;
        }
        const bool frame = line.rfind("replay frame ", 0) == 0;
        const bool blade = line.rfind("replay blade ", 0) == 0;
        if (!firstReplay || !(frame || blade)) {
            continue;
        }
        tTraced t;
        std::istringstream fields(line.substr(13));
        fields >> t.time >> t.x >> t.y >> t.z;
        (frame ? trace.frames : trace.shown).push_back(t);
    }
    return trace;
}

TEST(QuintavaleReplay, TheLastRaceReplayShowsTheBladesWhereTheRecordingPutsThem)
{
    const tScriptedRace& race = ScriptedOvalRace();
    const tCommandOutcome& run = race.run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.output;
    const tReplayTrace trace = ParseTrace(run.output);

    // Race, results, the replay's intro and the replay, then the next race.
    const std::vector<int> expected = {2, 3, 4, 5, 6, 7, 8, 9, 6, 10, 2, 3};
    ASSERT_GE(trace.states.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<int>(trace.states.begin(), trace.states.begin() + static_cast<long>(expected.size())),
              expected);

    // The frames come in recording order, 0.4 s apart (the last one is the
    // final frame again a second later).
    ASSERT_GE(trace.frames.size(), 20u) << run.output;
    for (size_t i = 1; i + 1 < trace.frames.size(); ++i) {
        EXPECT_NEAR(trace.frames[i].time - trace.frames[i - 1].time, 0.4f, 0.05f) << "frame " << i;
    }
    EXPECT_NEAR(trace.frames.back().time - trace.frames[trace.frames.size() - 2].time, 1.0f, 0.01f);

    // The replay runs to the recording's end.
    ASSERT_GE(trace.shown.size(), 100u);
    EXPECT_GE(trace.shown.back().time, trace.frames.back().time - 1.5f);
    EXPECT_LE(trace.shown.front().time, trace.frames.front().time + 0.5f);

    // Where the blade is shown at a frame's time is that frame's position;
    // between frames it stays near the frames around it (the pose is a
    // spline through them).
    unsigned exact = 0;
    float lowX = 1e30f;
    float highX = -1e30f;
    for (const tTraced& s : trace.shown) {
        lowX = std::min(lowX, s.x);
        highX = std::max(highX, s.x);
        const auto after = std::lower_bound(trace.frames.begin(), trace.frames.end(), s.time,
                                            [](const tTraced& f, float t) { return f.time < t; });
        if (after == trace.frames.end() || after == trace.frames.begin()) {
            continue;
        }
        const tTraced& next = *after;
        const tTraced& before = *(after - 1);
        // The times are printed to 0.1 ms, in which a fast blade moves a
        // few hundredths.
        if (std::fabs(next.time - s.time) < 0.001f) {
            ++exact;
            EXPECT_NEAR(s.x, next.x, 0.25f) << "at " << s.time;
            EXPECT_NEAR(s.y, next.y, 0.25f) << "at " << s.time;
            EXPECT_NEAR(s.z, next.z, 0.25f) << "at " << s.time;
            continue;
        }
        const float slack = 3.0f;
        EXPECT_GE(s.x, std::min(before.x, next.x) - slack) << "at " << s.time;
        EXPECT_LE(s.x, std::max(before.x, next.x) + slack) << "at " << s.time;
        EXPECT_GE(s.z, std::min(before.z, next.z) - slack) << "at " << s.time;
        EXPECT_LE(s.z, std::max(before.z, next.z) + slack) << "at " << s.time;
    }
    EXPECT_GE(exact, trace.frames.size() / 2);
    // The blade goes round the track in the replay.
    EXPECT_GT(highX - lowX, 100.0f);

    // The control panel is over the replay's frames and not over the race
    // (frame 300 is in the race, before the results).
    std::vector<int> rows;
    for (int frame = 300; frame <= race.last_frame; frame += 300) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame_%06d.png", frame);
        platform::PngImage picture;
        std::string error;
        ASSERT_TRUE(picture.ReadFile(race.frames + name, error)) << error;
        rows.push_back(ProgressBarRow(picture));
    }
    EXPECT_EQ(rows.front(), -1);
    EXPECT_GE(std::count_if(rows.begin(), rows.end(), [](int row) { return row > 0; }), 1);
    for (int row : rows) {
        if (row > 0) {
            // Two lines of font and 42 pixels high, 10 above the bottom:
            // the bar one line below the panel's top.
            EXPECT_GT(row, 400);
            EXPECT_LT(row, 440);
        }
    }
}

// The replay's last kept picture (before the next race begins) shows the
// field on the road: at a recording's end every blade has finished, and a
// shot on none once stood under the track's floor. Kept as a reference
// picture (QV_UPDATE_GOLDEN=1 writes it).
TEST(QuintavaleReplay, TheReplaysLastPictureIsKept)
{
    const tScriptedRace& race = ScriptedOvalRace();
    ASSERT_TRUE(race.run.started);
    ASSERT_EQ(race.run.status, 0) << race.run.output;
    const unsigned start = LastFrameBeforeState(race.run.output, 10, 1);
    const unsigned end = LastFrameBeforeState(race.run.output, 2, 2);
    ASSERT_GT(end, start + 100) << race.run.output;
    platform::PngImage picture;
    std::string error;
    ASSERT_TRUE(picture.ReadFile(race.frames + KeptPictureAtOrBefore(end), error)) << error;
    EXPECT_GT(ProgressBarRow(picture), 0) << "the replay's panel";
    const std::string reference = std::string(QV_SOURCE_DIR) + "/tests/tools/reference/quintavale_replay_end.png";
    EXPECT_EQ(CompareWithReference(picture, reference), "");
}

}  // namespace

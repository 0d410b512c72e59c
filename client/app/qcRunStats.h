#pragma once

#include "core/CoreTypes.h"

#include <chrono>
#include <cstdio>

// Wall-clock figures of one run of the game, for measuring it: the time
// from the start to the first frame of a race, how long the first race took
// to load, and the frames per second while racing. Each frame is noted with
// the client session's state once it has been drawn.
class qcRunStats {
public:
    using Clock = std::chrono::steady_clock;

    explicit qcRunStats(Clock::time_point start = Clock::now()) : m_start(start), m_last(start) {}

    // One frame ended at `now` with the session in `state`.
    void NoteFrame(u32 state, Clock::time_point now = Clock::now());
    // The figures, one "stats ..." line each.
    void Print(std::FILE* out) const;

    // Milliseconds; negative where the run never got there.
    double FirstRaceFrameMs() const { return m_first_race_frame_ms; }
    double RaceLoadMs() const { return m_race_load_ms; }
    u64 RacingFrames() const { return m_racing_frames; }
    double RacingMs() const { return m_racing_ms; }
    double RacingFramesPerSecond() const;

private:
    Clock::time_point m_start;
    Clock::time_point m_last;
    Clock::time_point m_load_start{};
    bool m_load_started = false;
    double m_first_race_frame_ms = -1.0;
    double m_race_load_ms = -1.0;
    u64 m_racing_frames = 0;
    double m_racing_ms = 0.0;
};

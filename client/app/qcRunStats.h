#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/GraphicsTypes.h"

#include <chrono>
#include <cstdio>
#include <ctime>

// Wall-clock figures of one run of the game, for measuring it: the time
// from the start to the first frame of a race, how long the first race took
// to load, and the frames per second while racing. Each frame is noted with
// the client session's state once it has been drawn.
class qcRunStats {
public:
    using Clock = std::chrono::steady_clock;

    explicit qcRunStats(Clock::time_point start = Clock::now()) : m_start(start), m_last(start) {}

    // One frame ended at `now` with the session in `state`.
    void NoteFrame(u32 state, Clock::time_point now = Clock::now(), std::clock_t cpu = std::clock());
    // The graphics device's counts after the frame just noted: what changed
    // since the last note counts towards the racing frames when that frame
    // was one (figures that do not depend on the machine's load).
    void NoteDevice(const platform::DeviceCounters& counters);
    // The figures, one "stats ..." line each.
    void Print(std::FILE* out) const;

    // Milliseconds; negative where the run never got there.
    double FirstRaceFrameMs() const { return m_first_race_frame_ms; }
    double RaceLoadMs() const { return m_race_load_ms; }
    u64 RacingFrames() const { return m_racing_frames; }
    double RacingMs() const { return m_racing_ms; }
    // Processor time of every thread of the process (the renderer's too)
    // over the racing frames: the work a frame costs whatever the load.
    double RacingCpuMs() const { return m_racing_cpu_ms; }
    double RacingFramesPerSecond() const;
    // Totals over the racing frames.
    const platform::DeviceCounters& RacingDevice() const { return m_racing_device; }

private:
    Clock::time_point m_start;
    Clock::time_point m_last;
    Clock::time_point m_load_start{};
    bool m_load_started = false;
    double m_first_race_frame_ms = -1.0;
    double m_race_load_ms = -1.0;
    u64 m_racing_frames = 0;
    double m_racing_ms = 0.0;
    std::clock_t m_last_cpu = 0;
    double m_racing_cpu_ms = 0.0;
    bool m_last_racing = false;
    bool m_device_noted = false;
    platform::DeviceCounters m_device{};
    platform::DeviceCounters m_racing_device{};
};

/*
 * Gathers the timing and device figures of a run, frame by frame, and prints them as averages.
 * NoteFrame takes the time since the previous frame and files it under racing if the session is
 * racing now; NoteDevice must follow it, because it relies on the racing flag NoteFrame has just
 * set. The load time and the first race frame are each taken once, so later races leave them
 * alone.
 */
#include "client/app/qcRunStats.h"

#include "server/race/qiClientConnection.h"

namespace {

double Ms(qcRunStats::Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

void qcRunStats::NoteFrame(u32 state, Clock::time_point now, std::clock_t cpu)
{
    const double frameMs = Ms(now - m_last);
    m_last = now;
    // Clock ticks to milliseconds: at 1,000,000 ticks a second, 16,000 ticks are 16 ms.
    const double cpuMs = static_cast<double>(cpu - m_last_cpu) * 1000.0 / CLOCKS_PER_SEC;
    // Both marks move on every frame, racing or not, so time spent in menus or loading is not
    // charged to the next racing frame.
    m_last_cpu = cpu;
    // The load runs from the event being asked for (the session waiting for
    // it) to the first frame of its intro.
    if (!m_load_started && state >= qiClientConnection::kStateWaiting &&
        state < qiClientConnection::kStateIntro) {
        m_load_started = true;
        m_load_start = now;
    }
    // The negative start value doubles as the not-yet-taken mark. The load time is filled in only
    // if a loading state was noted on an earlier frame or this one; otherwise it stays at -1.
    if (m_first_race_frame_ms < 0.0 && state >= qiClientConnection::kStateIntro &&
        state <= qiClientConnection::kStateRacing) {
        m_first_race_frame_ms = Ms(now - m_start);
        if (m_load_started) {
            m_race_load_ms = Ms(now - m_load_start);
        }
    }
    m_last_racing = state == qiClientConnection::kStateRacing;
    if (m_last_racing) {
        ++m_racing_frames;
        m_racing_ms += frameMs;
        m_racing_cpu_ms += cpuMs;
    }
}

void qcRunStats::NoteDevice(const platform::DeviceCounters& counters)
{
    // The counters are running totals, so a frame's share is the difference from the last note:
    // 1,500 draws after 1,200 adds 300. The first note has nothing to subtract and only sets the
    // base.
    if (m_device_noted && m_last_racing) {
        m_racing_device.draws += counters.draws - m_device.draws;
        m_racing_device.vertices += counters.vertices - m_device.vertices;
        m_racing_device.vertex_bytes += counters.vertex_bytes - m_device.vertex_bytes;
        m_racing_device.target_changes += counters.target_changes - m_device.target_changes;
        m_racing_device.scenes += counters.scenes - m_device.scenes;
        m_racing_device.program_changes += counters.program_changes - m_device.program_changes;
        m_racing_device.flushes += counters.flushes - m_device.flushes;
        m_racing_device.waits += counters.waits - m_device.waits;
        m_racing_device.drains += counters.drains - m_device.drains;
        m_racing_device.texel_bytes += counters.texel_bytes - m_device.texel_bytes;
    }
    // Kept for frames outside the race too, or their draws would all land on the next racing
    // frame.
    m_device = counters;
    m_device_noted = true;
}

double qcRunStats::RacingFramesPerSecond() const
{
    // 600 frames in 10,000 ms give 60; without racing time the answer is 0 instead of a division
    // by zero.
    return m_racing_ms > 0.0 ? static_cast<double>(m_racing_frames) * 1000.0 / m_racing_ms : 0.0;
}

void qcRunStats::Print(std::FILE* out) const
{
    // A run that never reached a race prints -1.0 here and, having no load time either, on the
    // next line.
    std::fprintf(out, "stats first race frame %.1f ms\n", m_first_race_frame_ms);
    std::fprintf(out, "stats race load %.1f ms\n", m_race_load_ms);
    std::fprintf(out, "stats racing %llu frames in %.1f ms, %.2f frames per second, %.3f ms a frame\n",
                 static_cast<unsigned long long>(m_racing_frames), m_racing_ms, RacingFramesPerSecond(),
                 m_racing_frames != 0 ? m_racing_ms / static_cast<double>(m_racing_frames) : 0.0);
    if (m_racing_frames != 0) {
        std::fprintf(out, "stats racing processor time %.3f ms a frame (every thread)\n",
                     m_racing_cpu_ms / static_cast<double>(m_racing_frames));
    }
    if (m_racing_frames != 0 && m_device_noted) {
        const double n = static_cast<double>(m_racing_frames);
        const platform::DeviceCounters& d = m_racing_device;
        std::fprintf(out,
                     "stats racing device a frame: %.1f draws, %.0f vertices, %.0f vertex bytes sent, %.1f target "
                     "changes, %.1f scenes, %.1f program changes, %.2f flushes, %.2f waits, %.2f drains, %.0f texel "
                     "bytes\n",
                     static_cast<double>(d.draws) / n, static_cast<double>(d.vertices) / n,
                     static_cast<double>(d.vertex_bytes) / n, static_cast<double>(d.target_changes) / n,
                     static_cast<double>(d.scenes) / n, static_cast<double>(d.program_changes) / n,
                     static_cast<double>(d.flushes) / n, static_cast<double>(d.waits) / n,
                     static_cast<double>(d.drains) / n,
                     static_cast<double>(d.texel_bytes) / n);
    }
}

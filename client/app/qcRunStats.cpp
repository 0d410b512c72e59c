#include "client/app/qcRunStats.h"

#include "server/race/qiClientConnection.h"

namespace {

double Ms(qcRunStats::Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

void qcRunStats::NoteFrame(u32 state, Clock::time_point now)
{
    const double frameMs = Ms(now - m_last);
    m_last = now;
    // The load runs from the event being asked for (the session waiting for
    // it) to the first frame of its intro.
    if (!m_load_started && state >= qiClientConnection::kStateWaiting &&
        state < qiClientConnection::kStateIntro) {
        m_load_started = true;
        m_load_start = now;
    }
    if (m_first_race_frame_ms < 0.0 && state >= qiClientConnection::kStateIntro &&
        state <= qiClientConnection::kStateRacing) {
        m_first_race_frame_ms = Ms(now - m_start);
        if (m_load_started) {
            m_race_load_ms = Ms(now - m_load_start);
        }
    }
    if (state == qiClientConnection::kStateRacing) {
        ++m_racing_frames;
        m_racing_ms += frameMs;
    }
}

double qcRunStats::RacingFramesPerSecond() const
{
    return m_racing_ms > 0.0 ? static_cast<double>(m_racing_frames) * 1000.0 / m_racing_ms : 0.0;
}

void qcRunStats::Print(std::FILE* out) const
{
    std::fprintf(out, "stats first race frame %.1f ms\n", m_first_race_frame_ms);
    std::fprintf(out, "stats race load %.1f ms\n", m_race_load_ms);
    std::fprintf(out, "stats racing %llu frames in %.1f ms, %.2f frames per second, %.3f ms a frame\n",
                 static_cast<unsigned long long>(m_racing_frames), m_racing_ms, RacingFramesPerSecond(),
                 m_racing_frames != 0 ? m_racing_ms / static_cast<double>(m_racing_frames) : 0.0);
}

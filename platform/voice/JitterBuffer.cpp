#include "platform/voice/JitterBuffer.h"

#include "platform/voice/VoicePacketBytes.h"

#include <algorithm>

namespace platform::voice {

void JitterBuffer::Push(const std::uint8_t* data)
{
    Packet packet;
    std::copy(data, data + kPacketBytes, packet.begin());
    const std::uint8_t sequence = packet[0];
    if (m_playing && SequenceDistance(sequence, m_next) < 0) {
        ++m_dropped; // late: its time has passed
        return;
    }
    // Ordered by sequence; the first frame is the reference.
    auto at = m_frames.begin();
    for (; at != m_frames.end(); ++at) {
        const int distance = SequenceDistance(sequence, (*at)[0]);
        if (distance == 0) {
            ++m_dropped; // a duplicate
            return;
        }
        if (distance < 0) {
            break;
        }
    }
    m_frames.insert(at, packet);
    while (m_frames.size() > kMax) {
        m_frames.pop_front();
        ++m_dropped;
        if (m_playing) {
            m_next = m_frames.front()[0];
        }
    }
}

JitterBuffer::Tick JitterBuffer::Pop(Packet& out)
{
    if (m_playing && m_frames.empty()) {
        // The next send is late or lost.
        if (++m_dry <= kDryTicks) {
            return Tick::Lost;
        }
        m_playing = false;
        m_dry = 0;
        return Tick::Idle;
    }
    if (m_playing && m_dry > 0) {
        // A send after a dry spell plays from its first frame.
        m_dry = 0;
        m_next = m_frames.front()[0];
    }
    if (!m_playing) {
        if (m_frames.empty()) {
            m_waited = 0;
            return Tick::Idle;
        }
        if (m_frames.size() < kTarget && ++m_waited < kTarget) {
            return Tick::Idle;
        }
        m_playing = true;
        m_waited = 0;
        m_next = m_frames.front()[0];
    }
    const std::uint8_t due = m_next++;
    if (m_frames.front()[0] == due) {
        out = m_frames.front();
        m_frames.pop_front();
        return Tick::Frame;
    }
    return Tick::Lost;
}

}  // namespace platform::voice

/*
 * Evaluates up to three channels of a driving line's telemetry, keeping for each the key array it
 * last saw and a search hint. The sampling methods first bind the line and then share the same
 * channel slots, so a hint left by Lateral also serves Offsets and Sample.
 */
#include "server/ai/qcAILineSampler.h"

#include "sim/ai/qcAIDrivingLine.h"

inline void qcAILineSampler::Bind(const qcAIDrivingLine& line)
{
    if (m_line != &line) {
        m_line = &line;
        for (sChannel& channel : m_channels) {
            channel = sChannel{};
        }
    }
}

inline float qcAILineSampler::Channel(const FcEnvelope& envelope, sChannel& channel, float distance)
{
    // An array that moved or changed its count gets a fresh order check and a hint of 0, since the
    // old hint could point past the new keys.
    if (channel.keys != envelope.keyframes.items || channel.count != envelope.keyframes.count) {
        channel.keys = envelope.keyframes.items;
        channel.count = envelope.keyframes.count;
        channel.ascending = envelope.KeysAscending();
        channel.hint = 0;
    }
    return channel.ascending ? envelope.EvaluateNear(distance, channel.hint) : envelope.Evaluate(distance);
}

float qcAILineSampler::Lateral(const qcAIDrivingLine& line, float distance)
{
    Bind(line);
    return Channel(line.telemetry.x_or_pitch, m_channels[0], distance);
}

void qcAILineSampler::Offsets(const qcAIDrivingLine& line, float distance, float offsets[2])
{
    Bind(line);
    offsets[0] = Channel(line.telemetry.x_or_pitch, m_channels[0], distance);
    offsets[1] = Channel(line.telemetry.y_or_yaw, m_channels[1], distance);
}

void qcAILineSampler::Sample(const qcAIDrivingLine& line, float distance, float offsets[2], float& radius)
{
    Bind(line);
    offsets[0] = Channel(line.telemetry.x_or_pitch, m_channels[0], distance);
    offsets[1] = Channel(line.telemetry.y_or_yaw, m_channels[1], distance);
    radius = Channel(line.telemetry.z_or_roll, m_channels[2], distance);
}

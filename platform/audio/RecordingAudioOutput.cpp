/*
 * Imitates a sound output with a map of sources, a map of buffers and a text log. Calls that
 * change something update the record of the id if there is one, and log a line even for an unknown
 * id: the log shows what was asked, the maps what took effect. No time passes here. A source plays
 * on until Stop, Finish or FinishAllOnce marks it finished, and the next accepted Start clears
 * that mark.
 */
#include "platform/audio/RecordingAudioOutput.h"

#include <cstdio>

namespace platform {

namespace {

std::string Number(float v)
{
    char text[32];
    // Six significant digits without trailing zeros: 0.5 is logged as "0.5" and 0.1234567 as
    // "0.123457", so tests must expect the shortened text.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string Vector(const AudioVector& v)
{
    return Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

} // namespace

std::uint32_t RecordingAudioOutput::CreateBuffer(const std::int16_t* samples, std::uint32_t frames,
                                                 std::uint16_t channels, std::uint32_t sampleRate)
{
    // One counter numbers buffers and sources alike, so no id names both: if the first buffer is
    // 1, a source made next is 2.
    const std::uint32_t id = m_nextId++;
    sBuffer& b = m_buffers[id];
    b.frames = frames;
    b.channels = channels;
    b.sample_rate = sampleRate;
    // Zero frames or a null pointer give 0 here, and the buffer is still made.
    b.first = frames > 0 && samples != nullptr ? samples[0] : 0;
    Log("buffer " + std::to_string(id) + " frames " + std::to_string(frames));
    return id;
}

void RecordingAudioOutput::ReleaseBuffer(std::uint32_t buffer)
{
    m_buffers.erase(buffer);
    Log("release buffer " + std::to_string(buffer));
}

std::uint32_t RecordingAudioOutput::CreateSource()
{
    // Counts live sources: with a limit of 2 the third is refused until one is released. A refusal
    // uses up no id.
    if (m_sourceLimit != 0 && m_sources.size() >= m_sourceLimit) {
        Log("source refused");
        return 0;
    }
    const std::uint32_t id = m_nextId++;
    m_sources[id] = sSource();
    Log("source " + std::to_string(id));
    return id;
}

void RecordingAudioOutput::ReleaseSource(std::uint32_t source)
{
    m_sources.erase(source);
    Log("release source " + std::to_string(source));
}

bool RecordingAudioOutput::Start(std::uint32_t source, std::uint32_t buffer, bool looping)
{
    auto it = m_sources.find(source);
    // A refusal leaves the source's record as it was, including a buffer it already plays.
    if (m_rejectStarts || it == m_sources.end() || m_buffers.count(buffer) == 0) {
        Log("start " + std::to_string(source) + " refused");
        return false;
    }
    sSource& s = it->second;
    s.buffer = buffer;
    s.started = true;
    s.looping = looping;
    // Starting undoes an earlier pause, so a source that is to begin paused must be paused after
    // Start.
    s.paused = false;
    s.finished = false;
    ++s.starts;
    Log("start " + std::to_string(source) + " buffer " + std::to_string(buffer) + (looping ? " loop" : ""));
    return true;
}

void RecordingAudioOutput::Stop(std::uint32_t source)
{
    auto it = m_sources.find(source);
    if (it != m_sources.end()) {
        // A source that never started is not finished by a stop, and IsFinished stays false for
        // it.
        it->second.finished = it->second.started;
        it->second.buffer = 0;
    }
    Log("stop " + std::to_string(source));
}

void RecordingAudioOutput::SetPaused(std::uint32_t source, bool paused)
{
    auto it = m_sources.find(source);
    if (it != m_sources.end()) {
        it->second.paused = paused;
    }
    Log((paused ? "pause " : "resume ") + std::to_string(source));
}

bool RecordingAudioOutput::IsFinished(std::uint32_t source)
{
    auto it = m_sources.find(source);
    // A released or unknown source counts as finished, so polling for its end does not go on for
    // ever. This query adds no log line.
    return it == m_sources.end() || (it->second.started && it->second.finished);
}

void RecordingAudioOutput::SetGain(std::uint32_t source, float gain)
{
    auto it = m_sources.find(source);
    if (it != m_sources.end()) {
        it->second.gain = gain;
    }
    Log("gain " + std::to_string(source) + " " + Number(gain));
}

void RecordingAudioOutput::SetPitch(std::uint32_t source, float pitch)
{
    auto it = m_sources.find(source);
    if (it != m_sources.end()) {
        it->second.pitch = pitch;
    }
    Log("pitch " + std::to_string(source) + " " + Number(pitch));
}

void RecordingAudioOutput::SetPlacement(std::uint32_t source, bool positional, const AudioVector& position,
                                        const AudioVector& velocity, float fullVolumeDistance)
{
    auto it = m_sources.find(source);
    if (it != m_sources.end()) {
        it->second.positional = positional;
        it->second.position = position;
        it->second.velocity = velocity;
        it->second.full_volume_distance = fullVolumeDistance;
    }
    // The full-volume distance is not in the line; it can be read through FindSource.
    Log("place " + std::to_string(source) +
        (positional ? " positional " + Vector(position) + " velocity " + Vector(velocity) : std::string(" fixed")));
}

void RecordingAudioOutput::Finish(std::uint32_t source)
{
    auto it = m_sources.find(source);
    if (it != m_sources.end() && it->second.started) {
        // Unlike Stop, this leaves the buffer attached.
        it->second.finished = true;
    }
}

void RecordingAudioOutput::FinishAllOnce()
{
    for (auto& [id, s] : m_sources) {
        // Pause is not considered, so a paused source is finished too.
        if (s.started && !s.looping) {
            s.finished = true;
        }
    }
}

std::vector<std::string> RecordingAudioOutput::LinesStartingWith(const std::string& start) const
{
    std::vector<std::string> lines;
    for (const std::string& line : m_log) {
        // A plain prefix match: "stop 1" also finds "stop 12", and an empty text finds every line.
        if (line.compare(0, start.size(), start) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

const RecordingAudioOutput::sSource* RecordingAudioOutput::FindSource(std::uint32_t source) const
{
    auto it = m_sources.find(source);
    // The pointer leads into the map: it shows later changes and holds until this source is
    // released.
    return it != m_sources.end() ? &it->second : nullptr;
}

const RecordingAudioOutput::sBuffer* RecordingAudioOutput::FindBuffer(std::uint32_t buffer) const
{
    auto it = m_buffers.find(buffer);
    return it != m_buffers.end() ? &it->second : nullptr;
}

std::vector<std::uint32_t> RecordingAudioOutput::PlayingSources() const
{
    std::vector<std::uint32_t> playing;
    for (const auto& [id, s] : m_sources) {
        // A paused source still counts as playing. The ids come out in ascending order, as the map
        // keeps them.
        if (s.started && !s.finished && s.buffer != 0) {
            playing.push_back(id);
        }
    }
    return playing;
}

} // namespace platform

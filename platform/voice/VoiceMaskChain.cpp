/*
 * Runs 16-bit samples in place through up to four stages: pitch shift, ring modulation, low-pass
 * and echo, in that order. Set turns the mask into coefficients and clears the stages' history;
 * Process then takes each sample through the enabled stages as a float and writes it back. Delay
 * lines, filter memories and phase persist between calls, so one object serves one continuous
 * stream and consecutive blocks join without a break.
 */
#include "platform/voice/VoiceMaskChain.h"

#include <algorithm>
#include <cmath>

namespace platform::voice {

namespace {

constexpr float kPi = 3.14159265358979f;
// The shifter's window: two taps half a window apart, each faded in and out
// over it, so that their gains always sum to one.
constexpr std::uint32_t kPitchWindow = 320;
constexpr std::uint32_t kPitchLine = 1024;
constexpr std::uint32_t kEchoSamples = kSampleRate * 60 / 1000;

// Zero counts as on: p0 = 0 shifts an octave down rather than leaving the pitch alone.
bool On(float p)
{
    return p >= 0.0f;
}

}  // namespace

float VoiceMaskChain::PitchRatio(float p0)
{
    return std::pow(2.0f, 2.0f * std::clamp(p0, 0.0f, 1.0f) - 1.0f);
}

float VoiceMaskChain::Biquad::Run(float x)
{
    const float y = b0 * x + z1;
    // z1 takes the old z2, so it has to be updated before z2 is overwritten.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

bool VoiceMaskChain::IsOff() const
{
    return !On(m_mask.p[0]) && !On(m_mask.p[1]) && !On(m_mask.p[2]) && !On(m_mask.p[3]);
}

void VoiceMaskChain::Set(const MaskParameters& mask)
{
    m_mask = mask;
    m_line.assign(kPitchLine, 0.0f);
    m_write = 0;
    m_delay = 0.0f;
    m_ratio = On(mask.p[0]) ? PitchRatio(mask.p[0]) : 1.0f;
    m_phase = 0.0;
    m_ringHz = On(mask.p[1]) ? 30.0f + 270.0f * std::min(mask.p[1], 1.0f) : 0.0f;
    // A Butterworth low-pass as two second-order sections (Q 0.54, 1.31).
    const float cutoff = On(mask.p[2]) ? 3800.0f - 3300.0f * std::min(mask.p[2], 1.0f) : 3800.0f;
    const float w = 2.0f * kPi * std::min(cutoff, 3900.0f) / kSampleRate;
    const float qs[2] = {0.5412f, 1.3066f};
    for (int i = 0; i < 2; ++i) {
        const float alpha = std::sin(w) / (2.0f * qs[i]);
        const float cosw = std::cos(w);
        const float a0 = 1.0f + alpha;
        Biquad& b = m_lowPass[i];
        b.b0 = (1.0f - cosw) / 2.0f / a0;
        b.b1 = (1.0f - cosw) / a0;
        b.b2 = b.b0;
        b.a1 = -2.0f * cosw / a0;
        b.a2 = (1.0f - alpha) / a0;
        b.z1 = b.z2 = 0.0f;
    }
    m_echo.assign(kEchoSamples, 0.0f);
    m_echoAt = 0;
    m_feedback = On(mask.p[3]) ? 0.7f * std::min(mask.p[3], 1.0f) : 0.0f;
}

float VoiceMaskChain::Pitch(float x)
{
    m_line[m_write] = x;
    // The taps move through the window at (1 - ratio) samples a sample: a
    // shrinking delay plays faster, a growing one slower.
    m_delay = std::fmod(m_delay + (1.0f - m_ratio) + kPitchWindow, static_cast<float>(kPitchWindow));
    float out = 0.0f;
    for (int tap = 0; tap < 2; ++tap) {
        const float delay = std::fmod(m_delay + tap * (kPitchWindow / 2.0f), static_cast<float>(kPitchWindow));
        const float gain = 1.0f - std::fabs(2.0f * delay / kPitchWindow - 1.0f);
        // The extra sample of delay keeps the second interpolation point, whole + 1, from passing
        // the newest sample; adding the line's length keeps the sum positive for the unsigned
        // cast. At ratio 1 the delay stays 0 after Set, so the first tap is silent and the second,
        // at 160, gives the input from 161 samples back.
        const float at = static_cast<float>(m_write) - delay - 1.0f + kPitchLine;
        const std::uint32_t whole = static_cast<std::uint32_t>(at);
        const float part = at - static_cast<float>(whole);
        const float a = m_line[whole % kPitchLine];
        const float b = m_line[(whole + 1) % kPitchLine];
        out += gain * (a + (b - a) * part);
    }
    m_write = (m_write + 1) % kPitchLine;
    return out;
}

void VoiceMaskChain::Process(std::int16_t* samples, std::uint32_t count)
{
    if (IsOff()) {
        return;
    }
    if (m_line.empty()) {
        Set(m_mask);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        float x = samples[i];
        if (On(m_mask.p[0])) {
            x = Pitch(x);
        }
        if (On(m_mask.p[1])) {
            const float carrier = std::sin(static_cast<float>(2.0 * kPi * m_phase));
            m_phase += static_cast<double>(m_ringHz) / kSampleRate;
            // Whole turns do not change the sine; dropping them keeps the phase precise on long
            // streams.
            m_phase -= std::floor(m_phase);
            x = 0.5f * x + 0.5f * x * carrier;
        }
        if (On(m_mask.p[2])) {
            x = m_lowPass[1].Run(m_lowPass[0].Run(x));
        }
        if (On(m_mask.p[3])) {
            // The slot about to be overwritten holds this stage's output from 480 samples ago.
            // Storing the mixed x makes the echo repeat: at p3 = 1 the repeats fall to 0.7, 0.49
            // and so on.
            const float delayed = m_echo[m_echoAt];
            x += m_feedback * delayed;
            m_echo[m_echoAt] = x;
            m_echoAt = (m_echoAt + 1) % kEchoSamples;
        }
        // Clamped first, since converting a float outside the int16 range is undefined.
        samples[i] = static_cast<std::int16_t>(std::clamp(x, -32768.0f, 32767.0f));
    }
}

}  // namespace platform::voice

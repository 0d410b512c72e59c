#pragma once

#include "platform/voice/VoiceTypes.h"

#include <cstdint>
#include <vector>

namespace platform::voice {

// A voice mask's signal stages, applied to a port's capture before it is
// encoded; each parameter of -1 switches its stage off, and with all four
// off the samples pass untouched.
//   p0: pitch ratio 2^(2 p0 - 1) (0.5 to 2), a two-tap delay-line shifter
//   p1: ring modulation at 30 + 270 p1 Hz, mixed in at 50 %
//   p2: low-pass at 3800 - 3300 p2 Hz (fourth order)
//   p3: echo of 60 ms with feedback 0.7 p3
class VoiceMaskChain {
public:
    void Set(const MaskParameters& mask);
    const MaskParameters& Get() const { return m_mask; }
    bool IsOff() const;
    void Process(std::int16_t* samples, std::uint32_t count);

    static float PitchRatio(float p0);

private:
    struct Biquad {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float z1 = 0, z2 = 0;
        float Run(float x);
    };
    float Pitch(float x);

    MaskParameters m_mask;
    // Pitch: the delay line and the first tap's delay in samples.
    std::vector<float> m_line;
    std::uint32_t m_write = 0;
    float m_delay = 0.0f;
    float m_ratio = 1.0f;
    // Ring modulation's phase (turns).
    double m_phase = 0.0;
    float m_ringHz = 0.0f;
    Biquad m_lowPass[2];
    std::vector<float> m_echo;
    std::uint32_t m_echoAt = 0;
    float m_feedback = 0.0f;
};

}  // namespace platform::voice

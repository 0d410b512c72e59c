// Voice chat's costs: one 20 ms frame through Codec2 3200 (encode and
// decode), and the voice engine's update for a 20 ms frame with four local
// talkers speaking and eight remote talkers heard (masks on two ports).
#include "platform/voice/Codec2Frames.h"
#include "platform/voice/ScriptedVoiceEngine.h"
#include "platform/voice/VoicePacketBytes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform::voice;

namespace {

// Synthetic speech drives both benchmarks and is made before their timed loops, so its cost stays
// out of the figures. The first passes successive frames through an encoder and a separate
// decoder. The second registers the talkers and encodes the remote speech in advance; each timed
// pass then submits one packet per remote talker and runs the engine once. Packets the engine
// produces for local talkers come back through the callback, whose count becomes a per-frame
// counter.
std::vector<std::int16_t> Voiced(double seconds, double pitch)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h) {
            // Harmonic h is weighted 1/h, so the sum stays within 1 + 1/2 + ... + 1/6 = 2.45.
            v += std::sin(2 * 3.14159265 * pitch * h * t) / h;
        }
        // The loudness swells from zero to full three times a second. At most the sample is 4000 *
        // 2 * 2.45 / 2 = 9800, well inside 16 bits.
        out[i] = static_cast<std::int16_t>(4000.0 * (1.0 + std::sin(2 * 3.14159265 * 3.0 * t)) * v / 2.0);
    }
    return out;
}

void Codec2EncodeDecodeFrame(benchmark::State& state)
{
    const std::vector<std::int16_t> speech = Voiced(2.0, 140.0);
    Codec2Frames encoder;
    Codec2Frames decoder;
    std::size_t at = 0;
    for (auto _ : state) {
        std::int16_t in[kFrameSamples];
        std::int16_t out[kFrameSamples];
        std::uint8_t bytes[Codec2Frames::kBytes];
        for (std::uint32_t i = 0; i < kFrameSamples; ++i) {
            in[i] = speech[at + i];
        }
        // Wrapping one frame short of the end keeps at + kFrameSamples within the buffer: two
        // seconds hold 100 frames of 20 ms, so the position returns to 0 after 99.
        at = (at + kFrameSamples) % (speech.size() - kFrameSamples);
        encoder.Encode(in, bytes);
        decoder.Decode(bytes, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(Codec2EncodeDecodeFrame);

struct tCount final : Callback {
    std::uint32_t packets = 0;
    std::vector<std::uint8_t> last = std::vector<std::uint8_t>(kPacketBytes);
    void OnLocalChatData(std::uint32_t, const std::uint8_t* data, std::uint32_t size) override
    {
        ++packets;
        last.assign(data, data + size);
    }
    void OnCommunicator(std::uint32_t, std::uint32_t) override {}
};

void VoiceUpdate4Local8Remote(benchmark::State& state)
{
    std::string error;
    auto engine = ScriptedVoiceEngine::Create(EngineParameters{}, error);
    tCount count;
    engine->SetCallback(&count);
    engine->EnableProcessingMode(Engine::kModeTalker);
    for (std::uint32_t port = 0; port < kLocalPorts; ++port) {
        engine->RegisterLocalTalker(port);
        // Each port gets its own pitch, 20 Hz apart from 110 Hz up; 600 seconds of speech is
        // 30,000 frames of 20 ms.
        engine->SetCapture(port, Voiced(600.0, 110.0 + 20.0 * port));
    }
    engine->SetVoiceMask(1, MaskParameters{{0.3f, -1, -1, 0.58f}});
    engine->SetVoiceMask(2, MaskParameters{{0.42f, 0.37f, 0.32f, -1}});
    // Eight remote talkers, each getting one packet a frame (what a talking
    // player sends), decoded and played.
    const std::vector<std::int16_t> remoteSpeech = Voiced(1.0, 130.0);
    std::vector<std::vector<std::uint8_t>> packets;
    {
        Codec2Frames encoder;
        // Only whole frames are taken, in order through one encoder, as a continuous stream: one
        // second gives 50 packets.
        for (std::size_t at = 0; at + kFrameSamples <= remoteSpeech.size(); at += kFrameSamples) {
            std::int16_t frame[kFrameSamples];
            std::copy(remoteSpeech.begin() + static_cast<std::ptrdiff_t>(at),
                      remoteSpeech.begin() + static_cast<std::ptrdiff_t>(at + kFrameSamples), frame);
            VoicePacketBytes packet;
            packet.sequence = static_cast<std::uint8_t>(packets.size());
            packet.level = 100;
            encoder.Encode(frame, packet.codec);
            std::uint8_t bytes[kPacketBytes];
            packet.Write(bytes);
            packets.emplace_back(bytes, bytes + kPacketBytes);
        }
    }
    for (std::uint32_t t = 0; t < 8; ++t) {
        // The eight ids are distinct: t = 1 gives {1, 1, 0} and t = 5 gives {1, 2, 0}. The submit
        // loop must build them the same way.
        engine->RegisterRemoteTalker(TalkerId{t % 4, 1 + t / 4, 0});
        engine->SetPlaybackPriority(TalkerId{t % 4, 1 + t / 4, 0}, t % 4, t % 4);
    }
    std::uint8_t sequence = 0;
    for (auto _ : state) {
        // Copied because the first byte is overwritten with the running sequence. With 50 packets,
        // pass 50 reuses packet 0 but carries number 50; after 255 the number wraps to 0.
        std::vector<std::uint8_t> packet = packets[sequence % packets.size()];
        packet[0] = sequence++;
        for (std::uint32_t t = 0; t < 8; ++t) {
            engine->SubmitRemoteData(TalkerId{t % 4, 1 + t / 4, 0}, packet.data(), kPacketBytes);
        }
        // Runs after all eight submissions, so this frame's packets are already with the engine.
        engine->Process(kFrameSeconds);
    }
    state.counters["packets_out_per_frame"] =
        benchmark::Counter(static_cast<double>(count.packets) / static_cast<double>(state.iterations()));
}
BENCHMARK(VoiceUpdate4Local8Remote);

}  // namespace

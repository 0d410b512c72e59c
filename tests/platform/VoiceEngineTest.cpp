// The voice engine with its scripted backend: speech-like sound from one
// engine's capture through Codec2 packets into another's playback keeps its
// envelope (also with a fifth of the packets, or of the sends, lost), the
// jitter buffer's ordering rules and dry spells, how missing frames are
// hidden, the masks' stages, and communicators plugged by pad script.
#include "platform/input/CommunicatorPlugs.h"
#include "platform/input/ScriptedPadCalls.h"
#include "platform/voice/ConcealingDecoder.h"
#include "platform/voice/JitterBuffer.h"
#include "platform/voice/ScriptedVoiceEngine.h"
#include "platform/voice/VoiceMaskChain.h"
#include "platform/voice/VoicePacketBytes.h"
#include "platform/voice/WaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

using namespace platform::voice;

namespace {

constexpr double kPi = 3.141592653589793;

// Syllables: voiced bursts of varying pitch and loudness with pauses.
std::vector<std::int16_t> SpeechLike(double seconds, unsigned seed)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kSampleRate));
    unsigned state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t length = 800 + next() % 2400;
        const bool voiced = next() % 3 != 0;
        const double pitch = 100.0 + next() % 120;
        const double loud = 3000.0 + next() % 9000;
        for (std::size_t i = 0; i < length && at < out.size(); ++i, ++at) {
            if (!voiced) {
                continue;
            }
            const double t = static_cast<double>(i) / kSampleRate;
            const double shape = std::sin(kPi * static_cast<double>(i) / length);
            double v = 0.0;
            for (int h = 1; h <= 8; ++h) {
                v += std::sin(2 * kPi * pitch * h * t) / h;
            }
            out[at] = static_cast<std::int16_t>(loud * shape * v / 2.0);
        }
    }
    return out;
}

// 20 ms RMS envelope in dB, floored at -50 dBFS.
std::vector<double> Envelope(const std::vector<std::int16_t>& samples)
{
    std::vector<double> env;
    for (std::size_t at = 0; at + kFrameSamples <= samples.size(); at += kFrameSamples) {
        double sum = 0.0;
        for (std::size_t i = 0; i < kFrameSamples; ++i) {
            sum += static_cast<double>(samples[at + i]) * samples[at + i];
        }
        const double rms = std::sqrt(sum / kFrameSamples) / 32768.0;
        env.push_back(std::max(-50.0, 20.0 * std::log10(rms + 1e-12)));
    }
    return env;
}

// Pearson correlation of the envelopes at the best lag of b behind a (up to
// one second).
double BestCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    double best = -1.0;
    for (std::size_t lag = 0; lag <= 50 && lag < b.size(); ++lag) {
        const std::size_t n = std::min(a.size(), b.size() - lag);
        double ma = 0, mb = 0;
        for (std::size_t i = 0; i < n; ++i) {
            ma += a[i];
            mb += b[i + lag];
        }
        ma /= n;
        mb /= n;
        double sab = 0, saa = 0, sbb = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sab += (a[i] - ma) * (b[i + lag] - mb);
            saa += (a[i] - ma) * (a[i] - ma);
            sbb += (b[i + lag] - mb) * (b[i + lag] - mb);
        }
        if (saa > 0 && sbb > 0) {
            best = std::max(best, sab / std::sqrt(saa * sbb));
        }
    }
    return best;
}

struct tPackets final : Callback {
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> plugs;
    void OnLocalChatData(std::uint32_t port, const std::uint8_t* data, std::uint32_t size) override
    {
        std::vector<std::uint8_t> packet(data, data + size);
        packet.insert(packet.begin(), static_cast<std::uint8_t>(port));
        packets.push_back(packet);
    }
    void OnCommunicator(std::uint32_t port, std::uint32_t event) override { plugs.emplace_back(port, event); }
};

std::unique_ptr<ScriptedVoiceEngine> MakeEngine()
{
    std::string error;
    auto engine = ScriptedVoiceEngine::Create(EngineParameters{}, error);
    EXPECT_TRUE(engine) << error;
    engine->EnableProcessingMode(Engine::kModeTalker);
    for (std::uint32_t port = 0; port < kLocalPorts; ++port) {
        engine->RegisterLocalTalker(port);
    }
    return engine;
}

// A's port 0 speaks the samples; B plays A's talker, each Nth packet lost
// (0: none), or each Nth send of 0.2 s (a lost datagram). The frames B
// played.
enum class Loss { Packets, Sends };
std::vector<std::int16_t> SendThrough(const std::vector<std::int16_t>& speech, int dropEvery,
                                      Loss loss = Loss::Packets)
{
    platform::TakeCommunicatorPlugs();
    auto a = MakeEngine();
    auto b = MakeEngine();
    tPackets sent;
    a->SetCallback(&sent);
    a->SetCapture(0, speech);
    const TalkerId talker{0, 7, 0};
    EXPECT_EQ(b->RegisterRemoteTalker(talker), kOk);
    EXPECT_EQ(b->SetPlaybackPriority(talker, 0, 0), kOk);
    int count = 0;
    const int frames = static_cast<int>(speech.size() / kFrameSamples) + 30;
    // 40 ms frames; packets travel in sends of 0.2 s, as the game sends them.
    std::vector<std::vector<std::uint8_t>> queued;
    for (int frame = 0; frame < frames / 2; ++frame) {
        a->Process(0.04f);
        for (auto& packet : sent.packets) {
            queued.push_back(packet);
        }
        sent.packets.clear();
        if (frame % 5 == 4) {
            const bool sendLost = loss == Loss::Sends && dropEvery != 0 && (frame / 5) % dropEvery == 1;
            for (const auto& packet : queued) {
                const bool packetLost = loss == Loss::Packets && dropEvery != 0 && ++count % dropEvery == 0;
                if (!sendLost && !packetLost) {
                    b->SubmitRemoteData(talker, packet.data() + 1, kPacketBytes);
                }
            }
            queued.clear();
        }
        b->Process(0.04f);
    }
    return *b->GetPlayed(talker);
}

}  // namespace

TEST(VoiceEngine, SpeechThroughCodecKeepsItsEnvelopeAndAnotherSentenceDoesNotMatch)
{
    const std::vector<std::int16_t> speech = SpeechLike(6.0, 1);
    const std::vector<double> input = Envelope(speech);
    const double clean = BestCorrelation(input, Envelope(SendThrough(speech, 0)));
    EXPECT_GE(clean, 0.9);
    // A fifth of the packets lost: the concealment keeps it close.
    EXPECT_GE(BestCorrelation(input, Envelope(SendThrough(speech, 5))), 0.85);
    // A fifth of the sends lost, 0.2 s each: the gaps are filled, not
    // silent (0.73 when they were).
    const double sendsLost = BestCorrelation(input, Envelope(SendThrough(speech, 5, Loss::Sends)));
    std::printf("envelope correlation: %.3f clean, %.3f with a fifth of the sends lost\n", clean, sendsLost);
    EXPECT_GE(sendsLost, 0.8);
    // The metric's floor: a different sentence.
    EXPECT_LT(BestCorrelation(Envelope(SpeechLike(6.0, 99)), Envelope(SendThrough(speech, 0))), 0.5);
}

TEST(VoiceEngine, PacketsCarrySequenceLevelAndSpurtStartAndSilenceSendsNothing)
{
    auto a = MakeEngine();
    tPackets sent;
    a->SetCallback(&sent);
    std::vector<std::int16_t> capture(kSampleRate, 0); // 1 s of silence
    std::fill(capture.begin() + 1920, capture.begin() + 1920 + 1600, 8000); // 0.2 s loud, frames 12-21
    a->SetCapture(0, capture);
    for (int i = 0; i < 50; ++i) {
        a->Process(0.02f);
    }
    ASSERT_FALSE(sent.packets.empty());
    // 10 loud frames and the 300 ms hang-over (15 frames), nothing else.
    EXPECT_EQ(sent.packets.size(), 25u);
    const VoicePacketBytes first = VoicePacketBytes::Read(sent.packets.front().data() + 1);
    EXPECT_TRUE(first.spurt_start);
    EXPECT_GT(first.level, VoicePacketBytes::kGateLevel);
    for (std::size_t i = 1; i < sent.packets.size(); ++i) {
        const VoicePacketBytes p = VoicePacketBytes::Read(sent.packets[i].data() + 1);
        EXPECT_EQ(p.sequence, static_cast<std::uint8_t>(first.sequence + i));
        EXPECT_FALSE(p.spurt_start);
    }
    EXPECT_FALSE(a->IsLocalTalking(0)); // the gate closed again
}

TEST(JitterBuffer, OrdersDropsDuplicatesAndLateFramesAndReportsGaps)
{
    auto packet = [](std::uint8_t sequence) {
        std::array<std::uint8_t, kPacketBytes> p{};
        p[0] = sequence;
        return p;
    };
    JitterBuffer buffer;
    JitterBuffer::Packet out;
    // Out of order with a duplicate; sequence numbers wrap.
    for (std::uint8_t s : {254, 0, 255, 0, 2}) {
        buffer.Push(packet(s).data());
    }
    EXPECT_EQ(buffer.Depth(), 4u);
    EXPECT_EQ(buffer.GetDropped(), 1u);
    struct tStep {
        JitterBuffer::Tick tick;
        int sequence;
    };
    std::vector<tStep> expected = {{JitterBuffer::Tick::Frame, 254}, {JitterBuffer::Tick::Frame, 255},
                                   {JitterBuffer::Tick::Frame, 0},   {JitterBuffer::Tick::Lost, -1},
                                   {JitterBuffer::Tick::Frame, 2}};
    // Dry: the ticks of a lost send are lost frames, then playback stops.
    expected.insert(expected.end(), JitterBuffer::kDryTicks, tStep{JitterBuffer::Tick::Lost, -1});
    expected.push_back({JitterBuffer::Tick::Idle, -1});
    for (const auto& step : expected) {
        const JitterBuffer::Tick tick = buffer.Pop(out);
        EXPECT_EQ(tick, step.tick);
        if (step.sequence >= 0) {
            EXPECT_EQ(out[0], step.sequence);
        }
        if (step.sequence == 0) {
            buffer.Push(packet(254).data()); // late now: dropped
        }
    }
    EXPECT_EQ(buffer.GetDropped(), 2u);
    EXPECT_FALSE(buffer.IsPlaying());
    // Too many waiting: the oldest go.
    for (int s = 10; s < 10 + static_cast<int>(JitterBuffer::kMax) + 3; ++s) {
        buffer.Push(packet(static_cast<std::uint8_t>(s)).data());
    }
    EXPECT_EQ(buffer.Depth(), JitterBuffer::kMax);
    ASSERT_EQ(buffer.Pop(out), JitterBuffer::Tick::Frame);
    EXPECT_EQ(out[0], 13);
}

TEST(JitterBuffer, ASendAfterADrySpellPlaysAtOnceFromItsFirstFrame)
{
    auto packet = [](std::uint8_t sequence) {
        std::array<std::uint8_t, kPacketBytes> p{};
        p[0] = sequence;
        return p;
    };
    // The send after the first: on time but late by some ticks, or the one
    // after a lost send (ten frames on), or one that wraps the numbers.
    const struct {
        std::uint8_t first;
        std::uint8_t next;
        std::uint32_t dry;
    } cases[] = {{0, 10, 1}, {0, 10, 5}, {0, 20, 11}, {250, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "next send " << int(c.next) << " after " << c.dry << " dry ticks");
        JitterBuffer buffer;
        JitterBuffer::Packet out;
        for (std::uint8_t i = 0; i < 10; ++i) {
            buffer.Push(packet(static_cast<std::uint8_t>(c.first + i)).data());
        }
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(buffer.Pop(out), JitterBuffer::Tick::Frame);
        }
        for (std::uint32_t i = 0; i < c.dry; ++i) {
            EXPECT_EQ(buffer.Pop(out), JitterBuffer::Tick::Lost);
        }
        EXPECT_TRUE(buffer.IsPlaying());
        for (std::uint8_t i = 0; i < 10; ++i) {
            buffer.Push(packet(static_cast<std::uint8_t>(c.next + i)).data());
        }
        for (std::uint8_t i = 0; i < 10; ++i) {
            ASSERT_EQ(buffer.Pop(out), JitterBuffer::Tick::Frame);
            EXPECT_EQ(out[0], static_cast<std::uint8_t>(c.next + i));
        }
        EXPECT_EQ(buffer.GetDropped(), 0u);
    }
}

namespace {

// Frames of a steady 180 Hz tone, encoded.
std::vector<std::array<std::uint8_t, Codec2Frames::kBytes>> ToneFrames(std::size_t count)
{
    Codec2Frames encoder;
    std::vector<std::array<std::uint8_t, Codec2Frames::kBytes>> frames(count);
    for (std::size_t f = 0; f < count; ++f) {
        std::int16_t samples[kFrameSamples];
        for (std::uint32_t i = 0; i < kFrameSamples; ++i) {
            samples[i] = static_cast<std::int16_t>(
                6000.0 * std::sin(2 * kPi * 180.0 * static_cast<double>(f * kFrameSamples + i) / kSampleRate));
        }
        std::uint8_t bytes[Codec2Frames::kBytes];
        encoder.Encode(samples, bytes);
        std::copy(bytes, bytes + Codec2Frames::kBytes, frames[f].begin());
    }
    return frames;
}

double Rms(const std::int16_t* samples, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(count));
}

}  // namespace

TEST(ConcealingDecoder, MissingFramesRepeatTheLastFadingThenFallSilent)
{
    const auto frames = ToneFrames(8);
    std::int16_t samples[kFrameSamples];
    // Nothing came yet: silence.
    ConcealingDecoder fresh;
    ASSERT_TRUE(fresh.IsValid());
    EXPECT_FALSE(fresh.Conceal(samples));
    EXPECT_EQ(Rms(samples, kFrameSamples), 0.0);

    ConcealingDecoder decoder;
    ConcealingDecoder reference; // the last frame again at full gain
    std::uint8_t bytes[Codec2Frames::kBytes];
    for (const auto& frame : frames) {
        std::copy(frame.begin(), frame.end(), bytes);
        decoder.Decode(bytes, samples);
        reference.Decode(bytes, samples);
    }
    for (std::uint32_t missing = 1; missing <= ConcealingDecoder::kFrames + 3; ++missing) {
        SCOPED_TRACE(testing::Message() << "missing frame " << missing);
        const bool sounded = decoder.Conceal(samples);
        EXPECT_EQ(decoder.GetMissing(), missing);
        std::int16_t full[kFrameSamples];
        reference.Decode(bytes, full);
        if (missing <= ConcealingDecoder::kFrames) {
            EXPECT_TRUE(sounded);
            EXPECT_NEAR(Rms(samples, kFrameSamples) / Rms(full, kFrameSamples),
                        std::pow(ConcealingDecoder::kFade, static_cast<double>(missing)), 0.01);
        } else {
            EXPECT_FALSE(sounded);
            EXPECT_EQ(Rms(samples, kFrameSamples), 0.0);
        }
    }
    // A frame that comes ends the gap: the next one missing is the first.
    decoder.Decode(bytes, samples);
    EXPECT_EQ(decoder.GetMissing(), 0u);
    EXPECT_TRUE(decoder.Conceal(samples));
    EXPECT_GT(Rms(samples, kFrameSamples), 0.0);
}

namespace {

std::vector<std::int16_t> Sawtooth(double hz, std::size_t count)
{
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double phase = std::fmod(hz * static_cast<double>(i) / kSampleRate, 1.0);
        out[i] = static_cast<std::int16_t>(8000.0 * (2.0 * phase - 1.0));
    }
    return out;
}

// The fundamental's period in samples, by autocorrelation (20-200 samples).
double PeriodOf(const std::vector<std::int16_t>& s, std::size_t from)
{
    double bestValue = -1e300;
    int bestLag = 0;
    std::vector<double> r(201, 0.0);
    for (int lag = 20; lag <= 200; ++lag) {
        double sum = 0.0;
        for (std::size_t i = from; i + lag < s.size(); ++i) {
            sum += static_cast<double>(s[i]) * s[i + lag];
        }
        r[lag] = sum;
    }
    // The first strong peak: the highest, preferring the shortest lag within
    // 90 % of it (multiples of the period are as high).
    for (int lag = 20; lag <= 200; ++lag) {
        bestValue = std::max(bestValue, r[lag]);
    }
    for (int lag = 21; lag < 200; ++lag) {
        if (r[lag] >= 0.9 * bestValue && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            bestLag = lag;
            break;
        }
    }
    // Parabolic refinement.
    const double a = r[bestLag - 1], b = r[bestLag], c = r[bestLag + 1];
    const double den = a - 2 * b + c;
    return bestLag + (den != 0.0 ? 0.5 * (a - c) / den : 0.0);
}

double EnergyAbove(const std::vector<std::int16_t>& s, double hz)
{
    // One tone's energy by correlation with it.
    double re = 0, im = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        re += s[i] * std::cos(2 * kPi * hz * i / kSampleRate);
        im += s[i] * std::sin(2 * kPi * hz * i / kSampleRate);
    }
    return re * re + im * im;
}

}  // namespace

TEST(VoiceMaskChain, NoneIsBitExactPitchMovesTheToneAndLowPassCutsAbove)
{
    const std::vector<std::int16_t> tone = Sawtooth(150.0, kSampleRate);
    {
        std::vector<std::int16_t> s = tone;
        VoiceMaskChain none;
        none.Set(MaskParameters{});
        none.Process(s.data(), static_cast<std::uint32_t>(s.size()));
        EXPECT_EQ(s, tone);
    }
    for (float p0 : {0.3f, 0.39f, 0.63f, 0.8f}) {
        std::vector<std::int16_t> s = tone;
        VoiceMaskChain pitch;
        pitch.Set(MaskParameters{{p0, -1, -1, -1}});
        pitch.Process(s.data(), static_cast<std::uint32_t>(s.size()));
        const double ratio = PeriodOf(tone, 800) / PeriodOf(s, 800);
        EXPECT_NEAR(ratio / VoiceMaskChain::PitchRatio(p0), 1.0, 0.03) << "p0 " << p0 << " ratio " << ratio;
    }
    {
        // p2 = 1: cut-off at 500 Hz; a 2 kHz tone loses at least 20 dB.
        std::vector<std::int16_t> s(kSampleRate);
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * kPi * 2000.0 * i / kSampleRate));
        }
        const double before = EnergyAbove(s, 2000.0);
        VoiceMaskChain lowPass;
        lowPass.Set(MaskParameters{{-1, -1, 1.0f, -1}});
        lowPass.Process(s.data(), static_cast<std::uint32_t>(s.size()));
        EXPECT_LT(10.0 * std::log10(EnergyAbove(s, 2000.0) / before), -20.0);
    }
}

TEST(VoiceEngine, CommunicatorsFollowCaptureFilesAndPadScripts)
{
    platform::TakeCommunicatorPlugs();
    platform::ScriptedPadCalls pads;
    std::string error;
    ASSERT_TRUE(pads.Parse("1 communicator insert 2\n3 communicator remove 0\n", error)) << error;
    EXPECT_FALSE(pads.Parse("1 communicator plug 2\n", error));
    EXPECT_FALSE(pads.Parse("1 communicator insert 4\n", error));
    ASSERT_TRUE(pads.Init());
    auto engine = MakeEngine();
    tPackets events;
    engine->SetCallback(&events);
    engine->SetCapture(0, std::vector<std::int16_t>(1600, 0));
    std::uint32_t inserted = 0, removed = 0;
    for (int update = 0; update < 5; ++update) {
        pads.GetChanges(inserted, removed);
        engine->Process(0.02f);
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{0, 0}, {2, 0}, {0, 1}};
    EXPECT_EQ(events.plugs, expected);
    EXPECT_TRUE(engine->HasCommunicator(2));
    EXPECT_FALSE(engine->HasCommunicator(0));
    pads.Shutdown();
}

TEST(VoiceEngine, RecordsEachTalkersFramesInSequenceOrderWithLostFramesHidden)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qv-voice-record";
    std::filesystem::create_directories(dir);
    auto a = MakeEngine();
    tPackets sent;
    a->SetCallback(&sent);
    std::vector<std::int16_t> tone(kSampleRate);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // A rising tone: each frame differs from the next.
        tone[i] = static_cast<std::int16_t>(3000.0 * (1.0 + i / 2000.0) * std::sin(2 * kPi * 180.0 * i / kSampleRate));
    }
    a->SetCapture(0, tone);
    for (int i = 0; i < 50; ++i) {
        a->Process(0.02f);
    }
    ASSERT_GE(sent.packets.size(), 45u);
    auto b = MakeEngine();
    b->SetRecordFolder(dir.string());
    const TalkerId talker{1, 3, 0};
    ASSERT_EQ(b->RegisterRemoteTalker(talker), kOk);
    // 45 frames of a talker: 4 lost, 6 and 7 swapped, 7 twice; a send of
    // ten (10-19) lost; then more than the decoder hides (21-34).
    std::vector<int> order = {0, 1, 2, 3, 5, 7, 6, 7, 8, 9, 20, 35};
    for (int i = 36; i < 45; ++i) {
        order.push_back(i);
    }
    for (int i : order) {
        b->SubmitRemoteData(talker, sent.packets[static_cast<std::size_t>(i)].data() + 1, kPacketBytes);
    }
    b.reset();
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
    std::string error;
    ASSERT_TRUE(ReadMonoWave((dir / "talker-3-1.wav").string(), rate, samples, error)) << error;
    EXPECT_EQ(rate, kSampleRate);
    ASSERT_EQ(samples.size(), 45u * kFrameSamples);
    const auto level = [&](int frame) { return Rms(samples.data() + frame * kFrameSamples, kFrameSamples); };
    // Each missing frame is the last that came again (ConcealingDecoder's
    // gains), sounding and fading over a gap; past what the decoder hides,
    // silence.
    for (int frame : {4, 10, 14, 19, 21, 32}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        EXPECT_GT(level(frame), 0.2 * level(3));
    }
    EXPECT_LT(level(19), 0.6 * level(10));
    EXPECT_LT(level(32), 0.6 * level(21));
    EXPECT_EQ(level(33), 0.0);
    EXPECT_EQ(level(34), 0.0);
    EXPECT_GT(level(35), 0.0);
    // The frames keep their order: the recording's envelope follows the
    // sender's.
    EXPECT_NE(samples[6 * kFrameSamples + 80], samples[7 * kFrameSamples + 80]);
    std::filesystem::remove_all(dir);
}

// Our audio engine through OpenAL Soft's loopback device (no sound card):
// a playing cue makes samples, a stopped one stops; and through the
// recording output, the engine's own rules.
#include "platform/audio/AudioEngine.h"
#include "platform/devices/OpenAlAudioOutput.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A bank "tone" of one wave, half a second of 440 Hz, with the cues "tone",
// "tone_loop" (looping) and "quiet" (category 7).
struct sToneBank {
    std::vector<std::uint8_t> waves;
    std::vector<std::uint8_t> cues;

    sToneBank()
    {
        std::vector<platform::WaveBankFile::sSource> sources(1);
        // 11025 samples at 22050 Hz hold exactly 220 periods of 440 Hz, so the looping cue joins
        // its end to its start without a jump. The peak of 12000 out of 32768 gives a mean square
        // near 0.067 before mixing, far above the 1e-3 that the tests ask for.
        for (int i = 0; i < 11025; ++i) {
            sources[0].samples.push_back(static_cast<std::int16_t>(12000.0 * std::sin(i * 2.0 * M_PI * 440.0 / 22050.0)));
        }
        waves = platform::WaveBankFile::Write("tone_im", sources);
        platform::SoundBankFile bank;
        bank.wave_banks = {"tone_im"};
        bank.cues.resize(3);
        bank.cues[0].name = "tone";
        bank.cues[1].name = "tone_loop";
        bank.cues[1].looping = true;
        bank.cues[2].name = "quiet";
        bank.cues[2].category = 7;
        cues = bank.Write();
    }
};

// Renders the next frames and gives the mean square over both channels. The loopback device moves
// only when it is rendered, so a call is also how the tests let time pass, and some drop the
// result. frames must not be 0, as the sum is divided by the sample count.
float Energy(platform::AudioOutput& output, std::uint32_t frames)
{
    std::vector<float> samples(2 * frames);
    // EXPECT, since an ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(output.Render(samples.data(), frames));
    float sum = 0.0f;
    for (float s : samples) {
        sum += s * s;
    }
    return sum / static_cast<float>(samples.size());
}

// Gives each test an engine on a loopback device with both banks loaded. A handle of 0 means
// failure, and a failed ASSERT in SetUp keeps the test body from running on a half-made engine.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        std::unique_ptr<platform::AudioOutput> output =
            platform::OpenAlAudioOutput::OpenLoopback(platform::OpenAlAudioOutput::kLoopbackRate, error);
        ASSERT_NE(output, nullptr) << error;
        m_engine = std::make_unique<platform::AudioEngine>(std::move(output));
        m_waveBank = m_engine->CreateInMemoryWaveBank(m_bank.waves.data(), static_cast<std::uint32_t>(m_bank.waves.size()), error);
        ASSERT_NE(m_waveBank, 0u) << error;
        m_soundBank = m_engine->CreateSoundBank(m_bank.cues.data(), static_cast<std::uint32_t>(m_bank.cues.size()), error);
        ASSERT_NE(m_soundBank, 0u) << error;
        ASSERT_TRUE(m_engine->RegisterNotification(platform::AudioEngine::kCueStopNotification, m_soundBank,
                                                   platform::AudioEngine::kAllCues));
    }

    // Declared before the engine and so destroyed after it: the engine was given pointers into
    // these bytes.
    sToneBank m_bank;
    std::unique_ptr<platform::AudioEngine> m_engine;
    std::uint32_t m_waveBank = 0;
    std::uint32_t m_soundBank = 0;
};

} // namespace

TEST_F(LoopbackTest, APlayingCueMakesSamplesAndAStoppedOneStops)
{
    platform::AudioOutput& output = m_engine->GetOutput();
    EXPECT_STREQ(output.GetBackendName(), "loopback");
    EXPECT_EQ(output.GetRenderRate(), 44100u);
    EXPECT_LT(Energy(output, 1024), 1e-9f) << "silence before anything plays";

    std::uint32_t instance = 0;
    // Cue 1 loops, so it can't fall silent by running out before the Stop.
    ASSERT_TRUE(m_engine->Play(m_soundBank, 1, 0, nullptr, 0, &instance));
    EXPECT_GT(Energy(output, 2048), 1e-3f);
    m_engine->Stop(0, platform::AudioEngine::kAllCues, instance);
    Energy(output, 512); // any fade of the stop
    EXPECT_LT(Energy(output, 2048), 1e-9f);
    platform::AudioEngine::sNotification n;
    ASSERT_TRUE(m_engine->NextNotification(n));
    EXPECT_EQ(n.instance, instance);
    // An explicit stop carries both flags, while a cue that runs out, as in the next test, carries
    // kCueStopped alone.
    EXPECT_EQ(n.flags, platform::AudioEngine::kCueStopped | platform::AudioEngine::kInstanceGone);
}

TEST_F(LoopbackTest, ACueThatEndsIsReportedOnce)
{
    platform::AudioOutput& output = m_engine->GetOutput();
    std::uint32_t instance = 0;
    ASSERT_TRUE(m_engine->Play(m_soundBank, 0, 0, nullptr, 0, &instance));
    // Half a second at 22050 Hz is 22050 frames at 44100.
    for (int i = 0; i < 30; ++i) {
        // 30 * 1024 = 30720 frames, well past the cue's end at 22050.
        Energy(output, 1024);
    }
    m_engine->DoWork();
    EXPECT_FALSE(m_engine->IsInstancePlaying(instance));
    platform::AudioEngine::sNotification n;
    ASSERT_TRUE(m_engine->NextNotification(n));
    EXPECT_EQ(n.flags, platform::AudioEngine::kCueStopped);
    EXPECT_EQ(n.cue, 0u);
    EXPECT_FALSE(m_engine->NextNotification(n));
    // Stopping the ended instance gives no second notice, and afterwards no instance is counted.
    m_engine->Stop(0, platform::AudioEngine::kAllCues, instance);
    EXPECT_FALSE(m_engine->NextNotification(n));
    EXPECT_EQ(m_engine->GetInstanceCount(), 0u);
}

// Sound returning after each silence shows that the cue was held quiet, not ended. The cue "quiet"
// doesn't loop, but the test renders only 4 * 2048 + 512 = 8704 frames, fewer than its 22050.
TEST_F(LoopbackTest, ASilentCategoryAndAPauseMakeNoSamples)
{
    platform::AudioOutput& output = m_engine->GetOutput();
    m_engine->SetCategoryVolume(7, -10000);
    ASSERT_TRUE(m_engine->Play(m_soundBank, 2, 0, nullptr, 0, nullptr));
    EXPECT_LT(Energy(output, 2048), 1e-9f);
    m_engine->SetCategoryVolume(7, 0);
    EXPECT_GT(Energy(output, 2048), 1e-3f);
    m_engine->Pause(platform::AudioEngine::kAllCategories, true);
    Energy(output, 512);
    EXPECT_LT(Energy(output, 2048), 1e-9f);
    m_engine->Pause(platform::AudioEngine::kAllCategories, false);
    EXPECT_GT(Energy(output, 2048), 1e-3f);
}

TEST_F(LoopbackTest, APositionedVoiceIsQuieterFarAway)
{
    platform::AudioOutput& output = m_engine->GetOutput();
    const std::uint32_t voice = m_engine->CreateVoice();
    ASSERT_NE(voice, 0u);
    // With true the position waits for CommitDeferredSettings; with false, further down, it needs
    // no commit.
    m_engine->SetVoicePosition(voice, {0.0f, 0.0f, 5.0f}, true);
    m_engine->CommitDeferredSettings();
    ASSERT_TRUE(m_engine->Play(m_soundBank, 1, voice, nullptr, 0, nullptr));
    const float near = Energy(output, 4096);
    m_engine->SetVoicePosition(voice, {0.0f, 0.0f, 400.0f}, false);
    // Dropped, so that the change from near to far is not measured.
    Energy(output, 1024);
    const float far = Energy(output, 4096);
    EXPECT_GT(near, 1e-4f);
    // Energy goes with the square of the gain, so a hundredth means the gain fell below a tenth.
    EXPECT_LT(far, near / 100.0f);
}

TEST(AudioEngineTest, TheBackendIsASetting)
{
    struct sCase {
        const char* backend;
        const char* name;
    };
    // A null name marks a backend that must be refused, with the asked-for name in the error.
    const sCase cases[] = {{"recording", "recording"}, {"loopback", "loopback"}, {"none", nullptr}, {"bogus", nullptr}};
    for (const sCase& c : cases) {
        std::string error;
        std::unique_ptr<platform::AudioOutput> output = platform::CreateAudioOutput(c.backend, error);
        if (c.name == nullptr) {
            EXPECT_EQ(output, nullptr) << c.backend;
            EXPECT_NE(error.find(c.backend), std::string::npos) << error;
        } else {
            ASSERT_NE(output, nullptr) << c.backend << ": " << error;
            EXPECT_STREQ(output->GetBackendName(), c.name);
        }
    }
}

TEST(AudioEngineTest, StaleHandlesNameNothingAndAnUnknownWaveBankRefusesThePlay)
{
    auto output = std::make_unique<platform::RecordingAudioOutput>();
    // Taken before the move: the engine then owns the output, and the reference stays good for as
    // long as the engine keeps it.
    platform::RecordingAudioOutput& log = *output;
    platform::AudioEngine engine(std::move(output));
    sToneBank bank;
    std::string error;
    const std::uint32_t soundBank = engine.CreateSoundBank(bank.cues.data(), static_cast<std::uint32_t>(bank.cues.size()), error);
    ASSERT_NE(soundBank, 0u);
    // Its wave bank is not there yet.
    EXPECT_FALSE(engine.Play(soundBank, 0, 0, nullptr, 0, nullptr));
    // The sound bank made earlier needs no reload once this exists: the two banks may be created
    // in either order, and only Play needs both.
    const std::uint32_t waves = engine.CreateInMemoryWaveBank(bank.waves.data(), static_cast<std::uint32_t>(bank.waves.size()), error);
    ASSERT_NE(waves, 0u);
    std::uint32_t instance = 0;
    EXPECT_TRUE(engine.Play(soundBank, 1, 0, nullptr, 0, &instance));
    EXPECT_FALSE(engine.Play(soundBank, 3, 0, nullptr, 0, nullptr)) << "no such cue";
    // Unregistering the wave bank stops what plays it.
    engine.UnregisterWaveBank(waves);
    EXPECT_FALSE(engine.IsInstancePlaying(instance));
    EXPECT_TRUE(log.PlayingSources().empty());
    EXPECT_EQ(log.GetBufferCount(), 0u);
    engine.ReleaseSoundBank(soundBank);
    EXPECT_FALSE(engine.Play(soundBank, 0, 0, nullptr, 0, nullptr));
    std::uint32_t cue = 0;
    EXPECT_FALSE(engine.GetCueIndex(soundBank, "tone", cue));
    // Volumes are in hundredths of a decibel: -2000 is -20 dB, or 10^(-20/20) = 0.1. At -10000
    // that formula would give 0.00001, but the gain is exactly 0.
    EXPECT_EQ(platform::AudioEngine::GainOfVolume(0), 1.0f);
    EXPECT_EQ(platform::AudioEngine::GainOfVolume(-10000), 0.0f);
    EXPECT_NEAR(platform::AudioEngine::GainOfVolume(-2000), 0.1f, 1e-6f);
}

// The movie device over our movie library and the recording movie screen;
// time is stepped by a fake cycle counter.
#include "platform/kernel/FakeCycleSource.h"
#include "services/movie/FcMovieDecoder.h"
#include "services/movie/FcRecordingMovieScreen.h"
#include "services/movie/fcMovieDeviceXbox.h"
#include "services/movie/fcMovieXbox.h"
#include "tests/services/DiskTestSupport.h"
#include "tests/support/RecordingSoundDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr u32 kRed = 0xFFFF0000u;
constexpr u32 kGreen = 0xFF00FF00u;
constexpr u32 kBlue = 0xFF0000FFu;

// Three frames of 4 x 2 at 10 a second, each one colour but the last pixel
// white; one audio stream.
std::vector<std::uint8_t> Clip(bool spoilLastFrame = false)
{
    std::vector<std::vector<std::uint32_t>> pictures;
    for (u32 colour : {kRed, kGreen, kBlue}) {
        std::vector<std::uint32_t> picture(8, colour);
        picture[7] = 0xFFFFFFFFu;
        pictures.push_back(picture);
    }
    std::vector<FcMovieFile::sAudioStream> audio(1);
    audio[0].samples.assign(100, 5);
    std::vector<std::uint8_t> bytes = FcMovieFile::Write(4, 2, 10000, pictures, audio);
    if (spoilLastFrame) {
        // The last run's length: one pixel too many.
        bytes[bytes.size() - 6] = 2;
    }
    return bytes;
}

class MovieTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        SetMovieScreen(&m_screen);
        ASSERT_TRUE(m_device.Create("FMovieDeviceXbox"));
        WriteClip("videos/clip", Clip());
    }
    void TearDown() override
    {
        m_device.Destroy();
        SetMovieScreen(nullptr);
        DriveTest::TearDown();
    }
    void WriteClip(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        WriteDriveFile('d', "xbox/" + name + ".xmv", std::string(bytes.begin(), bytes.end()));
    }
    fcMovieXbox* Open(const char* name, bool flag = true)
    {
        return static_cast<fcMovieXbox*>(m_device->OpenMovie(name, flag));
    }

    platform::FakeCycleSource m_clock;
    FcRecordingMovieScreen m_screen;
    TcDeviceHolder<FiMovieDevice> m_device;
};

} // namespace

TEST(MoviePathTest, NamesBecomePathsOnTheDisc)
{
    EXPECT_EQ(fcMovieDeviceXbox::MoviePath("videos/Loop"), "d:\\xbox\\videos\\loop.xmv");
    EXPECT_EQ(fcMovieDeviceXbox::MoviePath("videos\\Loop"), "d:\\xbox\\videos\\loop.xmv");
    EXPECT_EQ(fcMovieDeviceXbox::MoviePath("intro"), "d:\\xbox\\intro.xmv");
}

// A run whose frames count a fixed step: the frame times given to Update
// play the movie, whatever the clock does meanwhile.
TEST_F(MovieTest, FrameTimesPlayTheMovieWhateverTheClock)
{
    for (double clockStep : {0.0, 500.0}) {
        fcMovieXbox* movie = Open("videos/clip", false);
        ASSERT_NE(movie, nullptr);
        u32 updates = 0;
        while (movie->Update(0.05f) && updates < 100) {
            m_clock.AdvanceMs(clockStep);
            ++updates;
        }
        // Three frames of 100 ms, the last shown for its time: past 0.3 s in
        // steps of 50 ms (each counted from the update after), the end is
        // told at the eighth update.
        EXPECT_EQ(movie->decoded_frames, 3u) << clockStep;
        EXPECT_EQ(updates, 7u) << clockStep;
        movie->Destroy();
    }
}

TEST_F(MovieTest, InitAnswersWhetherTheScreenIsOpen)
{
    EXPECT_TRUE(m_device->Init());
    m_screen.SetOpen(false);
    EXPECT_FALSE(m_device->Init());
    SetMovieScreen(nullptr);
    EXPECT_FALSE(m_device->Init());
    m_device->Shutdown();
}

TEST_F(MovieTest, FramesAlternateBetweenTheTwoTexturesInStepWithTheClock)
{
    fcMovieXbox* movie = Open("videos/clip", false);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->decoder->GetOptions(), fcMovieDeviceXbox::kOptionsPlain);
    EXPECT_TRUE(movie->decoder->IsAudioStreamEnabled(0));
    const u32 t0 = movie->frame_textures[0];
    const u32 t1 = movie->frame_textures[1];
    ASSERT_NE(t0, 0u);
    ASSERT_NE(t1, 0u);
    EXPECT_EQ(movie->back_texture, t0);
    EXPECT_EQ(movie->front_texture, t1);
    // Before the first frame: texture 1, transparent black.
    movie->Draw();
    EXPECT_EQ(m_screen.GetDraws().back(), t1);
    EXPECT_EQ(m_screen.Pixel(t1, 0, 0), 0u);

    struct sStep {
        double advance_ms;
        bool new_frame;
        u32 front;
        u32 colour;
    };
    const sStep steps[] = {
        {0.0, true, t0, kRed},     // the first frame is due at once
        {50.0, false, t0, kRed},   // not yet the second
        {50.0, true, t1, kGreen},  // 100 ms: the second
        {100.0, true, t0, kBlue},  // 200 ms: the third, in texture 0 again
    };
    u32 frames = 0;
    for (const sStep& step : steps) {
        m_clock.AdvanceMs(step.advance_ms);
        EXPECT_TRUE(movie->Update(0.0f));
        frames += step.new_frame ? 1 : 0;
        EXPECT_EQ(movie->decoded_frames, frames);
        EXPECT_EQ(movie->front_texture, step.front);
        EXPECT_EQ(movie->back_texture, step.front == t0 ? t1 : t0);
        EXPECT_EQ(movie->back_index, step.front == t0 ? 1u : 0u);
        EXPECT_EQ(m_screen.Pixel(movie->front_texture, 1, 1), step.colour);
        EXPECT_EQ(m_screen.Pixel(movie->front_texture, 3, 1), 0xFFFFFFFFu);
        movie->Draw();
        EXPECT_EQ(m_screen.GetDraws().back(), step.front);
    }
    // The last frame shows for its time, then the movie ends and stays ended.
    m_clock.AdvanceMs(50.0);
    EXPECT_TRUE(movie->Update(0.0f));
    m_clock.AdvanceMs(60.0);
    EXPECT_FALSE(movie->Update(0.0f));
    m_clock.AdvanceMs(1000.0);
    EXPECT_FALSE(movie->Update(0.0f));
    EXPECT_EQ(movie->front_texture, t0);
    EXPECT_EQ(m_screen.Pixel(t0, 0, 0), kBlue);
    movie->Destroy();
    EXPECT_EQ(m_screen.GetTextureCount(), 0u);
}

TEST_F(MovieTest, ADecoderThatFallsBehindSkipsToTheFrameDue)
{
    fcMovieXbox* movie = Open("videos/clip");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->decoder->GetOptions(), fcMovieDeviceXbox::kOptionsOpen);
    m_clock.AdvanceMs(250.0);
    EXPECT_TRUE(movie->Update(0.0f));
    EXPECT_EQ(movie->decoder->GetLastFrame(), 2);
    EXPECT_EQ(movie->decoded_frames, 1u);
    EXPECT_EQ(m_screen.Pixel(movie->front_texture, 0, 0), kBlue);
    movie->Destroy();
}

TEST_F(MovieTest, ABadFrameEndsTheMovieLikeTheEndOfTheFile)
{
    WriteClip("videos/spoilt", Clip(true));
    fcMovieXbox* movie = Open("videos/spoilt");
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->Update(0.0f));
    m_clock.AdvanceMs(200.0);
    EXPECT_FALSE(movie->Update(0.0f));
    EXPECT_FALSE(movie->Update(0.0f));
    EXPECT_EQ(m_screen.Pixel(movie->front_texture, 0, 0), kRed) << "the last good frame stays";
    movie->Destroy();
}

TEST_F(MovieTest, MoviesThatCannotBeOpenedAreNull)
{
    EXPECT_EQ(Open("videos/absent"), nullptr);
    WriteClip("videos/garbage", {'Q', 'M', 'O', 'V', 1});
    EXPECT_EQ(Open("videos/garbage"), nullptr);
    EXPECT_EQ(Open("../escape"), nullptr);
    EXPECT_EQ(m_screen.GetTextureCount(), 0u);
}

TEST_F(MovieTest, AMovieWhoseTexturesCannotBeMadeIsNotOpened)
{
    for (u32 refused : {1u, 2u}) {
        m_screen.RefuseTexturesFrom(refused);
        EXPECT_EQ(Open("videos/clip"), nullptr) << refused;
        EXPECT_EQ(m_screen.GetTextureCount(), 0u) << "the texture made is given back";
    }
    m_screen.RefuseTexturesFrom(0);
    SetMovieScreen(nullptr);
    EXPECT_EQ(Open("videos/clip"), nullptr) << "no screen, no textures";
    SetMovieScreen(&m_screen);
    const u32 live = fcMovieXbox::GetStaticClass()->GetLiveInstances();
    fcMovieXbox* movie = Open("videos/clip");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(fcMovieXbox::GetStaticClass()->GetLiveInstances(), live + 1);
    // Without a screen a movie draws nothing.
    SetMovieScreen(nullptr);
    const std::size_t draws = m_screen.GetDraws().size();
    movie->Draw();
    EXPECT_EQ(m_screen.GetDraws().size(), draws);
    SetMovieScreen(&m_screen);
    movie->Destroy();
}

TEST(MovieFileTest, ReadsWhatItWritesAndRefusesWhatLiesBeyond)
{
    const std::vector<std::uint8_t> bytes = Clip();
    FcMovieFile file;
    std::string error;
    ASSERT_TRUE(file.Parse(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(file.width, 4u);
    EXPECT_EQ(file.height, 2u);
    EXPECT_EQ(file.FrameCount(), 3u);
    ASSERT_EQ(file.audio.size(), 1u);
    EXPECT_EQ(file.audio[0].samples.size(), 100u);
    std::vector<std::uint8_t> pixels(4 * 4 * 2 + 16);
    EXPECT_TRUE(file.DecodeFrame(bytes.data(), bytes.size(), 1, pixels.data(), 20));
    EXPECT_FALSE(file.DecodeFrame(bytes.data(), bytes.size(), 3, pixels.data(), 20));
    EXPECT_FALSE(file.DecodeFrame(bytes.data(), bytes.size(), 0, pixels.data(), 12)) << "a pitch too short";
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        FcMovieFile cut;
        EXPECT_FALSE(cut.Parse(bytes.data(), size, error)) << size;
    }
}

TEST_F(MovieTest, TheSoundPlaysFromTheOpenThroughTheSoundDevice)
{
    tRecordingSoundDevice sound;
    ASSERT_NE(sound.Get(), nullptr);
    fcMovieXbox* movie = Open("videos/clip");
    ASSERT_NE(movie, nullptr);
    const std::vector<u32> playing = sound.Output().PlayingSources();
    ASSERT_EQ(playing.size(), 1u);
    const platform::RecordingAudioOutput::sSource* source = sound.Output().FindSource(playing[0]);
    EXPECT_EQ(sound.Output().FindBuffer(source->buffer)->frames, 100u);
    EXPECT_EQ(sound.Output().FindBuffer(source->buffer)->first, 5);
    EXPECT_FALSE(source->positional);
    EXPECT_EQ(source->gain, 1.0f);
    // The player's music level does not reach it.
    sound.Get()->SetVolume(FiSoundDevice::kVolumeMusic, 0.1f);
    EXPECT_EQ(sound.Output().FindSource(playing[0])->gain, 1.0f);
    movie->Destroy();
    EXPECT_TRUE(sound.Output().PlayingSources().empty());
    EXPECT_EQ(sound.Get()->GetAudioEngine()->GetInstanceCount(), 0u);
}

// A film opened with the open flag (the title's and the menus' backgrounds)
// loops: after its last frame has had its time it starts again from the
// first, with its sound, and never answers its end, whether the clock or
// the frames' times play it, and however far behind its decoder falls.
TEST_F(MovieTest, AFilmOpenedWithTheOpenFlagLoopsAndNeverEnds)
{
    tRecordingSoundDevice sound;
    ASSERT_NE(sound.Get(), nullptr);
    fcMovieXbox* movie = Open("videos/clip");
    ASSERT_NE(movie, nullptr);
    const u32 firstSound = movie->sound_instances[0];
    ASSERT_NE(firstSound, 0u);
    // By the clock, between the frames' times: red, green, blue, then red
    // again from 300 ms on.
    const u32 colours[] = {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed};
    for (u32 step = 0; step < 7; ++step) {
        EXPECT_TRUE(movie->Update(0.0f)) << step;
        EXPECT_EQ(m_screen.Pixel(movie->front_texture, 0, 0), colours[step]) << step;
        m_clock.AdvanceMs(step == 0 ? 150.0 : 100.0);
    }
    EXPECT_EQ(movie->decoded_frames, 7u);
    EXPECT_EQ(movie->decoder->GetLoopCount(), 2u);
    EXPECT_NE(movie->sound_instances[0], firstSound) << "the sound starts again with the film";
    EXPECT_EQ(sound.Output().PlayingSources().size(), 1u) << "one pass of the sound at a time";
    // Far behind: 2.45 s after its third pass began, eight passes and
    // 50 ms on.
    m_clock.AdvanceMs(2300.0);
    EXPECT_TRUE(movie->Update(0.0f));
    EXPECT_EQ(m_screen.Pixel(movie->front_texture, 0, 0), kRed);
    m_clock.AdvanceMs(100.0);
    EXPECT_TRUE(movie->Update(0.0f));
    EXPECT_EQ(m_screen.Pixel(movie->front_texture, 0, 0), kGreen);
    EXPECT_EQ(movie->decoder->GetLoopCount(), 3u);
    movie->Destroy();

    // By the frames' times, 50 ms each, the clock standing still: two
    // hundred updates (ten seconds) never end it.
    movie = Open("videos/clip");
    ASSERT_NE(movie, nullptr);
    for (u32 update = 0; update < 200; ++update) {
        ASSERT_TRUE(movie->Update(0.05f)) << update;
    }
    EXPECT_EQ(movie->decoded_frames, 100u);
    EXPECT_EQ(movie->decoder->GetLoopCount(), 33u);
    movie->Destroy();
}

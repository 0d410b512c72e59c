// The music player keeps one cue playing per channel.
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiFixedSound.h"
#include "tests/services/SoundTestSupport.h"

namespace {

class MusicTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(m_device->LoadBank("audio/music"));
        SetSoundDevice(m_device);
    }
    void TearDown() override
    {
        // The player is reached through Get() and outlives the test, so it is stopped while the
        // device is still set. StopAll also lets a name start again; without it, the next test's
        // Play of the same name could start nothing.
        FcMusicPlayer::Get().StopAll();
        SetSoundDevice(nullptr);
        SoundTest::TearDown();
    }
    // Counts every start in the output's log, not what plays now: after one cue replaces another
    // it gives 2 while a single source is playing.
    std::size_t Starts() { return Output().LinesStartingWith("start").size(); }
};

} // namespace

TEST_F(MusicTest, PlayingTheSameNameTwiceStartsTheCueOnce)
{
    FcMusicPlayer& music = FcMusicPlayer::Get();
    music.Play(0, "prerace_music", "audio/music");
    music.Play(0, "prerace_music", "audio/music");
    EXPECT_EQ(Starts(), 1u);
    EXPECT_EQ(music.GetChannel(0).current, "prerace_music");
    EXPECT_EQ(music.GetChannel(0).state, FcMusicPlayer::kStarted);
    // The request is emptied once the cue has started.
    EXPECT_TRUE(music.GetChannel(0).requested_sound.IsEmpty());

    // Another name replaces it.
    music.Play(0, "oval_racing_music", "audio/music");
    EXPECT_EQ(Starts(), 2u);
    EXPECT_EQ(Output().PlayingSources().size(), 1u);

    // After StopAll the same name starts again.
    music.StopAll();
    EXPECT_EQ(music.GetChannel(0).state, FcMusicPlayer::kStopped);
    EXPECT_TRUE(Output().PlayingSources().empty());
    music.Play(0, "oval_racing_music", "audio/music");
    EXPECT_EQ(Starts(), 3u);

    // After DestroySounds the name stays, so it does not.
    music.DestroySounds();
    EXPECT_EQ(music.GetChannel(0).sound, nullptr);
    EXPECT_EQ(music.GetChannel(0).current, "oval_racing_music");
    music.Play(0, "oval_racing_music", "audio/music");
    // Still 3: prerace_music once, oval_racing_music once, and once more after StopAll. Play goes
    // by the kept name, even though the sound pointer is null.
    EXPECT_EQ(Starts(), 3u);
}

TEST_F(MusicTest, ACueThatNoBankHasLeavesTheChannelEmpty)
{
    FcMusicPlayer& music = FcMusicPlayer::Get();
    music.Play(0, "strip_racing_music", "audio/music");
    // A cue that could not be started does not become the current name.
    EXPECT_TRUE(music.GetChannel(0).current.IsEmpty());
    EXPECT_EQ(music.GetChannel(0).sound, nullptr);
    EXPECT_EQ(Starts(), 0u);
    // Channels beyond the two are ignored.
    music.Play(2, "prerace_music", "audio/music");
    EXPECT_EQ(Starts(), 0u);
}

TEST_F(MusicTest, WithoutASoundDeviceTheRequestWaits)
{
    SetSoundDevice(nullptr);
    FcMusicPlayer& music = FcMusicPlayer::Get();
    music.Play(0, "gui_music", "audio/music");
    EXPECT_EQ(music.GetChannel(0).requested_sound, "gui_music");
    EXPECT_EQ(music.GetChannel(0).requested_bank, "audio/music");
    SetSoundDevice(m_device);
    // StartChannel is given no name: it uses the request kept in the channel, and the device has
    // to be set again first.
    music.StartChannel(0);
    EXPECT_EQ(music.GetChannel(0).current, "gui_music");
    EXPECT_EQ(Starts(), 1u);
}

// The sound device over the recording audio output: banks, ids, volumes,
// fixed sounds, pause, notifications.
#include "services/sound/Fi3DSound.h"
#include "services/sound/FiFixedSound.h"
#include "services/sound/FiListener.h"
#include "services/sound/fcFixedSoundXbox.h"
#include "tests/services/SoundTestSupport.h"

#include <cmath>

namespace {

struct sAttenuationCase {
    float level;
    s32 attenuation;
};

} // namespace

// The logarithm is the natural one: 0.5 gives 2000 * ln 0.5 = -1386.3, kept as -1386. Levels from
// 0.01 down, zero and negative ones included, give the floor 2000 * ln 0.01 = -9210. A level above
// 1 gives 0, so it does not amplify.
TEST(SoundVolumeTest, LevelsBecomeAttenuationsByTwoThousandTimesTheLogarithm)
{
    const sAttenuationCase cases[] = {
        {1.0f, 0}, {0.8f, -446}, {0.5f, -1386}, {0.7857f, -482}, {0.7f, -713},
        {0.01f, -9210}, {0.005f, -9210}, {0.0f, -9210}, {-1.0f, -9210}, {1.5f, 0},
    };
    for (const sAttenuationCase& c : cases) {
        // Four rows expect -9210, so the level goes into the message to tell which of them failed.
        EXPECT_EQ(fcSoundDeviceXbox::VolumeToAttenuation(c.level), c.attenuation) << c.level;
    }
}

// Volume indices and engine categories are numbered differently: index 0 drives category 1, index
// 1 category 2 and index 2 category 0. The device keeps the level as given, even 1.5, while the
// category receives the limited attenuation.
TEST_F(SoundTest, VolumesAreStoredAsGivenAndReachTheirCategories)
{
    // Music, effects and speech start at full level.
    EXPECT_EQ(Engine().GetCategoryVolume(0), 0);
    EXPECT_FLOAT_EQ(m_device->GetVolume(2), 1.0f);

    m_device->SetVolume(0, 0.0f);
    EXPECT_EQ(m_device->GetVolume(0), 0.0f);
    EXPECT_EQ(Engine().GetCategoryVolume(1), -9210);
    m_device->SetVolume(0, 1.5f);
    EXPECT_EQ(m_device->GetVolume(0), 1.5f);
    EXPECT_EQ(Engine().GetCategoryVolume(1), 0);
    m_device->SetVolume(1, 0.5f);
    EXPECT_EQ(Engine().GetCategoryVolume(2), -1386);
    m_device->SetVolume(2, 0.8f);
    EXPECT_EQ(Engine().GetCategoryVolume(0), -446);

    // Indices beyond the three are checked: nothing is read or written.
    m_device->SetVolume(3, 0.25f);
    // The largest u32 would become -1 in a signed comparison and pass a plain "less than 3" test.
    // Reading a wrong index gives 0, and index 0 still holds the 1.5 set above.
    m_device->SetVolume(0xFFFFFFFFu, 0.25f);
    EXPECT_EQ(m_device->GetVolume(3), 0.0f);
    EXPECT_EQ(m_device->GetVolume(0), 1.5f);
}

TEST_F(SoundTest, TheCategoryLevelReachesAPlayingCue)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    FiFixedSound* sound = m_device->CreateFixedSound(Find("audio/test", "speech"));
    ASSERT_NE(sound, nullptr);
    sound->Play();
    ASSERT_EQ(Output().PlayingSources().size(), 1u);
    const u32 source = Output().PlayingSources()[0];
    // The level changes after the start, so the new attenuation has to reach a source that is
    // already playing. The gain is 10^(-1386 / 2000), about 0.203: the attenuation comes from a
    // natural logarithm and is undone with base ten, so level 0.5 is not gain 0.5.
    m_device->SetVolume(FiSoundDevice::kVolumeSpeech, 0.5f);
    EXPECT_NEAR(Output().FindSource(source)->gain, std::pow(10.0f, -1386.0f / 2000.0f), 1e-6f);
    sound->Destroy();
}

TEST_F(SoundTest, ASecondInitFailsAndUpdateNeedsInit)
{
    EXPECT_FALSE(m_device->Init(nullptr, nullptr));
    fcSoundDeviceXbox* other = fcSoundDeviceXbox::Create();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->Update());
    // Create makes the new device the current one even without Init. Destroying it leaves no
    // current device: the pointer does not go back to the fixture's device, which is still alive.
    EXPECT_EQ(fcSoundDeviceXbox::GetCurrent(), other);
    other->Destroy();
    EXPECT_EQ(fcSoundDeviceXbox::GetCurrent(), nullptr);
}

// An id holds the place of its bank in the top byte and the index of its cue in the low 16 bits.
// With gui at place 1, its second cue has the top byte 1 and the low part 1.
TEST_F(SoundTest, SoundIdsNameTheBankPlaceAndCue)
{
    EXPECT_EQ(Find("audio/music", "prerace_music"), kNoSound);
    m_device->PlaySound(kNoSound);
    m_device->PlaySound(Find("audio/music", "prerace_music"));
    EXPECT_TRUE(Output().LinesStartingWith("start").empty());

    ASSERT_TRUE(m_device->LoadBank("audio/music"));
    ASSERT_TRUE(m_device->LoadBank("audio/gui"));
    const u32 music = Find("audio/music", "oval_racing_music");
    const u32 gui = Find("audio/gui", "click");
    EXPECT_EQ(music >> 24, 0u);
    EXPECT_EQ(music & 0xFFFFu, 1u);
    EXPECT_EQ(gui >> 24, 1u);
    EXPECT_EQ(gui & 0xFFFFu, 1u);
    // Bank names compare exactly.
    EXPECT_EQ(Find("Audio/Gui", "click"), kNoSound);
    EXPECT_EQ(Find("audio/gui", "CLICK"), kNoSound);
    EXPECT_EQ(Find("audio/gui", "nothing"), kNoSound);

    m_device->UnloadBank("audio/gui");
    EXPECT_EQ(m_device->CreateFixedSound(gui), nullptr);
    EXPECT_EQ(m_device->Create3DSound(gui, {}, {}), nullptr);
    m_device->PlaySound(gui);
    EXPECT_TRUE(Output().LinesStartingWith("start").empty());

    // A bank loaded in the place of the one unloaded has ids of its own: the
    // old id names nothing, although place and cue are the same.
    ASSERT_TRUE(m_device->LoadBank("audio/effects"));
    const u32 effects = Find("audio/effects", "click");
    EXPECT_EQ(effects >> 24, 1u);
    EXPECT_EQ(effects & 0xFFFFu, 1u);
    // Place and cue index agree in both ids, so they can differ only in bits 16 to 23. Without
    // that difference the old id would start a click of the wrong bank.
    EXPECT_NE(effects, gui);
    EXPECT_EQ(m_device->CreateFixedSound(gui), nullptr);
    FiFixedSound* sound = m_device->CreateFixedSound(effects);
    EXPECT_NE(sound, nullptr);
    if (sound != nullptr) {
        sound->Destroy();
    }
}

TEST_F(SoundTest, UnloadingABankUnloadsTheBankNamed)
{
    ASSERT_TRUE(m_device->LoadBank("audio/music"));
    ASSERT_TRUE(m_device->LoadBank("audio/gui"));
    ASSERT_TRUE(m_device->LoadBank("audio/effects"));
    const u32 effects = Find("audio/effects", "boom");
    const u32 music = Find("audio/music", "gui_music");
    // Places are 0 for music, 1 for gui and 2 for effects. Unloading the middle one leaves a gap,
    // because moving effects down to 1 would change ids that callers hold.
    m_device->UnloadBank("audio/gui");
    EXPECT_EQ(Find("audio/gui", "click"), kNoSound);
    EXPECT_EQ(Find("audio/effects", "boom"), effects);
    EXPECT_EQ(Find("audio/music", "gui_music"), music);
    // A name that no bank has unloads nothing.
    m_device->UnloadBank("audio/nothing");
    EXPECT_EQ(Find("audio/effects", "boom"), effects);
    // The next bank goes above every bank still loaded.
    ASSERT_TRUE(m_device->LoadBank("audio/gui"));
    // Effects at 2 is the highest bank loaded, so the new one gets 3 and the gap at 1 stays. Once
    // 3 and 2 are unloaded, music at 0 is the highest and the next place is 1.
    EXPECT_EQ(Find("audio/gui", "click") >> 24, 3u);
    m_device->UnloadBank("audio/gui");
    m_device->UnloadBank("audio/effects");
    ASSERT_TRUE(m_device->LoadBank("audio/gui"));
    EXPECT_EQ(Find("audio/gui", "click") >> 24, 1u);
}

TEST_F(SoundTest, TheLaterOfTwoBanksOfOneNameWins)
{
    ASSERT_TRUE(m_device->LoadBank("audio/gui"));
    ASSERT_TRUE(m_device->LoadBank("audio/gui"));
    // Both loads succeed and take places 0 and 1. The lookup by name answers from place 1, so the
    // earlier copy is not found.
    EXPECT_EQ(Find("audio/gui", "click") >> 24, 1u);
}

TEST_F(SoundTest, ABankNeedsAWaveBankAndItsCuesAndLeavesNothingWhenItFails)
{
    // In memory only, streamed only, and both.
    EXPECT_TRUE(m_device->LoadBank("audio/test"));
    EXPECT_TRUE(m_device->LoadBank("audio/music"));
    EXPECT_TRUE(m_device->LoadBank("audio/effects"));
    const std::size_t waveBanks = Engine().GetWaveBankCount();
    const std::size_t soundBanks = Engine().GetSoundBankCount();
    // One wave bank each for test and music and two for effects: 1 + 1 + 2 = 4.
    EXPECT_EQ(waveBanks, 4u);

    // Counting the disk calls shows whether files opened on the way to a failure were closed
    // again. The checks before the reset to nullptr are EXPECTs: an ASSERT could return early and
    // leave the platform pointing at a dead local object.
    platform::CountingDiskCalls counting;
    platform::SetDiskCalls(&counting);
    EXPECT_FALSE(m_device->LoadBank("audio/broken"));
    EXPECT_FALSE(m_device->LoadBank("audio/absent"));
    platform::SetDiskCalls(nullptr);
    EXPECT_EQ(Engine().GetWaveBankCount(), waveBanks);
    EXPECT_EQ(Engine().GetSoundBankCount(), soundBanks);
    u32 opened = 0;
    for (const platform::CountingDiskCalls::Call& call : counting.GetCalls()) {
        // Opens that failed are left out, as they have nothing to close.
        opened += call.kind == platform::CountingDiskCalls::Kind::Open && call.ok ? 1 : 0;
    }
    EXPECT_EQ(opened, counting.CountOf(platform::CountingDiskCalls::Kind::Close));
    EXPECT_EQ(m_device->GetBanks().count, 3u);

    // Garbage where the cues should be.
    WriteHostFile("audio/broken.xsb", std::vector<std::uint8_t>{'Q', 'S', 'B', 'K', 9});
    EXPECT_FALSE(m_device->LoadBank("audio/broken"));
    EXPECT_EQ(Engine().GetWaveBankCount(), waveBanks);
}

TEST_F(SoundTest, AStreamedWaveIsReadFromItsFileWhenItPlays)
{
    ASSERT_TRUE(m_device->LoadBank("audio/effects"));
    platform::CountingDiskCalls counting;
    platform::SetDiskCalls(&counting);
    const u32 boom = Find("audio/effects", "boom");
    platform::SetDiskCalls(nullptr);
    // The bank keeps the calls it was opened with; reads go through them.
    m_device->PlaySound(boom);
    ASSERT_EQ(Output().PlayingSources().size(), 1u);
    const platform::RecordingAudioOutput::sSource* source = Output().FindSource(Output().PlayingSources()[0]);
    // The cue "boom" names wave bank 1, the streamed one, whose 200 samples are 500. Reading the
    // bank in memory instead would show 400.
    EXPECT_EQ(Output().FindBuffer(source->buffer)->first, 500);
    EXPECT_EQ(Output().FindBuffer(source->buffer)->frames, 200u);
}

TEST_F(SoundTest, PlaySoundKeepsAPendingCueUntilItsEndIsReported)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    m_device->PlaySound(Find("audio/test", "beep"));
    m_device->PlaySound(Find("audio/test", "speech"));
    EXPECT_EQ(m_device->GetPendingCues().count, 2u);
    EXPECT_EQ(Output().PlayingSources().size(), 2u);
    EXPECT_TRUE(m_device->Update());
    EXPECT_EQ(m_device->GetPendingCues().count, 2u);
    // The end of a cue is taken up in Update, which drops it from the pending list; its engine
    // instance is gone by then too.
    Output().FinishAllOnce();
    EXPECT_TRUE(m_device->Update());
    EXPECT_EQ(m_device->GetPendingCues().count, 0u);
    EXPECT_EQ(Engine().GetInstanceCount(), 0u);
    // A play that the output refuses is dropped without a pending cue.
    Output().SetRejectStarts(true);
    m_device->PlaySound(Find("audio/test", "beep"));
    EXPECT_EQ(m_device->GetPendingCues().count, 0u);
}

TEST_F(SoundTest, AFixedSoundPlaysUntilItsCueEnds)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    FiFixedSound* sound = m_device->CreateFixedSound(Find("audio/test", "beep"));
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(Output().LinesStartingWith("start").empty());
    sound->Play();
    sound->Play(); // already playing: nothing
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(Output().LinesStartingWith("start").size(), 1u);
    EXPECT_EQ(m_device->GetPlayingFixedSounds().count, 1u);
    m_device->Update();
    EXPECT_TRUE(sound->IsPlaying());
    Output().FinishAllOnce();
    // Update takes up the end of the cue: it clears the playing state and takes the sound off the
    // device's list. The object itself stays and can be played again.
    m_device->Update();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(m_device->GetPlayingFixedSounds().count, 0u);
    // It may start again.
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(m_device->GetPlayingFixedSounds().count, 0u);
    EXPECT_TRUE(Output().PlayingSources().empty());
    m_device->Update();
    sound->Destroy();
    EXPECT_EQ(Engine().GetInstanceCount(), 0u);
}

TEST_F(SoundTest, ALoopingFixedSoundWhoseCueEndsStaysPlayingSilent)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    FiFixedSound* sound = m_device->CreateFixedSound(Find("audio/test", "loop"));
    ASSERT_NE(sound, nullptr);
    sound->SetLooping(true);
    sound->Play();
    ASSERT_EQ(Output().PlayingSources().size(), 1u);
    Output().Finish(Output().PlayingSources()[0]);
    m_device->Update();
    // For a looping sound the end of the cue is not the end of the sound: IsPlaying stays true
    // until Stop, although the sound has left the device's list and has no source any more.
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(m_device->GetPlayingFixedSounds().count, 0u);
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    sound->Destroy();
}

TEST_F(SoundTest, APlayThatTheOutputRefusesIsNotPlaying)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    FiFixedSound* sound = m_device->CreateFixedSound(Find("audio/test", "beep"));
    ASSERT_NE(sound, nullptr);
    Output().SetRejectStarts(true);
    sound->Play();
    // A refused start leaves the sound neither playing nor listed, and a later Play on the same
    // object works.
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(m_device->GetPlayingFixedSounds().count, 0u);
    Output().SetRejectStarts(false);
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    // Destroying a sound that still plays has to take it off the list, which would otherwise keep
    // a pointer to a destroyed object.
    sound->Destroy();
    EXPECT_EQ(m_device->GetPlayingFixedSounds().count, 0u);
}

TEST_F(SoundTest, AFixedSoundVariableReachesOnlyAPlayingCue)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    FiFixedSound* sound = m_device->CreateFixedSound(Find("audio/test", "engine"));
    ASSERT_NE(sound, nullptr);
    sound->SetVariable(1.0f, "rpm"); // no cue yet: the value is not kept
    sound->Play();
    const u32 source = Output().PlayingSources()[0];
    // The 1.0 set before Play would have given a pitch of 2.0, so 0.5, the pitch at rpm 0, shows
    // that it was dropped.
    EXPECT_FLOAT_EQ(Output().FindSource(source)->pitch, 0.5f);
    sound->SetVariable(0.5f, "rpm");
    // Halfway along the line the pitch is 0.5 + 0.5 * (2.0 - 0.5) = 1.25. Beyond its last point
    // the line stays level, so rpm 3 gives 2.0.
    EXPECT_FLOAT_EQ(Output().FindSource(source)->pitch, 1.25f);
    sound->SetVariable(3.0f, "rpm");
    EXPECT_FLOAT_EQ(Output().FindSource(source)->pitch, 2.0f);
    sound->Destroy();
}

TEST_F(SoundTest, WhilePausedNothingStartsButInstancesAreMade)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    FiFixedSound* playing = m_device->CreateFixedSound(Find("audio/test", "loop"));
    ASSERT_NE(playing, nullptr);
    playing->Play();
    const u32 source = Output().PlayingSources()[0];
    m_device->Pause();
    EXPECT_TRUE(m_device->IsPaused());
    EXPECT_TRUE(Output().FindSource(source)->paused);

    m_device->PlaySound(Find("audio/test", "beep"));
    FiFixedSound* fixed = m_device->CreateFixedSound(Find("audio/test", "beep"));
    ASSERT_NE(fixed, nullptr);
    fixed->Play();
    EXPECT_FALSE(fixed->IsPlaying());
    // The one start is that of the loop before the pause. The plays made while paused leave no
    // engine instance waiting, as the count of 0 below shows, and the fixed sound gets a new Play
    // after Resume.
    EXPECT_EQ(Output().LinesStartingWith("start").size(), 1u);

    // Notifications are still handled while paused.
    playing->Stop();
    EXPECT_TRUE(m_device->Update());
    EXPECT_EQ(Engine().GetInstanceCount(), 0u);

    m_device->Resume();
    EXPECT_FALSE(m_device->IsPaused());
    fixed->Play();
    EXPECT_TRUE(fixed->IsPlaying());
    fixed->Destroy();
    playing->Destroy();
}

TEST_F(SoundTest, StopAllSoundsStopsEveryKind)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    FiFixedSound* fixed = m_device->CreateFixedSound(Find("audio/test", "loop"));
    ASSERT_NE(fixed, nullptr);
    fixed->Play();
    m_device->PlaySound(Find("audio/test", "beep"));
    Fi3DSound* placed = m_device->Create3DSound(Find("audio/test", "loop"), {1.0f, 0.0f, 0.0f}, {});
    ASSERT_NE(placed, nullptr);
    placed->Play();
    FiListener* listener = m_device->CreateListener();
    m_device->Update();
    EXPECT_EQ(Output().PlayingSources().size(), 3u);

    m_device->StopAllSounds();
    // No Update comes between, so StopAllSounds has to empty the lists, the voices and the
    // engine's instances by itself. The sound objects survive it and are still the test's to
    // destroy.
    EXPECT_TRUE(Output().PlayingSources().empty());
    EXPECT_FALSE(fixed->IsPlaying());
    EXPECT_FALSE(placed->IsPlaying());
    EXPECT_EQ(m_device->GetActive3DSoundCount(), 0u);
    EXPECT_EQ(m_device->GetPendingCues().count, 0u);
    EXPECT_EQ(m_device->GetFreeVoices().count, fcSoundDeviceXbox::kVoiceCount);
    EXPECT_EQ(Engine().GetInstanceCount(), 0u);
    listener->Destroy();
    placed->Destroy();
    fixed->Destroy();
}

TEST_F(SoundTest, ShutdownReleasesEveryBank)
{
    ASSERT_TRUE(m_device->LoadBank("audio/test"));
    ASSERT_TRUE(m_device->LoadBank("audio/effects"));
    m_device->Shutdown();
    EXPECT_FALSE(m_device->IsInitialised());
    // Engine() is still used after Shutdown, so the device has to keep its engine object and just
    // empty it of banks.
    EXPECT_EQ(Engine().GetWaveBankCount(), 0u);
    EXPECT_EQ(Engine().GetSoundBankCount(), 0u);
    EXPECT_FALSE(m_device->Update());
}

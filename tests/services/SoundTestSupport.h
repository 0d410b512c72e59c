/*
 * Writes the sound banks that the tests play and runs a sound device over an output that records
 * instead of sounding. SetUp writes the bank files, mounts their folder and then creates the
 * device; TearDown undoes this in reverse. Tests drive the device through m_device and read the
 * results from the engine and the recorded output. Samples within a wave are constant, and their
 * value tells bank and wave apart, so a test can recognise what a buffer holds.
 */
#pragma once

#include "core/files/FcHostFolderMount.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/audio/SoundBankFile.h"
#include "platform/audio/WaveBankFile.h"
#include "platform/settings/PlatformSettings.h"
#include "services/sound/fcSoundDeviceXbox.h"
#include "tests/services/DiskTestSupport.h"
#include "tests/support/RecordingSoundDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Banks for the sound tests, written into the test's folder:
//   audio/test     in memory only: "beep", "loop" (looping), "speech",
//                  "tune" (music, looping), "engine" (looping, its pitch
//                  follows the variable "rpm")
//   audio/music    streamed only: "prerace_music", "oval_racing_music",
//                  "gui_music" (looping)
//   audio/gui      in memory only: "gui_music" (looping), "click"
//   audio/effects  both: "boom" (streamed), "click" (in memory)
//   audio/broken   wave banks without a sound bank
inline std::vector<platform::WaveBankFile::sSource> TestWaves(std::uint32_t count, std::int16_t first)
{
    std::vector<platform::WaveBankFile::sSource> waves(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Length and value both identify the wave: TestWaves(3, 200) gives 200, 250 and 300
        // samples of the values 200, 201 and 202.
        waves[i].sample_rate = 22050;
        waves[i].samples.assign(200 + 50 * i, static_cast<std::int16_t>(first + i));
    }
    return waves;
}

// The argument waveBank is an index into the wave_banks list of the cue's own sound bank, and wave
// an index into that wave bank.
inline platform::SoundBankFile::sCue TestCue(const char* name, std::uint8_t category, std::uint8_t waveBank,
                                             std::uint32_t wave, bool looping = false)
{
    platform::SoundBankFile::sCue cue;
    cue.name = name;
    cue.category = category;
    cue.wave_bank = waveBank;
    cue.wave = wave;
    cue.looping = looping;
    return cue;
}

class SoundTest : public DiskTest {
protected:
    void SetUp() override
    {
        DiskTest::SetUp();
        WriteBanks();
        FcString error;
        ASSERT_TRUE(m_mount.Mount(m_root.string(), error)) << error.GetChars();
        m_sound = std::make_unique<tRecordingSoundDevice>();
        m_device = m_sound->Get();
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override
    {
        // Tests leave banks loaded, and a streamed bank reads from its file, so the device goes
        // before the mount and the folder. After a failed SetUp GoogleTest still calls TearDown;
        // m_sound may then be null, which reset accepts.
        m_sound.reset();
        m_device = nullptr;
        m_mount.Unmount();
        DiskTest::TearDown();
    }

    void WriteBank(const std::string& name, const std::vector<platform::WaveBankFile::sSource>& inMemory,
                   const std::vector<platform::WaveBankFile::sSource>& streamed,
                   const std::vector<platform::SoundBankFile::sCue>& cues, bool withCues = true)
    {
        // For a name without a slash, find returns npos and npos + 1 wraps to 0, so the whole name
        // is kept.
        const std::string base = name.substr(name.find('/') + 1);
        platform::SoundBankFile bank;
        // The order decides the indices that cues use: with both kinds, memory is 0 and streamed
        // is 1; a kind that stands alone is 0.
        if (!inMemory.empty()) {
            WriteHostFile(name + "_im.xwb", platform::WaveBankFile::Write(base + "_im", inMemory));
            bank.wave_banks.push_back(base + "_im");
        }
        if (!streamed.empty()) {
            WriteHostFile(name + ".xwb", platform::WaveBankFile::Write(base, streamed));
            bank.wave_banks.push_back(base);
        }
        bank.cues = cues;
        if (withCues) {
            WriteHostFile(name + ".xsb", bank.Write());
        }
    }

    void WriteBanks()
    {
        // The pitch of this cue runs in a line from 0.5 at rpm 0 to 2.0 at rpm 1.
        platform::SoundBankFile::sCue engine = TestCue("engine", 1, 0, 1, true);
        platform::SoundBankFile::sControl rpm;
        rpm.variable = "rpm";
        rpm.parameter = platform::SoundBankFile::eParameter::kPitch;
        rpm.x0 = 0.0f;
        rpm.y0 = 0.5f;
        rpm.x1 = 1.0f;
        rpm.y1 = 2.0f;
        engine.controls.push_back(rpm);
        WriteBank("audio/test", TestWaves(2, 100), {},
                  {TestCue("beep", 1, 0, 0), TestCue("loop", 1, 0, 1, true), TestCue("speech", 2, 0, 0),
                   TestCue("tune", 0, 0, 1, true), engine});
        WriteBank("audio/music", {}, TestWaves(3, 200),
                  {TestCue("prerace_music", 0, 0, 0, true), TestCue("oval_racing_music", 0, 0, 1, true),
                   TestCue("gui_music", 0, 0, 2, true)});
        WriteBank("audio/gui", TestWaves(1, 300), {}, {TestCue("gui_music", 0, 0, 0, true), TestCue("click", 1, 0, 0)});
        WriteBank("audio/effects", TestWaves(1, 400), TestWaves(1, 500),
                  {TestCue("boom", 1, 1, 0), TestCue("click", 1, 0, 0)});
        WriteBank("audio/broken", TestWaves(1, 600), TestWaves(1, 700), {TestCue("x", 1, 0, 0)}, false);
    }

    void WriteHostFile(const std::string& relative, const std::vector<std::uint8_t>& bytes)
    {
        // The base class has to be named: a plain WriteHostFile would find this method again and
        // call itself.
        DiskTest::WriteHostFile(relative, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

    platform::AudioEngine& Engine() { return *m_device->GetAudioEngine(); }
    platform::RecordingAudioOutput& Output() { return m_sound->Output(); }
    u32 Find(const char* bank, const char* sound) { return m_device->FindSound(bank, sound); }

    // Borrowed from m_sound, which owns the device; cleared in TearDown as soon as the device is
    // gone.
    fcSoundDeviceXbox* m_device = nullptr;

private:
    FcHostFolderMount m_mount;
    std::unique_ptr<tRecordingSoundDevice> m_sound;
};

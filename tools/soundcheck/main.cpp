// soundcheck: plays one cue of the generated content through the sound
// device and the configured output, so that a person can hear that sound
// works (or, with the loopback output, see the level it rendered).
#include "core/files/FcHostFolderMount.h"
#include "platform/audio/AudioEngine.h"
#include "platform/kernel/CycleSource.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"
#include "services/sound/FiFixedSound.h"
#include "services/sound/fcSoundDeviceXbox.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Mounts the content, loads one bank, starts one cue and updates the sound device frame by frame
// until the time is up or the cue ends. The output's render rate selects the mode: when it is not
// zero, main pulls the samples itself and measures them, otherwise it sleeps between updates. Once
// the device is open, a missing bank or cue only sets the status, so those paths share one
// teardown at the end: sound, global device, Shutdown, DestroyDevice.
constexpr const char* kProgram = "soundcheck";
constexpr const char* kModule = "FSoundDeviceXbox";

const char* const kAbout =
    "Plays a cue of a sound bank of the content (by default the menu music,\n"
    "\"gui_music\" of \"audio/gui\") for a few seconds through the sound output\n"
    "chosen by --audio: the machine's sound output by default. With --audio\n"
    "loopback nothing is heard: the output is rendered in memory and its level\n"
    "is printed. The content tree is the setting content-dir; by default the\n"
    "folder \"content\" beside the program's folder.\n";

// Accepts 1 to 200 ASCII letters, digits, '_' and '/'. A dot is refused, so \"../gui\" does not
// pass, while \"audio/gui\" does.
bool IsName(const std::string& text)
{
    if (text.empty() || text.size() > 200) {
        return false;
    }
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '/';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bank = "audio/gui";
    std::string cue = "gui_music";
    double seconds = 3.0;
    platform::ProgramOptions options(kProgram, "usage: soundcheck [--bank NAME] [--cue NAME] [--seconds N]", kAbout);
    options.AddValue("bank", "NAME", "the bank, as audio/NAME.xsb and its wave banks (default: audio/gui)",
                     [&](const std::string& value, std::string& why) {
                         // The message and the value are set before the test. That does no harm,
                         // because a refused value makes Parse fail and main return before using
                         // it.
                         why = "a bank name of letters, digits, '_' and '/' is wanted";
                         bank = value;
                         return IsName(value);
                     });
    options.AddValue("cue", "NAME", "the cue of the bank (default: gui_music)",
                     [&](const std::string& value, std::string& why) {
                         why = "a cue name of letters, digits and '_' is wanted";
                         cue = value;
                         return IsName(value);
                     });
    options.AddValue("seconds", "N", "how long to play, 0.1 to 600 (default: 3)",
                     [&](const std::string& value, std::string& why) {
                         why = "a number of seconds from 0.1 to 600 is wanted";
                         // Parsing must come first: it stores seconds, which the two range tests
                         // then read.
                         return platform::ProgramOptions::ParseFiniteNumber(value, seconds) && seconds >= 0.1 &&
                                seconds <= 600.0;
                     });
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings |
                                   platform::ProgramOptions::kKernelSettings |
                                   platform::ProgramOptions::kAudioSettings);
    if (!options.Parse(argc, argv) || !options.TakeNoOperands()) {
        return options.ExitStatus();
    }

    FcHostFolderMount mount;
    FcString error;
    if (!mount.MountToolContent(error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
        return 1;
    }
    const std::string content = mount.GetFolder();
    FiSoundDevice* device = CreateSoundDevice(kModule);
    if (device == nullptr || !device->Init(nullptr, nullptr)) {
        const std::string backend = platform::PlatformSettings::Instance().Get("audio", "auto");
        std::fprintf(stderr, "%s: no sound output could be opened (audio backend \"%s\")\n", kProgram,
                     backend.c_str());
        // Init has not succeeded here, so there is no Shutdown, and the global device has not been
        // set yet.
        DestroyDevice(device, kModule);
        return 1;
    }
    SetSoundDevice(device);
    int status = 0;
    FiFixedSound* sound = nullptr;
    const bool loaded = device->LoadBank(bank.c_str());
    // The cue is looked up only in a bank that loaded. The branches below test loaded first, since
    // kNoSound alone would not tell a bad bank from an unknown cue.
    const u32 id = loaded ? device->FindSound(bank.c_str(), cue.c_str()) : kNoSound;
    if (!loaded) {
        // Missing and damaged are told apart, with the file at fault.
        std::fprintf(stderr, "%s: %s (content %s)\n", kProgram,
                     static_cast<fcSoundDeviceXbox*>(device)->GetLastBankError().c_str(), content.c_str());
        status = 1;
    } else if (id == kNoSound) {
        std::fprintf(stderr, "%s: %s: no cue \"%s\" in the bank (content %s)\n", kProgram, bank.c_str(), cue.c_str(),
                     content.c_str());
        status = 1;
    } else {
        sound = device->CreateFixedSound(id);
    }
    if (sound != nullptr) {
        // The static_cast is not checked at run time. It holds only while kModule creates an
        // fcSoundDeviceXbox, so the two must change together.
        platform::AudioOutput& output = static_cast<fcSoundDeviceXbox*>(device)->GetAudioEngine()->GetOutput();
        std::printf("%s: playing \"%s\" of \"%s\" through %s for %.1f s\n", kProgram, cue.c_str(), bank.c_str(),
                    output.GetBackendName(), seconds);
        std::fflush(stdout);
        sound->Play();
        const std::uint32_t rate = output.GetRenderRate();
        // Adding 0.5 rounds to the nearest frame: 3 s gives 180, and 0.1 s gives 6.
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        // Two floats per sample frame, one for each channel. At a rate of 48000 a pass renders 800
        // sample frames, or 1600 floats, into a block of 1602; the extra one keeps the block from
        // being empty at rate 0.
        std::vector<float> block(2 * (rate / 60 + 1));
        double sum = 0.0;
        double peak = 0.0;
        std::uint64_t rendered = 0;
        bool ended = false;
        for (int frame = 0; frame < frames && !ended; ++frame) {
            device->Update();
            if (rate != 0) {
                // Loopback: one frame's samples, as fast as they render.
                const std::uint32_t count = rate / 60;
                output.Render(block.data(), count);
                for (std::uint32_t i = 0; i < 2 * count; ++i) {
                    // Summing the squares of both channels gives the root mean square level at the
                    // end, while peak keeps the largest absolute sample.
                    sum += static_cast<double>(block[i]) * block[i];
                    peak = std::max(peak, std::fabs(static_cast<double>(block[i])));
                }
                rendered += 2 * count;
            } else {
                // Integer division gives 16 ms, slightly less than a sixtieth of a second, so 180
                // frames ask for 2.88 s of sleep.
                platform::SleepMs(1000 / 60);
            }
            // Tested after rendering, so the samples of the frame in which the cue ends are still
            // counted.
            ended = !sound->IsPlaying();
        }
        if (rate != 0) {
            // rendered counts single floats, so half of it is the number of sample frames: 3 s at
            // 48000 gives 144000. The test for zero avoids dividing by it when nothing was
            // rendered.
            std::printf("%s: rendered %llu frames, level %.4f (peak %.4f)\n", kProgram,
                        static_cast<unsigned long long>(rendered / 2),
                        rendered != 0 ? std::sqrt(sum / static_cast<double>(rendered)) : 0.0, peak);
        }
        if (ended) {
            std::printf("%s: the cue ended\n", kProgram);
        }
        // The sound goes before the device that created it.
        sound->Destroy();
    }
    // Clears the global pointer before the device is destroyed, so it is not left pointing at a
    // dead object.
    SetSoundDevice(nullptr);
    device->Shutdown();
    DestroyDevice(device, kModule);
    if (!platform::FinishStandardOutput(kProgram)) {
        return 1;
    }
    return status;
}

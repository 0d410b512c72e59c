/*
 * Synthesises the game's demo sounds and an intro clip from tones and filtered noise, and writes
 * them out as wave banks, sound banks and a movie. Each bank has a writer that mixes its waves in
 * WaveBuilder objects, turns them into 16-bit samples with Finish, lists cues that name a wave
 * bank and a wave by index, and hands both to WriteBank. Those indices are plain positions, so the
 * order of a wave list and the numbers in its cues must change together. Failures are reported
 * where they happen and passed up as false, while the remaining files are still attempted.
 */
#include "tools/mkcontent/sound/SoundContent.h"

#include "core/random/FcRandomGenerator.h"
#include "platform/audio/SoundBankFile.h"
#include "platform/audio/WaveBankFile.h"
#include "platform/files/HostFile.h"
#include "platform/files/ReplacingFile.h"
#include "server/race/qsPlayerInfo.h"
#include "server/remote/qcRadioChatter.h"
#include "services/movie/FcMovieFile.h"
#include "services/sound/fcSoundDeviceXbox.h"
#include "tools/mkcontent/sound/EffectCueContent.h"

#include <cmath>
#include <cstdio>

namespace {

using platform::SoundBankFile;
using platform::WaveBankFile;

constexpr std::uint32_t kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// A wave being made: mono samples at kRate, mixed in floats.
class WaveBuilder {
public:
    // The length is fixed here and the buffer starts silent; Tone and Noise add into it, so calls
    // may overlap in time.
    explicit WaveBuilder(double seconds) : m_mix(static_cast<std::size_t>(seconds * kRate), 0.0f) {}

    // A tone gliding from one frequency to another between two times, with
    // a short rise and fall so that it does not click; harmonics > 0 adds
    // odd overtones (a buzzier voice).
    void Tone(double start, double length, double fromHz, double toHz, double level, int harmonics = 0)
    {
        const std::size_t first = static_cast<std::size_t>(start * kRate);
        const std::size_t count = static_cast<std::size_t>(length * kRate);
        double phase = 0.0;
        // Whatever would run past the end of the wave is dropped, and the cut then comes without
        // the closing fade, so a sound should fit within the builder's length.
        for (std::size_t i = 0; i < count && first + i < m_mix.size(); ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(count);
            // The phase is accumulated rather than computed from the time, which keeps the sine
            // continuous while the frequency glides.
            phase += kTwoPi * (fromHz + (toHz - fromHz) * t) / kRate;
            double v = std::sin(phase);
            // Overtone h has 2h+1 times the frequency and 1/(2h+1) of the strength: harmonics 2
            // adds the third at 1/3 and the fifth at 1/5. The sum can therefore peak above level.
            for (int h = 1; h <= harmonics; ++h) {
                v += std::sin(phase * (2 * h + 1)) / (2 * h + 1);
            }
            m_mix[first + i] += static_cast<float>(level * Envelope(i, count) * v);
        }
    }
    // Noise, filtered by a one-pole low pass (0..1, lower is duller),
    // fading out over its length.
    void Noise(double start, double length, double level, double smoothing, FcRandomGenerator& random)
    {
        const std::size_t first = static_cast<std::size_t>(start * kRate);
        const std::size_t count = static_cast<std::size_t>(length * kRate);
        double held = 0.0;
        for (std::size_t i = 0; i < count && first + i < m_mix.size(); ++i) {
            const double white = static_cast<double>(random.NextU32()) / 4294967295.0 * 2.0 - 1.0;
            // Moves the held value a fraction of the way to each new random one. At 1 the noise
            // passes unchanged; at 0.05 it follows slowly, which removes the high frequencies and
            // also makes it much quieter.
            held += smoothing * (white - held);
            const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(count);
            m_mix[first + i] += static_cast<float>(level * fade * Envelope(i, count) * held);
        }
    }

    WaveBankFile::sSource Finish() const
    {
        WaveBankFile::sSource source;
        source.sample_rate = kRate;
        source.samples.reserve(m_mix.size());
        for (float v : m_mix) {
            // Overlapping sounds may add up to more than 1, so the mix is limited here, once,
            // after everything is added. Without the limit the 16-bit conversion could overflow:
            // 1.1 times 32000 is 35200, above 32767.
            const float clipped = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
            source.samples.push_back(static_cast<std::int16_t>(std::lround(clipped * 32000.0f)));
        }
        return source;
    }

private:
    // Gives a gain from 0 to 1 that rises over the first 10 ms (220.5 samples) and falls over the
    // last 10 ms. A sound shorter than 20 ms never reaches full level. It needs i below count,
    // because the unsigned difference would otherwise wrap round.
    static double Envelope(std::size_t i, std::size_t count)
    {
        const double edge = 0.01 * kRate;
        const double in = std::min(1.0, static_cast<double>(i) / edge);
        const double out = std::min(1.0, static_cast<double>(count - i) / edge);
        return std::min(in, out);
    }

    std::vector<float> m_mix;
};

// The seven taunts as little tunes; each pilot says them at a pitch of its
// own.
std::vector<WaveBankFile::sSource> RadioWaves()
{
    FcRandomGenerator random;
    random.Reset(24);
    // The position in this list is the taunt number that WriteRadio puts into its cues, so the
    // blocks below must keep their order.
    std::vector<WaveBankFile::sSource> waves;
    {
        WaveBuilder laugh(0.6);
        for (int i = 0; i < 4; ++i) {
            // Four bursts start 0.14 seconds apart, each 20 Hz lower than the one before: the
            // first glides from 420 to 380 Hz, the last from 360 to 320 Hz.
            laugh.Tone(0.02 + 0.14 * i, 0.1, 420.0 - 20 * i, 380.0 - 20 * i, 0.45, 2);
        }
        waves.push_back(laugh.Finish());
    }
    {
        WaveBuilder ouch(0.45);
        ouch.Tone(0.0, 0.4, 700.0, 250.0, 0.5, 1);
        waves.push_back(ouch.Finish());
    }
    {
        WaveBuilder swear(0.5);
        swear.Tone(0.0, 0.2, 300.0, 320.0, 0.35, 4);
        swear.Noise(0.0, 0.2, 0.3, 0.3, random);
        swear.Tone(0.25, 0.2, 260.0, 240.0, 0.35, 4);
        swear.Noise(0.25, 0.2, 0.3, 0.3, random);
        waves.push_back(swear.Finish());
    }
    {
        WaveBuilder cool(0.6);
        cool.Tone(0.0, 0.25, 330.0, 330.0, 0.45, 1);
        cool.Tone(0.3, 0.28, 495.0, 520.0, 0.45, 1);
        waves.push_back(cool.Finish());
    }
    {
        WaveBuilder rubbish(0.7);
        rubbish.Tone(0.0, 0.2, 440.0, 430.0, 0.45);
        rubbish.Tone(0.22, 0.2, 370.0, 360.0, 0.45);
        rubbish.Tone(0.44, 0.24, 294.0, 260.0, 0.45);
        waves.push_back(rubbish.Finish());
    }
    {
        WaveBuilder wobble(0.6);
        for (int i = 0; i < 6; ++i) {
            // Even steps fall and odd ones rise, so each glide starts at the frequency where the
            // previous one ended.
            wobble.Tone(0.1 * i, 0.1, (i % 2) != 0 ? 350.0 : 450.0, (i % 2) != 0 ? 450.0 : 350.0, 0.4, 1);
        }
        waves.push_back(wobble.Finish());
    }
    {
        WaveBuilder annoy(0.55);
        for (int i = 0; i < 4; ++i) {
            annoy.Tone(0.13 * i, 0.08, 600.0, 600.0, 0.45, 3);
        }
        waves.push_back(annoy.Finish());
    }
    return waves;
}

// A short looping tune: a bass note and an arpeggio over a chord sequence.
WaveBankFile::sSource Tune(double seconds, const double* roots, int chords, double tempo)
{
    WaveBuilder tune(seconds);
    const double beat = 60.0 / tempo;
    // Only whole beats are played and the rest of the wave stays silent: 3.2 seconds at tempo 100
    // has beats of 0.6 seconds, so 5 beats fill 3.0 seconds.
    const int beats = static_cast<int>(seconds / beat);
    for (int b = 0; b < beats; ++b) {
        // The root changes every four beats and starts again after the last chord; chords must be
        // the number of entries in roots.
        const double root = roots[(b / 4) % chords];
        tune.Tone(b * beat, beat * 0.95, root / 2.0, root / 2.0, 0.25, 1);
        const double ratios[4] = {1.0, 1.25, 1.5, 2.0};
        for (int n = 0; n < 2; ++n) {
            // Two notes a beat step through the four ratios, so the figure repeats every two
            // beats. A root of 220 gives 220 and 275 Hz, then 330 and 440 Hz, above a bass of 110
            // Hz.
            const double f = root * ratios[(b * 2 + n) % 4];
            tune.Tone(b * beat + n * beat / 2.0, beat / 2.0 * 0.9, f, f, 0.18);
        }
    }
    return tune.Finish();
}

SoundBankFile::sCue Cue(const std::string& name, std::uint8_t category, std::uint8_t waveBank, std::uint32_t wave,
                        bool looping = false, float volume = 1.0f, float pitch = 1.0f, float distance = 10.0f)
{
    SoundBankFile::sCue cue;
    cue.name = name;
    cue.category = category;
    cue.wave_bank = waveBank;
    cue.wave = wave;
    cue.looping = looping;
    cue.volume = volume;
    cue.pitch = pitch;
    cue.distance = distance;
    return cue;
}

bool WriteBytes(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = dir + "/" + name;
    // The name may contain folders of its own, as "audio/..." does, so everything before the last
    // slash is created first.
    const std::string folder = path.substr(0, path.find_last_of('/'));
    if (!platform::HostFile::MakeDirectories(folder) ||
        !platform::ReplaceFileContents(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
        return false;
    }
    return true;
}

// Writes "audio/<name>.xsb" and the wave banks given (an empty one is not
// written); the sound bank names the in-memory bank first.
bool WriteBank(const std::string& dir, const std::string& name, const std::vector<WaveBankFile::sSource>& inMemory,
               const std::vector<WaveBankFile::sSource>& streamed, SoundBankFile& bank)
{
    bool ok = true;
    if (!inMemory.empty()) {
        // The write stands before "&& ok" so that it runs even after an earlier failure. The bank
        // names passed here must match the entries the caller put in bank.wave_banks.
        ok = WriteBytes(dir, "audio/" + name + "_im.xwb", WaveBankFile::Write(name + "_im", inMemory)) && ok;
    }
    if (!streamed.empty()) {
        ok = WriteBytes(dir, "audio/" + name + ".xwb", WaveBankFile::Write(name, streamed)) && ok;
    }
    return WriteBytes(dir, "audio/" + name + ".xsb", bank.Write()) && ok;
}

bool WriteRadio(const std::string& dir)
{
    SoundBankFile bank;
    // This bank has a single wave bank, so its cues use bank index 0.
    bank.wave_banks = {"radio_im"};
    for (u32 c = 0; c < kCharacterCount; ++c) {
        // Each pilot's voice: its own pitch, from low to high.
        const float pitch = 0.8f + 0.04f * static_cast<float>(c);
        for (u32 t = 0; t < qcRadioChatter::kTauntCount; ++t) {
            for (bool player : {true, false}) {
                const FcString name = qcRadioChatter::CueName(c, t, player);
                // Only the cue is left out; its wave stays in the bank, because the other pilots
                // use it for the same taunt.
                if (name == kMissingRadioCue) {
                    continue;
                }
                // Lines of the other consoles' pilots come over the radio a
                // little quieter.
                bank.cues.push_back(Cue(name.GetChars(), fcSoundDeviceXbox::kCategorySpeech, 0, t, false,
                                        player ? 1.0f : 0.8f, pitch));
            }
        }
    }
    return WriteBank(dir, "radio", RadioWaves(), {}, bank);
}

bool WriteMusic(const std::string& dir)
{
    const double prerace[] = {220.0, 196.0, 174.6, 196.0};
    const double racing[] = {261.6, 293.7, 220.0, 246.9};
    const double finish[] = {261.6, 349.2, 392.0, 261.6};
    const double oval[] = {246.9, 220.0, 261.6, 293.7};
    const double front[] = {293.7, 261.6, 246.9, 220.0};
    // Waves 0 to 4, in the order in which the cues below number them.
    const std::vector<WaveBankFile::sSource> waves = {
        Tune(3.2, prerace, 4, 100.0), Tune(3.0, racing, 4, 160.0), Tune(2.8, finish, 4, 120.0),
        Tune(3.0, oval, 4, 150.0), Tune(3.2, front, 4, 140.0)};
    const std::uint8_t music = fcSoundDeviceXbox::kCategoryMusic;
    SoundBankFile bank;
    // The waves are streamed and there is no in-memory bank, so index 0 means the streamed bank
    // here, unlike in WriteEffects, where it is 1.
    bank.wave_banks = {"music"};
    // Seven cues share five waves: the oval prerace and finish cues reuse waves 0 and 2 at a
    // slightly higher pitch.
    bank.cues = {Cue("prerace_music", music, 0, 0, true),      Cue("racing_music", music, 0, 1, true),
                 Cue("finish_music", music, 0, 2, true),       Cue("oval_prerace_music", music, 0, 0, true, 1.0f, 1.06f),
                 Cue("oval_racing_music", music, 0, 3, true),  Cue("oval_finish_music", music, 0, 2, true, 1.0f, 1.06f),
                 Cue("reridaruvavizi_racing_music", music, 0, 4, true)};
    return WriteBank(dir, "music", {}, waves, bank);
}

// The menus' cues: navigation, an accepted and a refused choice, and each
// pilot's name called on the character screen (the select click for now).
void AddGuiCues(SoundBankFile& bank, std::uint8_t effects)
{
    // The wave numbers refer to the list built in WriteGui, where 1, 2 and 3 are the clicks at
    // 880, 1320 and 660 Hz.
    bank.cues.push_back(Cue("event", effects, 0, 1));
    bank.cues.push_back(Cue("select", effects, 0, 2));
    bank.cues.push_back(Cue("error", effects, 0, 3));
    for (const char* pilot : {"zizor", "sun", "dodov", "vidod", "zoz", "deror", "ravovir", "dorova", "verire",
                              "vuvuzev", "rivu", "vavezo"}) {
        bank.cues.push_back(Cue(std::string("select_") + pilot, effects, 0, 2));
    }
}

bool WriteGui(const std::string& dir)
{
    const double roots[] = {196.0, 246.9, 220.0, 174.6};
    // The music is wave 0. The three clicks, the chirp and the voice follow as waves 1 to 5, and
    // the cues here and in AddGuiCues count on that.
    std::vector<WaveBankFile::sSource> waves = {Tune(3.2, roots, 4, 120.0)};
    for (double hz : {880.0, 1320.0, 660.0}) {
        WaveBuilder click(0.08);
        click.Tone(0.0, 0.07, hz, hz * 0.9, 0.4);
        waves.push_back(click.Finish());
    }
    // The options' samples of the effects and speech levels: a rising chirp
    // and a voice-like falling hum of a syllable's length.
    WaveBuilder chirp(0.3);
    chirp.Tone(0.0, 0.28, 400.0, 1200.0, 0.5);
    waves.push_back(chirp.Finish());
    WaveBuilder voice(0.6);
    voice.Tone(0.0, 0.55, 220.0, 160.0, 0.45, 3);
    waves.push_back(voice.Finish());
    const std::uint8_t effects = fcSoundDeviceXbox::kCategoryEffects;
    SoundBankFile bank;
    bank.wave_banks = {"gui_im"};
    bank.cues = {Cue("gui_music", fcSoundDeviceXbox::kCategoryMusic, 0, 0, true), Cue("gui_move", effects, 0, 1),
                 Cue("gui_select", effects, 0, 2), Cue("gui_back", effects, 0, 3)};
    AddGuiCues(bank, effects);
    bank.cues.push_back(Cue("example_effect", effects, 0, 4));
    bank.cues.push_back(Cue("example_speech", fcSoundDeviceXbox::kCategorySpeech, 0, 5));
    return WriteBank(dir, "gui", waves, {}, bank);
}

bool WriteEffects(const std::string& dir)
{
    // The noises below draw from this one generator in turn, so reordering them or changing a
    // length alters the ones that come later.
    FcRandomGenerator random;
    random.Reset(7);
    WaveBuilder explosion(1.6);
    explosion.Noise(0.0, 1.6, 0.9, 0.08, random);
    explosion.Tone(0.0, 0.6, 90.0, 40.0, 0.5);
    WaveBuilder collision(0.25);
    collision.Noise(0.0, 0.25, 0.7, 0.4, random);
    collision.Tone(0.0, 0.12, 180.0, 120.0, 0.4, 2);
    WaveBuilder engine(1.0);
    engine.Tone(0.0, 1.0, 110.0, 110.0, 0.35, 3);
    WaveBuilder wind(1.5);
    wind.Noise(0.0, 1.5, 0.5, 0.05, random);
    WaveBuilder hum(1.0);
    hum.Tone(0.0, 1.0, 55.0, 55.0, 0.4, 1);
    WaveBuilder crowd(2.0);
    crowd.Noise(0.0, 2.0, 0.35, 0.3, random);

    SoundBankFile::sCue engineCue = Cue("engine", fcSoundDeviceXbox::kCategoryEffects, 0, 1, true, 0.8f, 1.0f, 20.0f);
    // Ties the engine's pitch to "rpm" through two points: 0.6 at rpm 0 and 2.2 at rpm 1.
    SoundBankFile::sControl rpm;
    rpm.variable = "rpm";
    rpm.parameter = SoundBankFile::eParameter::kPitch;
    rpm.x0 = 0.0f;
    rpm.y0 = 0.6f;
    rpm.x1 = 1.0f;
    rpm.y1 = 2.2f;
    engineCue.controls.push_back(rpm);
    SoundBankFile bank;
    // The order defines the bank numbers in the cues: 0 is held in memory, 1 is streamed.
    bank.wave_banks = {"effects_im", "effects"};
    bank.cues = {Cue("explosion", fcSoundDeviceXbox::kCategoryEffects, 1, 0, false, 1.0f, 1.0f, 40.0f),
                 Cue("collision", fcSoundDeviceXbox::kCategoryEffects, 0, 0, false, 1.0f, 1.0f, 15.0f), engineCue,
                 Cue("wind", fcSoundDeviceXbox::kCategoryFastEffects, 0, 2, true),
                 Cue("hum", fcSoundDeviceXbox::kCategorySlowEffects, 0, 3, true),
                 Cue("crowd", fcSoundDeviceXbox::kCategorySlowEffects, 0, 4, true)};
    // Collision, engine, wind, hum and crowd are waves 0 to 4, as the cues above expect.
    std::vector<WaveBankFile::sSource> inMemory = {collision.Finish(), engine.Finish(), wind.Finish(), hum.Finish(),
                                                   crowd.Finish()};
    // Must come before WriteBank, since it extends both the cues and the wave list. Its waves go
    // behind the five above, from index 5, and its streamed cue reuses the explosion, wave 0 of
    // bank 1.
    AddEffectCues(bank, inMemory, 0, 1, 0);
    return WriteBank(dir, "effects", inMemory, {explosion.Finish()}, bank);
}

// A picture of the clip: bands of colour that darken downwards, a red bar
// that grows along the bottom and a white square that crosses the picture.
std::vector<std::uint32_t> ClipPicture(std::uint32_t frame, std::uint32_t frames)
{
    constexpr std::uint32_t w = kClipWidth;
    constexpr std::uint32_t h = kClipHeight;
    std::vector<std::uint32_t> picture(w * h);
    // Runs from 0 in the first frame to 136 in the last, where the 24 pixel square touches the
    // right edge at 160. Needs at least two frames, since one would divide by zero.
    const std::uint32_t squareX = frame * (w - 24) / (frames - 1);
    // Counts from frame + 1, so the bar is already visible at the start (3 pixels of 160 with 50
    // frames) and spans the full width in the last frame.
    const std::uint32_t bar = (frame + 1) * w / frames;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint32_t band = y / 8;
        // With a height of 120 the bands run from 0 to 14, so blue falls from 0xC0 to 0x50. A
        // picture of more than 200 rows would take this unsigned value below zero.
        const std::uint32_t blue = 0xC0 - band * 8;
        const std::uint32_t green = 0x30 + band * 4;
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t colour = 0xFF000000u | (green << 8) | blue;
            if (y >= 40 && y < 64 && x >= squareX && x < squareX + 24) {
                colour = 0xFFFFFFFFu;
            } else if (y >= h - 8 && x < bar) {
                colour = 0xFFE02020u;
            }
            picture[y * w + x] = colour;
        }
    }
    return picture;
}

} // namespace

bool WriteMovies(const std::string& dir)
{
    // Fifty pictures at 25 a second last two seconds, the length of the chord below; change them
    // together.
    constexpr std::uint32_t kFrames = 50;
    std::vector<std::vector<std::uint32_t>> pictures;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        pictures.push_back(ClipPicture(f, kFrames));
    }
    WaveBuilder chord(2.0);
    chord.Tone(0.0, 2.0, 261.6, 261.6, 0.2);
    chord.Tone(0.0, 2.0, 329.6, 329.6, 0.2);
    // The third note enters half a second late and ends with the others. Three levels of 0.2 add
    // up to at most 0.6, so nothing is clipped.
    chord.Tone(0.5, 1.5, 392.0, 392.0, 0.2);
    const WaveBankFile::sSource sound = chord.Finish();
    FcMovieFile::sAudioStream audio;
    audio.sample_rate = sound.sample_rate;
    audio.samples = sound.samples;
    return WriteBytes(dir, kIntroMovieFile, FcMovieFile::Write(kClipWidth, kClipHeight, 25000, pictures, {audio}));
}

bool WriteSoundBanks(const std::string& dir)
{
    // Each later call stands before "&& ok", so one failed bank does not keep the others from
    // being written.
    bool ok = WriteRadio(dir);
    ok = WriteMusic(dir) && ok;
    ok = WriteGui(dir) && ok;
    ok = WriteEffects(dir) && ok;
    return ok;
}

std::vector<std::string> SoundBankFileNames()
{
    // Kept by hand in step with WriteBank, which skips empty wave banks: radio and gui have no
    // streamed file, music has no in-memory one, and effects has both.
    return {"audio/radio.xsb",   "audio/radio_im.xwb", "audio/music.xsb",      "audio/music.xwb",
            "audio/gui.xsb",     "audio/gui_im.xwb",   "audio/effects.xsb",    "audio/effects.xwb",
            "audio/effects_im.xwb"};
}

/*
 * Plays sound bank cues and loose samples through the sources and buffers of an AudioOutput. Play
 * resolves a cue to a wave, gets a buffer for it and ties both to a source in an instance, on a
 * voice's placed source or on one of its own. Banks, voices and instances live in maps keyed by
 * handle, where 0 means none. DoWork has to be called repeatedly: it finds the sounds that ran
 * out, frees their output resources and queues the stop notifications that NextNotification hands
 * out. Deferred voice changes wait for CommitDeferredSettings.
 */
#include "platform/audio/AudioEngine.h"

#include "platform/files/ByteReader.h"
#include "platform/files/DiskCalls.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A streamed wave is read in packets of this many bytes times the packet
// value the bank was made with.
constexpr std::uint32_t kPacketUnit = 2048;

float Dot(const AudioVector& a, const AudioVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

AudioVector Minus(const AudioVector& a, const AudioVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

AudioVector Cross(const AudioVector& a, const AudioVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Reads little-endian 16-bit samples: bytes 0x34 0x12 become 0x1234, and 0xFF 0xFF becomes -1.
// `count` is in samples over all channels, so `bytes` must hold twice as many bytes.
void DecodeSamples(const std::uint8_t* bytes, std::uint32_t count, std::vector<std::int16_t>& samples)
{
    samples.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
}

} // namespace

// One of two kinds, told apart by `data`: set for a bank in memory, null for a streamed one, which
// uses the file fields instead.
struct AudioEngine::sWaveBank {
    WaveBankFile header;
    // In memory: the caller's bytes. Streamed: the open file.
    const std::uint8_t* data = nullptr;
    // Neither pointer is owned: both must stay usable until the bank is unregistered, and the
    // engine does not close the file.
    DiskCalls* calls = nullptr;
    DiskFile* file = nullptr;
    // Where the bank begins in the file; the waves' own offsets are added to it.
    std::uint32_t offset = 0;
    std::uint32_t packet_bytes = kPacketUnit;
    // In memory: each wave's output buffer, made on first play (0: not yet).
    std::vector<std::uint32_t> buffers;
};

struct AudioEngine::sSoundBank {
    SoundBankFile file;
    std::uint32_t references = 1;
};

// One started sound, kept until it is stopped or DoWork drops it. sound_bank stays 0 for loose
// samples, and voice is 0 when the sound plays on its own source.
struct AudioEngine::sInstance {
    std::uint32_t sound_bank = 0;
    std::uint32_t cue = 0;
    std::uint32_t category = 0;
    std::uint32_t wave_bank = 0;
    std::uint32_t voice = 0;
    std::uint32_t source = 0;
    // False on a voice, whose source goes on to serve later sounds and must not be released with
    // this one.
    bool owns_source = false;
    std::uint32_t buffer = 0;
    // True for streamed waves and loose samples; false for a buffer the wave bank keeps for
    // further plays.
    bool owns_buffer = false;
    // The program holds the handle; otherwise the engine ends it itself.
    bool handed_out = false;
    // Its sound has run out; it waits for the program's stop.
    bool ended = false;
    std::vector<sVariable> variables;
};

// A placed source that outlives the sounds played on it, one at a time; instance is 0 while it is
// idle.
struct AudioEngine::sVoice {
    std::uint32_t source = 0;
    AudioVector position;
    AudioVector velocity;
    // Position or velocity has changed since the output was last told.
    bool pending = false;
    std::uint32_t instance = 0;
};

AudioEngine::AudioEngine(std::unique_ptr<AudioOutput> output) : m_output(std::move(output)) {}

AudioEngine::~AudioEngine()
{
    // Instances go first because they still play on the voices' sources and the banks' buffers,
    // which are released after them.
    while (!m_instances.empty()) {
        EndInstance(m_instances.begin(), false);
    }
    for (auto& [handle, voice] : m_voices) {
        m_output->ReleaseSource(voice.source);
    }
    for (auto& [handle, bank] : m_waveBanks) {
        for (std::uint32_t buffer : bank->buffers) {
            if (buffer != 0) {
                m_output->ReleaseBuffer(buffer);
            }
        }
    }
}

std::unique_ptr<AudioEngine> AudioEngine::Create(std::string& error)
{
    std::unique_ptr<AudioOutput> output = CreateAudioOutput(error);
    if (output == nullptr) {
        return nullptr;
    }
    return std::make_unique<AudioEngine>(std::move(output));
}

bool AudioEngine::DownloadEffectsImage(const void*, std::uint32_t)
{
    return false;
}

// Only the header is parsed here. The caller's bytes are kept by pointer, not copied, so they must
// stay in place until the bank is unregistered.
std::uint32_t AudioEngine::CreateInMemoryWaveBank(const void* data, std::uint32_t size, std::string& error)
{
    auto bank = std::make_unique<sWaveBank>();
    if (!bank->header.ParseHeader(data, size, size, error)) {
        return 0;
    }
    bank->data = static_cast<const std::uint8_t*>(data);
    bank->buffers.assign(bank->header.waves.size(), 0);
    const std::uint32_t handle = NewHandle();
    m_waveBanks[handle] = std::move(bank);
    return handle;
}

// Reads the header in three steps, as each part tells the size of the next: the fixed prefix, the
// name with the wave count, then the wave table. Sample data stays in the file until a wave is
// played.
std::uint32_t AudioEngine::CreateStreamedWaveBank(DiskCalls& calls, DiskFile* file, std::uint32_t offset,
                                                  std::uint32_t packetSize, std::string& error)
{
    const std::uint64_t fileSize = calls.GetSize(file);
    if (file == nullptr || fileSize < offset || calls.SetPointer(file, offset) < 0) {
        error = "the wave bank's file cannot be read";
        return 0;
    }
    std::vector<std::uint8_t> header(WaveBankFile::kPrefixSize);
    // Appends the next bytes at the file's current position, so the calls must follow the header's
    // order. A short read counts as failure.
    auto readMore = [&](std::size_t count) {
        const std::size_t at = header.size();
        header.resize(at + count);
        std::uint32_t done = 0;
        return calls.Read(file, header.data() + at, static_cast<std::uint32_t>(count), done) && done == count;
    };
    std::uint32_t done = 0;
    if (!calls.Read(file, header.data(), WaveBankFile::kPrefixSize, done) || done != WaveBankFile::kPrefixSize) {
        error = "the wave bank's header is cut short";
        return 0;
    }
    std::size_t nameAndCount = 0;
    if (!WaveBankFile::HeaderSizeFromPrefix(header.data(), nameAndCount)) {
        error = "not a wave bank (no \"QWBK\")";
        return 0;
    }
    if (!readMore(nameAndCount)) {
        error = "the wave bank's header is cut short";
        return 0;
    }
    // The wave count is the last four bytes read so far.
    ByteReader countField(header.data() + header.size() - 4, 4);
    const std::uint32_t count = countField.U32();
    // Checked before the table is allocated, so a damaged count cannot ask for more memory than
    // the file has bytes. The product is taken in 64 bits so that it cannot wrap.
    if (count > WaveBankFile::kMaxWaves ||
        static_cast<std::uint64_t>(count) * WaveBankFile::kEntrySize > fileSize - offset) {
        error = "wave count " + std::to_string(count) + " beyond the data";
        return 0;
    }
    if (!readMore(static_cast<std::size_t>(count) * WaveBankFile::kEntrySize)) {
        error = "the wave bank's table is cut short";
        return 0;
    }
    auto bank = std::make_unique<sWaveBank>();
    // The block holds the header alone, so the length from the bank's start to the file's end is
    // passed as the data size.
    if (!bank->header.ParseHeader(header.data(), header.size(), fileSize - offset, error)) {
        return 0;
    }
    bank->calls = &calls;
    bank->file = file;
    bank->offset = offset;
    // A packet value of 0 counts as 1 and gives 2048 bytes; 16 gives 32768.
    bank->packet_bytes = std::max<std::uint32_t>(packetSize, 1) * kPacketUnit;
    const std::uint32_t handle = NewHandle();
    m_waveBanks[handle] = std::move(bank);
    return handle;
}

// Ends the bank's sounds before its buffers are released, since their sources may still be playing
// them. Those stops are reported to whoever registered for them.
void AudioEngine::UnregisterWaveBank(std::uint32_t waveBank)
{
    auto bank = m_waveBanks.find(waveBank);
    if (bank == m_waveBanks.end()) {
        return;
    }
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        // Taken beforehand because EndInstance erases `it`; the other iterators of a map stay
        // valid.
        auto next = std::next(it);
        if (it->second.wave_bank == waveBank) {
            EndInstance(it, true);
        }
        it = next;
    }
    for (std::uint32_t buffer : bank->second->buffers) {
        if (buffer != 0) {
            m_output->ReleaseBuffer(buffer);
        }
    }
    m_waveBanks.erase(bank);
}

const WaveBankFile* AudioEngine::FindWaveBank(std::uint32_t waveBank) const
{
    auto it = m_waveBanks.find(waveBank);
    return it != m_waveBanks.end() ? &it->second->header : nullptr;
}

std::uint32_t AudioEngine::CreateSoundBank(const void* data, std::uint32_t size, std::string& error)
{
    auto bank = std::make_unique<sSoundBank>();
    if (!bank->file.Parse(data, size, error)) {
        return 0;
    }
    const std::uint32_t handle = NewHandle();
    m_soundBanks[handle] = std::move(bank);
    return handle;
}

// Gives up one reference; only the last one ends the bank's sounds and removes it.
void AudioEngine::ReleaseSoundBank(std::uint32_t soundBank)
{
    auto bank = m_soundBanks.find(soundBank);
    if (bank == m_soundBanks.end() || --bank->second->references != 0) {
        return;
    }
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        auto next = std::next(it);
        if (it->second.sound_bank == soundBank) {
            EndInstance(it, false);
        }
        it = next;
    }
    // Registrations and queued notifications go with the bank, so NextNotification never hands out
    // its dead handle. For the same reason the instances above end without a notice.
    std::erase_if(m_registrations, [&](const sRegistration& r) { return r.sound_bank == soundBank; });
    std::erase_if(m_notifications, [&](const sNotification& n) { return n.sound_bank == soundBank; });
    m_soundBanks.erase(bank);
}

bool AudioEngine::GetCueIndex(std::uint32_t soundBank, const std::string& name, std::uint32_t& cue) const
{
    const SoundBankFile* bank = FindSoundBank(soundBank);
    return bank != nullptr && bank->FindCue(name, cue);
}

// Null for an unknown handle, including the 0 that loose samples carry. The pointer holds until
// the bank is released.
const SoundBankFile* AudioEngine::FindSoundBank(std::uint32_t soundBank) const
{
    auto it = m_soundBanks.find(soundBank);
    return it != m_soundBanks.end() ? &it->second->file : nullptr;
}

AudioEngine::sWaveBank* AudioEngine::WaveBankNamed(const std::string& name)
{
    // The bank registered last wins.
    for (auto it = m_waveBanks.rbegin(); it != m_waveBanks.rend(); ++it) {
        if (it->second->header.name == name) {
            return it->second.get();
        }
    }
    return nullptr;
}

// Returns the wave's buffer, or 0 on failure. In memory, the buffer is made once and shared by
// later plays; streamed, each call reads the wave again and `owned` tells the caller to release
// the result.
std::uint32_t AudioEngine::BufferForWave(sWaveBank& bank, std::uint32_t wave, bool& owned)
{
    const WaveBankFile::sWave& w = bank.header.waves[wave];
    std::vector<std::int16_t> samples;
    if (bank.data != nullptr) {
        owned = false;
        // A failed creation leaves 0 here, so the next play tries again.
        if (bank.buffers[wave] == 0) {
            DecodeSamples(bank.data + w.data_offset, w.data_size / 2, samples);
            bank.buffers[wave] = m_output->CreateBuffer(samples.data(), w.Frames(), w.channels, w.sample_rate);
        }
        return bank.buffers[wave];
    }
    owned = true;
    std::vector<std::uint8_t> bytes(w.data_size);
    if (bank.calls->SetPointer(bank.file, bank.offset + w.data_offset) < 0) {
        return 0;
    }
    // The whole wave is loaded before it starts, packet by packet: 5000 bytes in packets of 2048
    // are read as 2048, 2048 and 904. A short read gives up the wave.
    for (std::uint32_t at = 0; at < w.data_size;) {
        const std::uint32_t count = std::min(bank.packet_bytes, w.data_size - at);
        std::uint32_t done = 0;
        if (!bank.calls->Read(bank.file, bytes.data() + at, count, done) || done != count) {
            return 0;
        }
        at += count;
    }
    DecodeSamples(bytes.data(), w.data_size / 2, samples);
    return m_output->CreateBuffer(samples.data(), w.Frames(), w.channels, w.sample_rate);
}

// Starts a cue on the given voice, or on a source of its own when voice is 0. The handle is
// written to `instance` only on success.
bool AudioEngine::Play(std::uint32_t soundBank, std::uint32_t cue, std::uint32_t voice, const sVariable* variables,
                       std::uint32_t variableCount, std::uint32_t* instance)
{
    const SoundBankFile* bank = FindSoundBank(soundBank);
    if (bank == nullptr || cue >= bank->cues.size()) {
        return false;
    }
    const SoundBankFile::sCue& def = bank->cues[cue];
    sWaveBank* waves = WaveBankNamed(bank->wave_banks[def.wave_bank]);
    if (waves == nullptr || def.wave >= waves->header.waves.size()) {
        return false;
    }
    sVoice* onVoice = nullptr;
    if (voice != 0) {
        auto v = m_voices.find(voice);
        if (v == m_voices.end()) {
            return false;
        }
        onVoice = &v->second;
        // A voice carries one sound, so the former one is cut off and reported. The cue was
        // checked above, so a bad cue leaves it playing; a failure from here on leaves the voice
        // silent.
        if (onVoice->instance != 0) {
            EndInstance(m_instances.find(onVoice->instance), true);
        }
    }
    sInstance made;
    made.sound_bank = soundBank;
    made.cue = cue;
    made.category = def.category;
    // WaveBankNamed gives only the bank, but the instance needs its handle so that
    // UnregisterWaveBank can find it.
    for (auto it = m_waveBanks.begin(); it != m_waveBanks.end(); ++it) {
        if (it->second.get() == waves) {
            made.wave_bank = it->first;
        }
    }
    made.buffer = BufferForWave(*waves, def.wave, made.owns_buffer);
    if (made.buffer == 0) {
        return false;
    }
    made.voice = voice;
    made.source = onVoice != nullptr ? onVoice->source : m_output->CreateSource();
    made.owns_source = onVoice == nullptr;
    for (std::uint32_t i = 0; i < variableCount && variables != nullptr; ++i) {
        made.variables.push_back(variables[i]);
    }
    const std::uint32_t handle = NewHandle();
    auto inserted = m_instances.emplace(handle, std::move(made)).first;
    sInstance& live = inserted->second;
    // The instance is already in the map, so EndInstance can free whatever was made, such as a
    // streamed wave's buffer.
    if (live.source == 0) {
        EndInstance(inserted, false);
        return false;
    }
    // Set before the start, so the sound does not begin at the level a voice's source had from its
    // last cue.
    ApplyLevels(live);
    if (onVoice != nullptr) {
        // Must come before ApplyPlacement, which finds the cue's distance through this link.
        onVoice->instance = handle;
        ApplyPlacement(*onVoice);
    } else {
        m_output->SetPlacement(live.source, false, {}, {}, def.distance);
    }
    if (!m_output->Start(live.source, live.buffer, def.looping)) {
        // No notice: the caller learns from the false result that nothing played.
        EndInstance(inserted, false);
        return false;
    }
    // A sound started in a paused category is held at once and runs when Pause lifts it.
    if (IsCategoryPaused(live.category)) {
        m_output->SetPaused(live.source, true);
    }
    // Without a place for the handle the program cannot stop this one sound by itself, so DoWork
    // may drop it when it runs out.
    live.handed_out = instance != nullptr;
    if (instance != nullptr) {
        *instance = handle;
    }
    return true;
}

// Plays samples that belong to no bank. sound_bank stays 0, so the category's volume alone sets
// the level, and no stop is reported because registrations need a loaded bank.
bool AudioEngine::PlaySamples(const std::int16_t* samples, std::uint32_t frames, std::uint16_t channels,
                              std::uint32_t sampleRate, std::uint32_t category, std::uint32_t* instance)
{
    if (samples == nullptr || frames == 0 || category > 255) {
        return false;
    }
    sInstance made;
    made.category = category;
    made.buffer = m_output->CreateBuffer(samples, frames, channels, sampleRate);
    made.owns_buffer = true;
    // A failed buffer leaves the source at 0 too, so the single check below covers both failures.
    made.source = made.buffer != 0 ? m_output->CreateSource() : 0;
    made.owns_source = true;
    made.handed_out = instance != nullptr;
    const std::uint32_t handle = NewHandle();
    auto inserted = m_instances.emplace(handle, std::move(made)).first;
    sInstance& live = inserted->second;
    if (live.source == 0) {
        EndInstance(inserted, false);
        return false;
    }
    ApplyLevels(live);
    m_output->SetPlacement(live.source, false, {}, {}, 1.0f);
    if (!m_output->Start(live.source, live.buffer, false)) {
        EndInstance(inserted, false);
        return false;
    }
    if (IsCategoryPaused(category)) {
        m_output->SetPaused(live.source, true);
    }
    if (instance != nullptr) {
        *instance = handle;
    }
    return true;
}

// Frees what the sound holds in the output but leaves the instance in the map, so DoWork can keep
// a finished one under its handle.
void AudioEngine::Silence(std::uint32_t handle, sInstance& i)
{
    if (i.source != 0) {
        // Stopped first, so the source no longer plays the buffer when that is released below.
        m_output->Stop(i.source);
        if (i.owns_source) {
            m_output->ReleaseSource(i.source);
        }
    }
    auto v = m_voices.find(i.voice);
    if (v != m_voices.end() && v->second.instance == handle) {
        v->second.instance = 0;
    }
    if (i.owns_buffer && i.buffer != 0) {
        m_output->ReleaseBuffer(i.buffer);
    }
    // Zeroed so that a second call does nothing: EndInstance calls this again for an instance
    // DoWork has already silenced.
    i.source = 0;
    i.buffer = 0;
    i.voice = 0;
}

// Silences and erases an instance. The map's end is accepted, so callers can pass the result of a
// find directly.
void AudioEngine::EndInstance(std::map<std::uint32_t, sInstance>::iterator it, bool notify)
{
    if (it == m_instances.end()) {
        return;
    }
    sInstance& i = it->second;
    Silence(it->first, i);
    // An ended instance was already handled by DoWork, so it is not reported twice. kInstanceGone
    // marks that the handle is no longer valid, unlike in DoWork's notice.
    if (notify && !i.ended && WantsNotification(i.sound_bank, i.cue)) {
        m_notifications.push_back({kCueStopNotification, kCueStopped | kInstanceGone, i.sound_bank, i.cue, it->first});
    }
    m_instances.erase(it);
}

// A nonzero instance is stopped alone, and bank and cue are ignored. With 0, every instance of the
// cue in that bank stops, or of the whole bank for kAllCues.
void AudioEngine::Stop(std::uint32_t soundBank, std::uint32_t cue, std::uint32_t instance)
{
    if (instance != 0) {
        EndInstance(m_instances.find(instance), true);
        return;
    }
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        auto next = std::next(it);
        if (it->second.sound_bank == soundBank && (cue == kAllCues || it->second.cue == cue)) {
            EndInstance(it, true);
        }
        it = next;
    }
}

// Merges by name: a value already held is replaced and a new name is added; variables not listed
// keep their values. The levels then follow at once. An ended instance is refused.
bool AudioEngine::SetVariables(std::uint32_t instance, const sVariable* variables, std::uint32_t count)
{
    auto it = m_instances.find(instance);
    if (it == m_instances.end() || it->second.ended) {
        return false;
    }
    for (std::uint32_t v = 0; v < count; ++v) {
        auto same = std::find_if(it->second.variables.begin(), it->second.variables.end(),
                                 [&](const sVariable& held) { return held.name == variables[v].name; });
        if (same != it->second.variables.end()) {
            same->value = variables[v].value;
        } else {
            it->second.variables.push_back(variables[v]);
        }
    }
    ApplyLevels(it->second);
    return true;
}

bool AudioEngine::IsInstancePlaying(std::uint32_t instance) const
{
    auto it = m_instances.find(instance);
    return it != m_instances.end() && !it->second.ended;
}

// Multiplies the cue's volume, the category's gain and each volume control's result; pitch is
// built the same way from the cue and its other controls. A cue at 0.5 in a category at -600 comes
// to about 0.25 before controls.
void AudioEngine::ApplyLevels(sInstance& instance)
{
    if (instance.source == 0) {
        return;
    }
    const SoundBankFile* bank = FindSoundBank(instance.sound_bank);
    if (bank == nullptr) {
        // Samples outside every bank: the category's level only.
        m_output->SetGain(instance.source, GainOfVolume(m_categoryVolume[instance.category]));
        return;
    }
    const SoundBankFile::sCue& def = bank->cues[instance.cue];
    float gain = def.volume * GainOfVolume(m_categoryVolume[instance.category]);
    float pitch = def.pitch;
    for (const SoundBankFile::sControl& control : def.controls) {
        // A control whose variable the instance does not hold is evaluated at 0.
        float x = 0.0f;
        for (const sVariable& v : instance.variables) {
            if (v.name == control.variable) {
                x = v.value;
            }
        }
        const float y = control.Evaluate(x);
        if (control.parameter == SoundBankFile::eParameter::kVolume) {
            gain *= y;
        } else {
            pitch *= y;
        }
    }
    m_output->SetGain(instance.source, gain);
    // A pitch of zero or below is replaced by 1, the unchanged pitch.
    m_output->SetPitch(instance.source, pitch > 0.0f ? pitch : 1.0f);
}

// Accepts cue stops of a loaded bank only; kAllCues covers the whole bank. Registering twice still
// gives one notice per stop, and one unregistration removes both entries.
bool AudioEngine::RegisterNotification(std::uint32_t kind, std::uint32_t soundBank, std::uint32_t cue)
{
    if (kind != kCueStopNotification || FindSoundBank(soundBank) == nullptr) {
        return false;
    }
    m_registrations.push_back({soundBank, cue});
    return true;
}

void AudioEngine::UnregisterNotification(std::uint32_t kind, std::uint32_t soundBank, std::uint32_t cue)
{
    if (kind != kCueStopNotification) {
        return;
    }
    // Naming a single cue leaves a kAllCues registration in place, so that cue can still be
    // reported through it.
    std::erase_if(m_registrations,
                  [&](const sRegistration& r) { return r.sound_bank == soundBank && (cue == kAllCues || r.cue == cue); });
}

bool AudioEngine::WantsNotification(std::uint32_t soundBank, std::uint32_t cue) const
{
    return std::any_of(m_registrations.begin(), m_registrations.end(), [&](const sRegistration& r) {
        return r.sound_bank == soundBank && (r.cue == kAllCues || r.cue == cue);
    });
}

// Hands out the oldest notification first; when there is none, `out` is left as it was.
bool AudioEngine::NextNotification(sNotification& out)
{
    if (m_notifications.empty()) {
        return false;
    }
    out = m_notifications.front();
    m_notifications.pop_front();
    return true;
}

// Turns hundredths of a decibel into an amplitude factor, 10 to the power of dB / 20: 0 gives 1,
// and -600, which is -6 dB, gives about 0.5. At kSilence and below the result is exactly 0.
float AudioEngine::GainOfVolume(std::int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= kSilence) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsOfDecibel) / 2000.0));
}

void AudioEngine::SetCategoryVolume(std::uint32_t category, std::int32_t hundredthsOfDecibel)
{
    if (category > 255) {
        return;
    }
    m_categoryVolume[category] = hundredthsOfDecibel;
    // Sounds already running take the new volume now; later ones read it when they start.
    for (auto& [handle, instance] : m_instances) {
        if (instance.category == category && !instance.ended) {
            ApplyLevels(instance);
        }
    }
}

std::int32_t AudioEngine::GetCategoryVolume(std::uint32_t category) const
{
    return category <= 255 ? m_categoryVolume[category] : 0;
}

bool AudioEngine::IsCategoryPaused(std::uint32_t category) const
{
    return category <= 255 && m_categoryPaused[category];
}

// Remembers the state per category besides passing it to running sounds, because Play, PlaySamples
// and DoWork look it up later.
void AudioEngine::Pause(std::uint32_t category, bool pause)
{
    if (category > 255) {
        return;
    }
    if (category == kAllCategories) {
        std::fill(std::begin(m_categoryPaused), std::end(m_categoryPaused), pause);
    } else {
        m_categoryPaused[category] = pause;
    }
    for (auto& [handle, instance] : m_instances) {
        // Ended instances have given up their source, so there is nothing to pause.
        if (!instance.ended && (category == kAllCategories || instance.category == category)) {
            m_output->SetPaused(instance.source, pause);
        }
    }
}

std::uint32_t AudioEngine::CreateVoice()
{
    const std::uint32_t source = m_output->CreateSource();
    if (source == 0) {
        return 0;
    }
    const std::uint32_t handle = NewHandle();
    m_voices[handle].source = source;
    return handle;
}

void AudioEngine::ReleaseVoice(std::uint32_t voice)
{
    auto v = m_voices.find(voice);
    if (v == m_voices.end()) {
        return;
    }
    // The sound plays on this voice's source, so it has to end before the source is released.
    if (v->second.instance != 0) {
        EndInstance(m_instances.find(v->second.instance), true);
    }
    m_output->ReleaseSource(v->second.source);
    m_voices.erase(v);
}

// Stores the position and, unless deferred, sends it at once. Sending covers the velocity too, so
// an immediate call also delivers a deferred change made earlier on the same voice.
void AudioEngine::SetVoicePosition(std::uint32_t voice, const AudioVector& position, bool deferred)
{
    auto v = m_voices.find(voice);
    if (v == m_voices.end()) {
        return;
    }
    v->second.position = position;
    v->second.pending = true;
    if (!deferred) {
        ApplyPlacement(v->second);
    }
}

void AudioEngine::SetVoiceVelocity(std::uint32_t voice, const AudioVector& velocity, bool deferred)
{
    auto v = m_voices.find(voice);
    if (v == m_voices.end()) {
        return;
    }
    v->second.velocity = velocity;
    v->second.pending = true;
    if (!deferred) {
        ApplyPlacement(v->second);
    }
}

// Only stores the values, which ApplyPlacement reads; set the listener before committing the
// voices' deferred changes so that they are placed against the new one.
void AudioEngine::SetListener(const AudioVector& position, const AudioVector& velocity, const AudioVector& front,
                              const AudioVector& top)
{
    m_listenerPosition = position;
    m_listenerVelocity = velocity;
    m_listenerFront = front;
    m_listenerTop = top;
}

// Sends the voice's place and speed relative to the listener. Front and top must be unit vectors
// at right angles: top (0,1,0) and front (0,0,1) give right (1,0,0), so a voice 2 units along x
// from the listener lands at (2,0,0).
void AudioEngine::ApplyPlacement(sVoice& voice)
{
    voice.pending = false;
    // Into the listener's frame: x to the right, y up, z ahead.
    const AudioVector right = Cross(m_listenerTop, m_listenerFront);
    const AudioVector d = Minus(voice.position, m_listenerPosition);
    const AudioVector v = Minus(voice.velocity, m_listenerVelocity);
    const AudioVector position{Dot(d, right), Dot(d, m_listenerTop), Dot(d, m_listenerFront)};
    const AudioVector velocity{Dot(v, right), Dot(v, m_listenerTop), Dot(v, m_listenerFront)};
    // Used when the voice is idle; otherwise the playing cue's own distance replaces it.
    float distance = 10.0f;
    auto instance = m_instances.find(voice.instance);
    if (instance != m_instances.end()) {
        const SoundBankFile* bank = FindSoundBank(instance->second.sound_bank);
        if (bank != nullptr) {
            distance = bank->cues[instance->second.cue].distance;
        }
    }
    m_output->SetPlacement(voice.source, true, position, velocity, distance);
}

void AudioEngine::CommitDeferredSettings()
{
    // Voices without a change are not sent again; ApplyPlacement clears the mark.
    for (auto& [handle, voice] : m_voices) {
        if (voice.pending) {
            ApplyPlacement(voice);
        }
    }
}

std::uint32_t AudioEngine::GetVoiceSource(std::uint32_t voice) const
{
    auto v = m_voices.find(voice);
    return v != m_voices.end() ? v->second.source : 0;
}

// Looks for sounds that have run out. One that nobody holds or listens for is erased; any other is
// silenced and kept as ended. Paused categories are passed over, so their sounds cannot end until
// resumed.
void AudioEngine::DoWork()
{
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        auto next = std::next(it);
        sInstance& i = it->second;
        if (!i.ended && !IsCategoryPaused(i.category) && m_output->IsFinished(i.source)) {
            const bool notify = WantsNotification(i.sound_bank, i.cue);
            if (!i.handed_out && !notify) {
                EndInstance(it, false);
            } else {
                // The instance stays until the program stops it.
                Silence(it->first, i);
                // Keeps later passes from reporting the sound again, while its handle stays known
                // until it is stopped or its bank goes.
                i.ended = true;
                if (notify) {
                    m_notifications.push_back({kCueStopNotification, kCueStopped, i.sound_bank, i.cue, it->first});
                }
            }
        }
        it = next;
    }
}

} // namespace platform

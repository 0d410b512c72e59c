/*
 * Loads banks of cues into the engine, plays them, and hands a limited set of voices to the
 * nearest 3D sounds. FindSound packs bank place, load count and cue into an id, which ResolveSound
 * checks and unpacks before a sound is made or played. Each frame Update runs AssignVoices, then
 * the engine's work, then ProcessNotifications, which frees voices and retires ended sounds.
 * Sounds and listeners reach the lists here through GetCurrent. Init must succeed before a bank
 * can load, and a loaded bank implies an engine.
 */
#include "services/sound/fcSoundDeviceXbox.h"

#include "core/fatal/FatalDiscError.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "core/files/FiInputFile.h"
#include "core/memory/FcHeap.h"
#include "platform/audio/AudioEngine.h"
#include "platform/files/DiskCalls.h"
#include "services/sound/fc3DSoundXbox.h"
#include "services/sound/fcFixedSoundXbox.h"
#include "services/sound/fcListenerXbox.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

FC_DEFINE_MODULE(GetSoundDeviceXboxModule, "FSoundDeviceXbox")

FC_DEFINE_CLASS(fcSoundDeviceXbox, FiSoundDevice, GetSoundDeviceXboxModule)
{
}

namespace {

fcSoundDeviceXbox*& CurrentDevice()
{
    static fcSoundDeviceXbox* device = nullptr;
    return device;
}

// The engine category of each volume index.
constexpr u32 kCategoryOfVolume[FiSoundDevice::kVolumeCount] = {
    fcSoundDeviceXbox::kCategoryEffects, fcSoundDeviceXbox::kCategorySpeech, fcSoundDeviceXbox::kCategoryMusic};

// Streaming packet values: the hard disk (512-byte sectors), the disc.
constexpr u32 kHardDiskPacket = 104;
constexpr u32 kDiscPacket = 743;

// An id holds the place in bits 24 to 31, the load count in 16 to 23 and the cue below: place 2,
// count 1 and cue 5 make 0x02010005.
constexpr u32 kBankShift = 24;
constexpr u32 kGenerationShift = 16;
constexpr u32 kCueMask = 0xFFFFu;

// The whole file, read through the volume list into a heap block of its
// size; null when no volume opens it or it cannot be read whole.
u8* ReadWholeFile(const FcString& name, u32& size, bool* present = nullptr)
{
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(name);
    if (present != nullptr) {
        *present = file != nullptr;
    }
    if (file == nullptr) {
        return nullptr;
    }
    size = file->GetSize();
    // An empty file allocates nothing and returns null with present true, which LoadBank reports
    // as damaged rather than missing. The caller frees the block through FcHeap.
    u8* data = size != 0 ? static_cast<u8*>(FcHeap::Instance().Allocate(size)) : nullptr;
    if (data != nullptr && !file->Read(data, size)) {
        FcHeap::Instance().Free(data);
        data = nullptr;
    }
    delete file;
    return data;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

platform::AudioVector ToAudio(const FcVector& v)
{
    return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f, std::isfinite(v.z) ? v.z : 0.0f};
}

} // namespace

fcSoundDeviceXbox::fcSoundDeviceXbox()
{
    m_freeVoices.SetCapacity(kVoiceCount);
    m_playingFixedSounds.SetCapacity(50);
    m_active3DSounds.SetCapacity(600);
    m_listeners.SetCapacity(5);
    m_pendingCues.SetCapacity(32);
    CurrentDevice() = this;
}

fcSoundDeviceXbox::~fcSoundDeviceXbox()
{
    for (sBank& bank : m_banks) {
        if (bank.loaded) {
            ReleaseBank(bank);
        }
    }
    // With no current device, sounds and listeners destroyed later leave the lists alone. A newer
    // device that has taken over stays current.
    if (CurrentDevice() == this) {
        CurrentDevice() = nullptr;
    }
    FcHeap::Instance().Free(m_candidates, true);
}

fcSoundDeviceXbox* fcSoundDeviceXbox::GetCurrent()
{
    return CurrentDevice();
}

s32 fcSoundDeviceXbox::VolumeToAttenuation(float level)
{
    // The floor of 0.01 keeps the logarithm finite at level 0. With the natural logarithm, 1.0
    // gives 0, 0.5 gives -1386 and 0.01 or less gives -9210.
    const float clamped = level < 0.01f ? 0.01f : (level > 1.0f ? 1.0f : level);
    return static_cast<s32>(2000.0f * std::log(clamped));
}

float fcSoundDeviceXbox::ApproximateDistance(const FcVector& a, const FcVector& b)
{
    const float x = std::fabs(a.x - b.x);
    const float y = std::fabs(a.y - b.y);
    const float z = std::fabs(a.z - b.z);
    // The largest difference plus fractions of the other two, with no square root: (1, 2, 2) gives
    // 2 + 0.6875 + 0.25 = 2.9375 where the true length is 3. The weights depend on the axis as
    // well: (3, 4, 0) gives 4.75 but (0, 3, 4) gives 5.03.
    const float m = std::max(x, std::max(y, z));
    const float p = std::min(y, z);
    const float q = std::min(x, std::max(y, z));
    return m + 0.34375f * p + 0.25f * q;
}

bool fcSoundDeviceXbox::Init(void*, const void*)
{
    if (m_initialised) {
        return false;
    }
    std::string error;
    m_engine = platform::AudioEngine::Create(error);
    if (m_engine == nullptr) {
        return false;
    }
    if (m_candidates == nullptr) {
        m_candidates = static_cast<sVoiceCandidate*>(
            FcHeap::Instance().Allocate(kMaxVoiceCandidates * sizeof(sVoiceCandidate), true));
        if (m_candidates == nullptr) {
            m_engine.reset();
            return false;
        }
    }
    for (u32 i = 0; i < kVoiceCount; ++i) {
        const u32 voice = m_engine->CreateVoice();
        if (voice == 0) {
            // The device works with the voices it could make.
            continue;
        }
        m_engine->SetVoicePosition(voice, {}, true);
        m_engine->SetVoiceVelocity(voice, {}, true);
        m_freeVoices.Add(voice);
    }
    // The engine's listener stays at the origin, facing +z with +y up. AssignVoices turns each
    // sound into the coordinates of its nearest listener instead, which is how several listeners
    // share the one the engine has.
    m_engine->SetListener({}, {}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    u32 size = 0;
    if (u8* image = ReadWholeFile("fdsp.bin", size)) {
        // A refused image is no failure: the device works without effects.
        m_engine->DownloadEffectsImage(image, size);
        FcHeap::Instance().Free(image);
    }
    for (u32 i = 0; i < kVolumeCount; ++i) {
        SetVolume(i, 1.0f);
    }
    m_engine->CommitDeferredSettings();
    m_engine->DoWork();
    m_initialised = true;
    m_paused = false;
    return true;
}

void fcSoundDeviceXbox::Shutdown()
{
    if (!m_initialised) {
        return;
    }
    for (sBank& bank : m_banks) {
        if (bank.loaded) {
            ReleaseBank(bank);
        }
    }
    m_initialised = false;
}

bool fcSoundDeviceXbox::ResolveSound(u32 sound, u32& soundBank, u32& cue) const
{
    if (sound == kNoSound || m_engine == nullptr) {
        return false;
    }
    const u32 place = sound >> kBankShift;
    if (place >= m_banks.count) {
        return false;
    }
    const sBank& bank = m_banks[place];
    // The load count exposes a stale id: after the first bank at place 2 is unloaded and another
    // takes the place, the count there is 1 and an old id 0x02000005 no longer matches. soundBank
    // and cue are written on success only.
    if (!bank.loaded || bank.sound_bank == 0 || bank.generation != ((sound >> kGenerationShift) & 0xFFu)) {
        return false;
    }
    soundBank = bank.sound_bank;
    cue = sound & kCueMask;
    return true;
}

u32 fcSoundDeviceXbox::FindSound(const FcString& bank, const FcString& sound)
{
    u32 result = kNoSound;
    if (m_engine == nullptr) {
        return result;
    }
    const std::string cueName(sound.GetChars());
    // The loop runs on after a match, so of two loaded banks with one name that both have the cue,
    // the one loaded last wins. A cue index above 0xFFFF is passed over because it would spill
    // into the load count.
    for (u32 place = 0; place < m_banks.count; ++place) {
        const sBank& b = m_banks[place];
        u32 cue = 0;
        if (b.loaded && b.name == bank && m_engine->GetCueIndex(b.sound_bank, cueName, cue) && cue <= kCueMask) {
            result = (place << kBankShift) | (static_cast<u32>(b.generation) << kGenerationShift) | cue;
        }
    }
    return result;
}

u32 fcSoundDeviceXbox::PlaceForNewBank()
{
    // A new bank goes just above the topmost loaded one, so places keep load order. With places
    // loaded, empty, loaded, empty the answer is 3, not the gap at 1; if 3 is retired it is 4,
    // which LoadBank appends. kMaxBanks means no room.
    u32 place = m_banks.count;
    while (place > 0 && !m_banks[place - 1].loaded) {
        --place;
    }
    while (place < m_banks.count && m_banks[place].retired) {
        ++place;
    }
    return place < kMaxBanks ? place : kMaxBanks;
}

// Builds the bank in a local copy and puts it in its place only when every step has worked, so a
// failed load leaves the loaded banks as they were. It needs the sound bank and at least one of
// the two wave banks.
bool fcSoundDeviceXbox::LoadBank(const FcString& name)
{
    m_bankError.clear();
    if (m_engine == nullptr) {
        m_bankError = "no sound output";
        return false;
    }
    const u32 place = PlaceForNewBank();
    if (place == kMaxBanks) {
        m_bankError = std::string(name.GetChars()) + ": no room for another bank";
        return false;
    }
    // A file that is there but cannot be read is damaged, not missing: the
    // first such fault is the one told.
    sBank bank;
    std::string error;
    platform::DiskCalls& calls = platform::GetDiskCalls();

    // The streamed wave bank, opened where a volume says the file is.
    const FcString streamName = name + ".xwb";
    FcString path;
    bool found = false;
    for (FcFileVolumeList::Node* node = FcFileVolumeList::Instance().GetHead(); node != nullptr && !found;
         node = node->Next()) {
        found = node->value->GetNativePath(streamName, path);
    }
    if (found) {
        const std::string nativePath(path.GetChars());
        platform::DiskFile* file = calls.Open(nativePath, platform::DiskOpenMode::Read);
        if (file == nullptr) {
            const u32 why = calls.GetLastError();
            // Not found is no fault, since the bank may be held in memory alone; another error
            // brings up the disc error message.
            if (why != platform::kDiskErrorFileNotFound && why != platform::kDiskErrorPathNotFound) {
                ShowFatalDiscErrorInLanguage();
            }
        } else {
            const std::string drive = nativePath.substr(0, nativePath.find_last_of('\\') + 1);
            const u32 packet = calls.GetSectorSize(drive) == 512 ? kHardDiskPacket : kDiscPacket;
            bank.streamed_wave_bank = m_engine->CreateStreamedWaveBank(calls, file, 0, packet, error);
            // On success the bank owns the open file and keeps the calls that ReleaseBank closes
            // it with. A damaged stream does not end the load: the wave bank in memory may still
            // do.
            if (bank.streamed_wave_bank != 0) {
                bank.stream_calls = &calls;
                bank.stream_file = file;
            } else {
                calls.Close(file);
                m_bankError = std::string(streamName.GetChars()) + ": damaged: " + error;
            }
        }
    }

    // The wave bank held in memory.
    u32 size = 0;
    bool present = false;
    bank.in_memory_data = ReadWholeFile(name + "_im.xwb", size, &present);
    if (bank.in_memory_data == nullptr && present && m_bankError.empty()) {
        m_bankError = std::string((name + "_im.xwb").GetChars()) + ": damaged: empty, or it cannot be read";
    }
    if (bank.in_memory_data != nullptr) {
        bank.in_memory_wave_bank = m_engine->CreateInMemoryWaveBank(bank.in_memory_data, size, error);
        if (bank.in_memory_wave_bank == 0) {
            if (m_bankError.empty()) {
                m_bankError = std::string((name + "_im.xwb").GetChars()) + ": damaged: " + error;
            }
            FcHeap::Instance().Free(bank.in_memory_data);
            bank.in_memory_data = nullptr;
        }
    }
    // No ReleaseBank on this path: a refused file was closed and refused bytes were freed above,
    // so the bank holds nothing.
    if (bank.streamed_wave_bank == 0 && bank.in_memory_wave_bank == 0) {
        if (m_bankError.empty()) {
            m_bankError = std::string(name.GetChars()) + ": no such bank (neither " + streamName.GetChars() + " nor " +
                          (name + "_im.xwb").GetChars() + " is in the content)";
        }
        return false;
    }

    // The sound bank: the engine keeps what it needs of the bytes.
    const FcString cueName = name + ".xsb";
    if (u8* cues = ReadWholeFile(cueName, size, &present)) {
        bank.sound_bank = m_engine->CreateSoundBank(cues, size, error);
        FcHeap::Instance().Free(cues);
        if (bank.sound_bank == 0) {
            m_bankError = std::string(cueName.GetChars()) + ": damaged: " + error;
        }
    } else {
        m_bankError = std::string(cueName.GetChars()) +
                      (present ? ": damaged: empty, or it cannot be read" : ": missing (the bank's cues)");
    }
    if (bank.sound_bank == 0) {
        ReleaseBank(bank);
        return false;
    }
    bank.name = name;
    // Without these notifications ProcessNotifications would not learn that a cue of this bank has
    // stopped, and voices and ended sounds would stay in use.
    if (!m_engine->RegisterNotification(platform::AudioEngine::kCueStopNotification, bank.sound_bank,
                                        platform::AudioEngine::kAllCues)) {
        ReleaseBank(bank);
        return false;
    }
    if (place == m_banks.count && m_banks.Add(sBank()) == nullptr) {
        ReleaseBank(bank);
        return false;
    }
    sBank& slot = m_banks[place];
    // The first load at a place gets count 0, a later one the last count plus 1. It cannot wrap,
    // because ReleaseBank retires a place at 0xFF.
    bank.generation = static_cast<u8>(slot.ever_loaded ? slot.generation + 1 : 0);
    bank.loaded = true;
    bank.ever_loaded = true;
    slot = bank;
    return true;
}

void fcSoundDeviceXbox::ReleaseBank(sBank& bank)
{
    // Each handle is tested, so a half-built bank from LoadBank can be released too. The order
    // matters: a wave bank is unregistered before its file is closed or its bytes are freed, so
    // that the engine does not hold on to either.
    if (bank.sound_bank != 0) {
        m_engine->ReleaseSoundBank(bank.sound_bank);
        bank.sound_bank = 0;
    }
    if (bank.streamed_wave_bank != 0) {
        m_engine->UnregisterWaveBank(bank.streamed_wave_bank);
        bank.streamed_wave_bank = 0;
    }
    if (bank.stream_file != nullptr) {
        bank.stream_calls->Close(bank.stream_file);
        bank.stream_file = nullptr;
    }
    if (bank.in_memory_wave_bank != 0) {
        m_engine->UnregisterWaveBank(bank.in_memory_wave_bank);
        bank.in_memory_wave_bank = 0;
    }
    if (bank.in_memory_data != nullptr) {
        FcHeap::Instance().Free(bank.in_memory_data);
        bank.in_memory_data = nullptr;
    }
    bank.loaded = false;
    // A place whose load count would go round is not used again.
    bank.retired = bank.generation == 0xFF;
}

void fcSoundDeviceXbox::UnloadBank(const FcString& name)
{
    // The bank of that name loaded last; the top of the stack is not
    // unloaded in its place.
    for (u32 place = m_banks.count; place > 0; --place) {
        sBank& bank = m_banks[place - 1];
        if (bank.loaded && bank.name == name) {
            // Needs the sound bank's handle, so it comes before ReleaseBank clears it.
            m_engine->UnregisterNotification(platform::AudioEngine::kCueStopNotification, bank.sound_bank,
                                             platform::AudioEngine::kAllCues);
            ReleaseBank(bank);
            return;
        }
    }
}

void fcSoundDeviceXbox::PlaySound(u32 sound)
{
    u32 soundBank = 0;
    u32 cue = 0;
    if (m_paused || !ResolveSound(sound, soundBank, cue)) {
        return;
    }
    if (m_engine->Play(soundBank, cue, 0, nullptr, 0, nullptr)) {
        // No handle is kept, so the entry records bank and cue for ProcessNotifications to match.
        // The same cue played twice makes two entries, and each stop takes one off.
        m_pendingCues.Add({soundBank, cue});
    }
}

FiFixedSound* fcSoundDeviceXbox::CreateFixedSound(u32 sound)
{
    u32 soundBank = 0;
    u32 cue = 0;
    if (!ResolveSound(sound, soundBank, cue)) {
        return nullptr;
    }
    fcFixedSoundXbox* made = fcFixedSoundXbox::Create();
    if (made != nullptr) {
        made->cue = cue;
        made->sound_bank = soundBank;
    }
    return made;
}

Fi3DSound* fcSoundDeviceXbox::Create3DSound(u32 sound, const FcVector& position, const FcVector& velocity)
{
    u32 soundBank = 0;
    u32 cue = 0;
    if (!ResolveSound(sound, soundBank, cue)) {
        return nullptr;
    }
    fc3DSoundXbox* made = fc3DSoundXbox::Create();
    if (made != nullptr) {
        made->cue = cue;
        made->sound_bank = soundBank;
        made->position = position;
        made->velocity = velocity;
    }
    return made;
}

void fcSoundDeviceXbox::Play3DSound(u32 sound, const FcVector& position)
{
    if (m_paused) {
        return;
    }
    // The cast relies on Create3DSound making an fc3DSoundXbox. The caller gets no pointer, so the
    // sound destroys itself at its end; Play only lists it, and a later Update finds it a voice.
    fc3DSoundXbox* made = static_cast<fc3DSoundXbox*>(Create3DSound(sound, position, FcVector()));
    if (made != nullptr) {
        made->destroy_when_ended = true;
        made->placement = fc3DSoundXbox::kPlaceOnce;
        made->Play();
    }
}

void fcSoundDeviceXbox::Play3DSoundFar(u32 sound, const FcVector& position)
{
    if (m_paused) {
        return;
    }
    fc3DSoundXbox* made = static_cast<fc3DSoundXbox*>(Create3DSound(sound, position, FcVector()));
    if (made != nullptr) {
        made->destroy_when_ended = true;
        // The flags make 0x81: placed once, and ranked by AssignVoices as if at distance 0. The
        // range is 5000 instead of the default 500.
        made->placement = fc3DSoundXbox::kPlaceOnce | fc3DSoundXbox::kLongRange;
        made->max_distance = 5000.0f;
        made->Play();
    }
}

FiListener* fcSoundDeviceXbox::CreateListener()
{
    return fcListenerXbox::Create();
}

float fcSoundDeviceXbox::GetVolume(u32 index)
{
    return index < kVolumeCount ? m_volume[index] : 0.0f;
}

void fcSoundDeviceXbox::ApplyCategory(u32 category, float level)
{
    if (m_engine != nullptr) {
        m_engine->SetCategoryVolume(category, VolumeToAttenuation(level));
    }
}

void fcSoundDeviceXbox::SetVolume(u32 index, float level)
{
    if (index >= kVolumeCount) {
        return;
    }
    // Kept as given: after a call with 1.5 GetVolume returns 1.5, while the engine gets the
    // attenuation of 1.0.
    m_volume[index] = level;
    ApplyCategory(kCategoryOfVolume[index], level);
}

void fcSoundDeviceXbox::StopAllSounds()
{
    // Stop normally takes the sound off the list itself. The check after it removes an entry that
    // Stop left, such as one not marked playing, for which the loop would otherwise never end.
    while (m_playingFixedSounds.count != 0) {
        fcFixedSoundXbox* sound = m_playingFixedSounds[0];
        sound->Stop();
        if (m_playingFixedSounds.count != 0 && m_playingFixedSounds[0] == sound) {
            RemoveSwapAt(m_playingFixedSounds, 0);
        }
    }
    while (m_active3DSounds.count != 0) {
        fc3DSoundXbox* sound = m_active3DSounds[0];
        // This may destroy a fire-and-forget sound, so afterwards the pointer is only compared,
        // not followed.
        sound->Stop();
        if (m_active3DSounds.count != 0 && m_active3DSounds[0] == sound) {
            RemoveSwapAt(m_active3DSounds, 0);
        }
    }
    if (m_engine != nullptr) {
        for (const sBank& bank : m_banks) {
            if (bank.loaded) {
                // Cues from PlaySound have no instance to stop, so whole banks are stopped. The
                // notifications are worked off while the pending entries still exist; what is left
                // of those is dropped last.
                m_engine->Stop(bank.sound_bank, platform::AudioEngine::kAllCues, 0);
            }
        }
        m_engine->DoWork();
        ProcessNotifications();
    }
    m_pendingCues.count = 0;
}

void fcSoundDeviceXbox::Pause()
{
    if (m_engine != nullptr) {
        m_engine->Pause(platform::AudioEngine::kAllCategories, true);
    }
    // While this is set, PlaySound, Play3DSound and a fixed sound's Play do nothing. A 3D sound's
    // own Play still lists it, to be given a voice after Resume.
    m_paused = true;
}

void fcSoundDeviceXbox::Resume()
{
    if (m_engine != nullptr) {
        m_engine->Pause(platform::AudioEngine::kAllCategories, false);
    }
    m_paused = false;
}

const FcVector* fcSoundDeviceXbox::GetListenerPosition(u32 index)
{
    return index < m_listeners.count ? &m_listeners[index]->position : nullptr;
}

const FcVector* fcSoundDeviceXbox::GetListenerVelocity(u32 index)
{
    return index < m_listeners.count ? &m_listeners[index]->velocity : nullptr;
}

const FcMatrix3x3* fcSoundDeviceXbox::GetListenerOrientation(u32 index)
{
    return index < m_listeners.count ? &m_listeners[index]->orientation : nullptr;
}

bool fcSoundDeviceXbox::Update()
{
    if (!m_initialised) {
        return false;
    }
    // Without a listener or an active sound, voices and fades keep their last state; the engine's
    // work and the notifications below still run, also while paused.
    if (!m_paused && m_listeners.count != 0 && m_active3DSounds.count != 0) {
        float fastest = 0.0f;
        for (const fcListenerXbox* listener : m_listeners) {
            fastest = std::max(fastest, listener->velocity.Length());
        }
        // Slow effects are full up to s = 300 and at level 0 from 1000; fast effects are at 0 up
        // to 100 and full from 600. A fastest listener at 200 gives s = 450, so slow gets 1 - 150
        // / 700 = 0.79 and fast 350 * 0.002 = 0.7, each times the effects volume.
        const float s = 2.25f * fastest;
        ApplyCategory(kCategorySlowEffects, (1.0f - Clamp01((s - 300.0f) / 700.0f)) * m_volume[kVolumeEffects]);
        ApplyCategory(kCategoryFastEffects, Clamp01((s - 100.0f) * 0.002f) * m_volume[kVolumeEffects]);
        AssignVoices();
        m_engine->CommitDeferredSettings();
    }
    m_engine->DoWork();
    ProcessNotifications();
    return true;
}

void fcSoundDeviceXbox::AssignVoices()
{
    // Ranks the active sounds by distance to their nearest listener in range, takes the voices
    // from those past the first 32, then places and starts the rest. Active sounds beyond the size
    // of the table are not ranked this frame and keep what they have.
    const u32 n = std::min(m_active3DSounds.count, kMaxVoiceCandidates);
    for (u32 i = 0; i < n; ++i) {
        fc3DSoundXbox* sound = m_active3DSounds[i];
        sVoiceCandidate& c = m_candidates[i];
        c = {FLT_MAX, sound, nullptr};
        if (m_listeners.count == 1) {
            const float d = ApproximateDistance(sound->position, m_listeners[0]->position);
            if (sound->playing && sound->max_distance > d) {
                c.key = d;
                c.listener = m_listeners[0];
            }
        } else if (sound->playing) {
            for (fcListenerXbox* listener : m_listeners) {
                const float d = ApproximateDistance(sound->position, listener->position);
                if (d < sound->max_distance && d < c.key) {
                    c.key = d;
                    c.listener = listener;
                }
            }
        }
        // Key 0 puts the sound at the front whatever its distance, and brings it into the near
        // test further down. The listener was chosen by the computed distance before this.
        if ((sound->placement & fc3DSoundXbox::kLongRange) != 0) {
            c.key = 0.0f;
        }
    }
    std::sort(m_candidates, m_candidates + n,
              [](const sVoiceCandidate& a, const sVoiceCandidate& b) { return a.key < b.key; });

    // Past the 32 nearest: the voice goes back now, the cue stops and its
    // notification does the rest.
    for (u32 i = kVoiceCount; i < n; ++i) {
        fc3DSoundXbox* sound = m_candidates[i].sound;
        // cue_instance is kept so that the stop notification still finds the sound; with voice 0
        // it does not give the voice back twice. This pass comes first so that nearer sounds can
        // take the voices in the same frame.
        if (sound->voice != 0) {
            m_engine->Stop(0, platform::AudioEngine::kAllCues, sound->cue_instance);
            m_freeVoices.Add(sound->voice);
            sound->voice = 0;
        }
    }

    const u32 nearest = std::min(n, kVoiceCount);
    for (u32 i = 0; i < nearest; ++i) {
        const sVoiceCandidate& c = m_candidates[i];
        fc3DSoundXbox* sound = c.sound;
        if (c.listener == nullptr) {
            continue;
        }
        bool fresh = false;
        if (sound->voice == 0) {
            if (m_freeVoices.count == 0) {
                continue;
            }
            sound->voice = m_freeVoices[0];
            RemoveSwapAt(m_freeVoices, 0);
            fresh = true;
        }
        // The mask leaves out the long-range bit. A far sound starts with 0x81: the masked 0x01
        // places it this once, that bit is cleared, and the remaining 0x80 masks to 0 in later
        // frames.
        if ((sound->placement & fc3DSoundXbox::kPlacementBits) != 0) {
            const FcVector d = sound->position - c.listener->position;
            const FcVector v = sound->velocity - c.listener->velocity;
            // The stored orientation is transposed: the rows of the one given
            // to Set are its columns.
            const FcMatrix3x3& m = c.listener->orientation;
            FcVector p{d.x * m.m00 + d.y * m.m10 + d.z * m.m20, d.x * m.m01 + d.y * m.m11 + d.z * m.m21,
                       d.x * m.m02 + d.y * m.m12 + d.z * m.m22};
            const FcVector w{v.x * m.m00 + v.y * m.m10 + v.z * m.m20, v.x * m.m01 + v.y * m.m11 + v.z * m.m21,
                             v.x * m.m02 + v.y * m.m12 + v.z * m.m22};
            // The key of 0 from the long-range flag passes this test too: a far sound at z = -4000
            // is moved to z = 1, with x and y unchanged.
            if (c.key < 10.0f && p.z < 0.0f) {
                // Very near behind, or far away behind: heard just in front.
                p.z = 1.0f;
            }
            m_engine->SetVoicePosition(sound->voice, ToAudio(p), true);
            m_engine->SetVoiceVelocity(sound->voice, ToAudio(w), true);
            if ((sound->placement & fc3DSoundXbox::kPlacementBits) == fc3DSoundXbox::kPlaceOnce) {
                sound->placement &= static_cast<u8>(~fc3DSoundXbox::kPlaceOnce);
            }
        }
        // A new cue gets its variables with Play; a running one gets them again each frame, which
        // is how a 3D sound's SetVariable reaches it.
        platform::AudioEngine::sVariable variables[fc3DSoundXbox::kVariableCount];
        u32 count = 0;
        for (u32 k = 0; k < fc3DSoundXbox::kVariableCount; ++k) {
            if (!sound->variable_names[k].IsEmpty()) {
                variables[count++] = {sound->variable_names[k].GetChars(), sound->variable_values[k]};
            }
        }
        if (fresh) {
            u32 instance = 0;
            if (m_engine->Play(sound->sound_bank, sound->cue, sound->voice, variables, count, &instance)) {
                sound->cue_instance = instance;
            } else {
                // A sound with an owner stays active without a voice and can be tried again next
                // frame. The outer loop walks the candidate table, so taking a sound off the
                // active list here does not disturb it.
                m_freeVoices.Add(sound->voice);
                sound->voice = 0;
                if (sound->destroy_when_ended) {
                    // Taken off the active sounds first, so that its
                    // destruction does not stop it again.
                    for (u32 k = 0; k < m_active3DSounds.count; ++k) {
                        if (m_active3DSounds[k] == sound) {
                            RemoveSwapAt(m_active3DSounds, k);
                            break;
                        }
                    }
                    sound->playing = false;
                    sound->Destroy();
                }
            }
        } else if (count != 0) {
            m_engine->SetVariables(sound->cue_instance, variables, count);
        }
    }
}

void fcSoundDeviceXbox::ProcessNotifications()
{
    platform::AudioEngine::sNotification n;
    // Each stop is matched to one holder at most, and handled ends the search. gone tells whether
    // the instance has already ended or still has to be stopped here.
    while (m_engine->NextNotification(n)) {
        if ((n.flags & platform::AudioEngine::kCueStopped) == 0) {
            continue;
        }
        const bool gone = (n.flags & platform::AudioEngine::kInstanceGone) != 0;
        bool handled = false;
        for (u32 i = 0; i < m_active3DSounds.count && !handled; ++i) {
            fc3DSoundXbox* sound = m_active3DSounds[i];
            if (sound->cue != n.cue || sound->sound_bank != n.sound_bank || sound->cue_instance != n.instance) {
                continue;
            }
            handled = true;
            if (!gone) {
                m_engine->Stop(0, platform::AudioEngine::kAllCues, n.instance);
            }
            sound->cue_instance = 0;
            if (sound->voice != 0) {
                m_freeVoices.Add(sound->voice);
                sound->voice = 0;
            }
            // A looping sound stays listed with voice and instance 0, so AssignVoices later treats
            // it as new and starts its cue again. Others leave the list before Destroy, and with
            // playing false the destructor's Halt does nothing.
            if (!sound->looping) {
                sound->playing = false;
                RemoveSwapAt(m_active3DSounds, i);
                if (sound->destroy_when_ended) {
                    sound->Destroy();
                }
            }
        }
        for (u32 i = 0; i < m_pendingCues.count && !handled; ++i) {
            if (m_pendingCues[i].sound_bank == n.sound_bank && m_pendingCues[i].cue == n.cue) {
                handled = true;
                if (!gone) {
                    m_engine->Stop(0, platform::AudioEngine::kAllCues, n.instance);
                }
                RemoveSwapAt(m_pendingCues, i);
            }
        }
        for (u32 i = 0; i < m_playingFixedSounds.count && !handled; ++i) {
            fcFixedSoundXbox* sound = m_playingFixedSounds[i];
            if (sound->cue_instance != n.instance || sound->cue != n.cue || sound->sound_bank != n.sound_bank) {
                continue;
            }
            handled = true;
            if (gone) {
                sound->cue_instance = 0;
            }
            if (!sound->looping) {
                // A looping sound keeps reporting that it plays, silent,
                // until it is stopped.
                sound->playing = false;
            }
            if (sound->cue_instance != 0) {
                m_engine->Stop(0, platform::AudioEngine::kAllCues, sound->cue_instance);
                sound->cue_instance = 0;
            }
            RemoveSwapAt(m_playingFixedSounds, i);
        }
        // Reached for a cue whose sound has let go of it, for example after Halt set its instance
        // to 0.
        if (!handled && !gone) {
            m_engine->Stop(0, platform::AudioEngine::kAllCues, n.instance);
        }
    }
}

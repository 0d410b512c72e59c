/*
 * Plays sounds through OpenAL, on the default device or on a loopback device whose mix the caller
 * pulls with Render. OpenDevice and OpenLoopback each open a device and pass a new context to
 * Finish, which makes it current; the buffer and source calls act on that current context. Samples
 * go into a buffer, Start attaches the buffer to a source, and the setters shape that source.
 * OpenAL keeps an error until it is read, so CreateBuffer, CreateSource and Start clear old ones
 * before their own checks, and calls that ignore failure read theirs away afterwards.
 */
#include "platform/devices/OpenAlAudioOutput.h"

#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// A source or buffer name of ours: OpenAL's names are never 0.
ALuint Name(std::uint32_t id)
{
    return static_cast<ALuint>(id);
}

// While the sound libraries look for a device, what they print on standard
// error about each one they could not open goes nowhere: the game says in
// one line of its own that it runs silent. Set ALSOFT_LOGLEVEL to see them.
class QuietLibraries {
public:
    QuietLibraries()
    {
        if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) {
            return;
        }
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        std::fflush(stderr);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (sink < 0) {
            return;
        }
        m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (m_saved < 0 || dup2(sink, STDERR_FILENO) < 0) {
            if (m_saved >= 0) {
                close(m_saved);
            }
            m_saved = -1;
        }
        close(sink);
    }
    ~QuietLibraries()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
    }
    QuietLibraries(const QuietLibraries&) = delete;
    QuietLibraries& operator=(const QuietLibraries&) = delete;

private:
    int m_saved = -1;
};

} // namespace

// A device cannot be closed while it has a context, and a context should not be destroyed while
// current, hence this order. Either may be null when opening failed halfway.
OpenAlAudioOutput::~OpenAlAudioOutput()
{
    if (m_context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device != nullptr) {
        alcCloseDevice(m_device);
    }
}

// The context is stored before it is tested, so on failure the destructor of the half-built output
// frees it along with the device.
bool OpenAlAudioOutput::Finish(ALCcontext* context, std::string& error)
{
    m_context = context;
    if (m_context == nullptr || alcMakeContextCurrent(m_context) != ALC_TRUE) {
        error = "OpenAL could not make a context on the sound device";
        return false;
    }
    // A positioned sound is at full volume up to its reference distance, then fades as reference /
    // distance with the rolloff of 1 that SetPlacement sets: with reference 10, distance 20 gives
    // 0.5 and 40 gives 0.25.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return alGetError() == AL_NO_ERROR;
}

std::unique_ptr<OpenAlAudioOutput> OpenAlAudioOutput::OpenDevice(std::string& error)
{
    std::unique_ptr<OpenAlAudioOutput> output(new OpenAlAudioOutput());
    {
        const QuietLibraries quiet;
        output->m_device = alcOpenDevice(nullptr);
    }
    if (output->m_device == nullptr) {
        error = "no sound output could be opened (OpenAL found no device)";
        return nullptr;
    }
    if (!output->Finish(alcCreateContext(output->m_device, nullptr), error)) {
        return nullptr;
    }
    return output;
}

std::unique_ptr<OpenAlAudioOutput> OpenAlAudioOutput::OpenLoopback(std::uint32_t rate, std::string& error)
{
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        error = "this OpenAL has no loopback device (ALC_SOFT_loopback)";
        return nullptr;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open == nullptr || render == nullptr) {
        error = "this OpenAL has no loopback functions";
        return nullptr;
    }
    std::unique_ptr<OpenAlAudioOutput> output(new OpenAlAudioOutput());
    output->m_device = open(nullptr);
    if (output->m_device == nullptr) {
        error = "OpenAL could not open its loopback device";
        return nullptr;
    }
    output->m_loopback = true;
    output->m_rate = rate;
    output->m_render = render;
    // Pairs of name and value, ended by 0. Stereo float is what Render's buffer holds, so the two
    // must change together.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, static_cast<ALCint>(rate), 0};
    if (!output->Finish(alcCreateContext(output->m_device, attributes), error)) {
        return nullptr;
    }
    return output;
}

// Returns 0 on failure, which is no valid name. OpenAL copies the samples, so the caller may free
// them afterwards. The size is passed in bytes: 1000 stereo frames are 1000 * 2 * 2 = 4000.
std::uint32_t OpenAlAudioOutput::CreateBuffer(const std::int16_t* samples, std::uint32_t frames,
                                              std::uint16_t channels, std::uint32_t sampleRate)
{
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        return 0;
    }
    const ALenum format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, samples, static_cast<ALsizei>(frames * channels * sizeof(std::int16_t)),
                 static_cast<ALsizei>(sampleRate));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// OpenAL refuses to delete a buffer still attached to a source, and that failure is dropped here,
// so call Stop or ReleaseSource on its sources first.
void OpenAlAudioOutput::ReleaseBuffer(std::uint32_t buffer)
{
    const ALuint name = Name(buffer);
    alDeleteBuffers(1, &name);
    alGetError();
}

std::uint32_t OpenAlAudioOutput::CreateSource()
{
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        return 0;
    }
    // Positions are then taken relative to the listener, so callers of SetPlacement give offsets
    // from it.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    return source;
}

void OpenAlAudioOutput::ReleaseSource(std::uint32_t source)
{
    const ALuint name = Name(source);
    alSourceStop(name);
    alSourcei(name, AL_BUFFER, 0);
    alDeleteSources(1, &name);
    alGetError();
}

// Stopping comes first because OpenAL rejects a new buffer on a playing or paused source.
bool OpenAlAudioOutput::Start(std::uint32_t source, std::uint32_t buffer, bool looping)
{
    alGetError();
    const ALuint name = Name(source);
    alSourceStop(name);
    alSourcei(name, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(name, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    alSourcePlay(name);
    return alGetError() == AL_NO_ERROR;
}

void OpenAlAudioOutput::Stop(std::uint32_t source)
{
    const ALuint name = Name(source);
    alSourceStop(name);
    alSourcei(name, AL_BUFFER, 0);
    alGetError();
}

// The state is checked because alSourcePlay on a stopped source would start it again from the
// beginning; on a paused one it goes on from where it stopped.
void OpenAlAudioOutput::SetPaused(std::uint32_t source, bool paused)
{
    const ALuint name = Name(source);
    ALint state = AL_INITIAL;
    alGetSourcei(name, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) {
        alSourcePause(name);
    } else if (!paused && state == AL_PAUSED) {
        alSourcePlay(name);
    }
    alGetError();
}

// An error counts as finished, so a caller does not wait on a source that cannot be queried. A
// paused source, or one never started, is not finished.
bool OpenAlAudioOutput::IsFinished(std::uint32_t source)
{
    ALint state = AL_STOPPED;
    alGetSourcei(Name(source), AL_SOURCE_STATE, &state);
    return alGetError() != AL_NO_ERROR || state == AL_STOPPED;
}

void OpenAlAudioOutput::SetGain(std::uint32_t source, float gain)
{
    alSourcef(Name(source), AL_GAIN, Finite(gain) < 0.0f ? 0.0f : Finite(gain));
    alGetError();
}

void OpenAlAudioOutput::SetPitch(std::uint32_t source, float pitch)
{
    alSourcef(Name(source), AL_PITCH, Finite(pitch) > 0.0f ? pitch : 1.0f);
    alGetError();
}

void OpenAlAudioOutput::SetPlacement(std::uint32_t source, bool positional, const AudioVector& position,
                                     const AudioVector& velocity, float fullVolumeDistance)
{
    const ALuint name = Name(source);
    // OpenAL's listener looks down -z; ours looks down +z.
    if (positional) {
        alSource3f(name, AL_POSITION, Finite(position.x), Finite(position.y), -Finite(position.z));
        alSource3f(name, AL_VELOCITY, Finite(velocity.x), Finite(velocity.y), -Finite(velocity.z));
        alSourcef(name, AL_REFERENCE_DISTANCE, Finite(fullVolumeDistance) > 0.0f ? fullVolumeDistance : 1.0f);
        alSourcef(name, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        alSource3f(name, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(name, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        // Rolloff 0 turns off fading with distance; the position is reset as well because the
        // source may have been placed before.
        alSourcef(name, AL_ROLLOFF_FACTOR, 0.0f);
    }
    alGetError();
}

// The buffer needs room for 2 * frames floats. A loopback device advances only as it is rendered,
// so its sources do not play to their end without these calls.
bool OpenAlAudioOutput::Render(float* stereo, std::uint32_t frames)
{
    if (!m_loopback || m_render == nullptr) {
        return false;
    }
    m_render(m_device, stereo, static_cast<ALCsizei>(frames));
    return true;
}

} // namespace platform

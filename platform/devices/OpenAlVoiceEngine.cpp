/*
 * Captures speech from OpenAL capture devices, at most one for each local port, and plays every
 * remote talker through a streaming source of its own. Create tests which wanted devices open,
 * PollCommunicators then opens and closes them as they come and go, and Capture drains whichever
 * is open. On the playing side TalkerAdded makes a source with a fixed pool of buffers, Play moves
 * buffers between that pool and the source's queue, and TalkerRemoved frees both. Playback relies
 * on the OpenAL context that is current when Create runs. A static initializer hands Create and
 * the device probe to the voice layer.
 */
#include "platform/devices/OpenAlVoiceEngine.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Frames a stream keeps queued at most (200 ms): beyond, frames are dropped
// rather than delayed.
constexpr std::size_t kStreamBuffers = 10;
// Half a second of samples may wait in the device between two calls of Capture: 4000 at 8 kHz.
constexpr ALCsizei kCaptureSamples = voice::kSampleRate / 2;

// The capture devices asked for, by port: the setting "voice-port"
// ("N=DEVICE,..."), else port 0's default device. "" names the default.
bool WantedDevice(std::uint32_t port, std::string& device)
{
    // One named port switches off the fallback for all of them: with a value for port 1 alone,
    // port 0 is no longer wanted.
    bool any = false;
    for (std::uint32_t p = 0; p < voice::kLocalPorts; ++p) {
        any = any || !voice::PortValue("voice-port", p).empty();
    }
    const std::string value = voice::PortValue("voice-port", port);
    // The word "default" becomes the empty string, which OpenCaptureDevice turns into the null
    // name that ALC takes as the default device.
    device = value == "default" ? std::string() : value;
    return any ? !value.empty() : port == 0;
}

// The names of the system's capture devices, joined: listing them opens
// none and says nothing.
std::string CaptureDeviceList()
{
    std::string joined;
    // ALC gives the names back to back, each with its own terminator, and an empty name ends the
    // list. Stepping by the length plus one lands on the next name, so "A", "B" and the end give
    // "A\nB\n".
    for (const ALCchar* name = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER); name != nullptr && *name != 0;
         name += std::strlen(name) + 1) {
        joined += name;
        joined += '\n';
    }
    return joined;
}

ALCdevice* OpenCaptureDevice(const std::string& device)
{
    return alcCaptureOpenDevice(device.empty() ? nullptr : device.c_str(), voice::kSampleRate, AL_FORMAT_MONO16,
                                kCaptureSamples);
}

// Finds what could be captured without an engine, by opening each wanted device and closing it at
// once. Bit n stands for port n, so ports 0 and 1 give 3.
std::uint32_t ProbeCommunicators()
{
    std::uint32_t ports = 0;
    for (std::uint32_t port = 0; port < voice::kLocalPorts; ++port) {
        std::string device;
        if (!WantedDevice(port, device)) {
            continue;
        }
        if (ALCdevice* open = OpenCaptureDevice(device)) {
            alcCaptureCloseDevice(open);
            ports |= 1u << port;
        }
    }
    return ports;
}

// The constant exists for its initializer's side effect: both functions are registered during
// static initialization, with no call from elsewhere.
const bool g_entered = [] {
    voice::SetOpenAlEngineMaker(&OpenAlVoiceEngine::Create);
    voice::SetOpenAlCommunicatorProbe(&ProbeCommunicators);
    return true;
}();

}  // namespace

std::unique_ptr<voice::Engine> OpenAlVoiceEngine::Create(const voice::EngineParameters& parameters,
                                                         std::string& /*error*/)
{
    std::unique_ptr<OpenAlVoiceEngine> engine(new OpenAlVoiceEngine(parameters));
    // Voice runs without its devices too (the talkers, their mutes and the
    // players list need no sound): what is missing is said once here.
    std::string missing;
    for (std::uint32_t port = 0; port < voice::kLocalPorts; ++port) {
        std::string device;
        if (!WantedDevice(port, device)) {
            continue;
        }
        engine->m_ports[port].wanted = true;
        engine->m_ports[port].device = device;
        // This open is only a test; PollCommunicators opens the device for capture. A failure is
        // stored with the present device list, so the polls leave the port alone until that list
        // changes.
        if (ALCdevice* open = OpenCaptureDevice(device)) {
            alcCaptureCloseDevice(open);
        } else {
            engine->m_ports[port].failed = true;
            engine->m_ports[port].failed_with = CaptureDeviceList();
            missing += (missing.empty() ? "" : ", ") + std::string("port ") + std::to_string(port) + " (" +
                       (device.empty() ? std::string("the default device") : "\"" + device + "\"") + ")";
        }
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "voice: no capture device for %s: nothing is captured there\n", missing.c_str());
    }
    // The context is borrowed and never destroyed here. The sound output has to make it current
    // before Create runs, since a null context is not looked up again and TalkerAdded then makes
    // no streams.
    engine->m_context = alcGetCurrentContext();
    if (engine->m_context == nullptr) {
        std::fprintf(stderr, "voice: no OpenAL sound output: the others' voices are not played\n");
    }
    return engine;
}

OpenAlVoiceEngine::~OpenAlVoiceEngine()
{
    for (CapturePort& port : m_ports) {
        CloseCapture(port);
    }
    // Each call erases one stream, which ends the loop. The id passed lives inside the stream
    // being erased, so TalkerRemoved must not read it after the erase. The deletes go to the
    // current context, which must still exist at this point.
    while (!m_streams.empty()) {
        TalkerRemoved(m_streams.back()->id);
    }
}

void OpenAlVoiceEngine::OpenCapture(CapturePort& port)
{
    port.open = OpenCaptureDevice(port.device);
    if (port.open != nullptr) {
        alcCaptureStart(port.open);
    }
}

void OpenAlVoiceEngine::CloseCapture(CapturePort& port)
{
    if (port.open != nullptr) {
        alcCaptureStop(port.open);
        alcCaptureCloseDevice(port.open);
        port.open = nullptr;
    }
}

std::uint32_t OpenAlVoiceEngine::PollCommunicators()
{
    // Within a second of the last look the stored mask is returned. The starting value of -10 lets
    // the first call through even when the clock is near zero.
    if (Now() - m_lastPoll < 1.0) {
        return m_plugged;
    }
    m_lastPoll = Now();
    m_plugged = 0;
    for (std::uint32_t i = 0; i < voice::kLocalPorts; ++i) {
        CapturePort& port = m_ports[i];
        if (!port.wanted) {
            continue;
        }
        // Starting at 1 keeps the device open if the query writes nothing. Without the extension a
        // lost device is not noticed here.
        if (port.open != nullptr && alcIsExtensionPresent(port.open, "ALC_EXT_disconnect") == ALC_TRUE) {
            ALCint connected = 1;
            alcGetIntegerv(port.open, alcGetEnumValue(port.open, "ALC_CONNECTED"), 1, &connected);
            if (connected == 0) {
                CloseCapture(port);
            }
        }
        if (port.open == nullptr) {
            const std::string devices = CaptureDeviceList();
            // A device just closed as disconnected has failed unset, so it is tried again in this
            // same poll; if that fails, the port waits for a different list.
            if (!port.failed || devices != port.failed_with) {
                OpenCapture(port);
                port.failed = port.open == nullptr;
                port.failed_with = devices;
            }
        }
        m_plugged |= port.open != nullptr ? 1u << i : 0;
    }
    return m_plugged;
}

std::uint32_t OpenAlVoiceEngine::Capture(std::uint32_t port, std::int16_t* out, std::uint32_t max)
{
    ALCdevice* device = m_ports[port].open;
    if (device == nullptr) {
        return 0;
    }
    ALCint available = 0;
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
    if (available <= 0) {
        return 0;
    }
    // Takes the smaller of what waits and what fits: with 500 samples waiting and room for 160,
    // 160 are returned and 340 stay in the device for the next call.
    const ALCsizei n = available < static_cast<ALCint>(max) ? available : static_cast<ALCsizei>(max);
    alcCaptureSamples(device, out, n);
    return static_cast<std::uint32_t>(n);
}

OpenAlVoiceEngine::Stream* OpenAlVoiceEngine::FindStream(const voice::TalkerId& id)
{
    for (auto& stream : m_streams) {
        if (stream->id == id) {
            return stream.get();
        }
    }
    return nullptr;
}

void OpenAlVoiceEngine::TalkerAdded(const voice::TalkerId& id)
{
    if (m_context == nullptr) {
        return;  // nothing to play through
    }
    auto stream = std::make_unique<Stream>();
    stream->id = id;
    // Clears an older error, so that the check below answers for alGenSources alone.
    alGetError();
    alGenSources(1, &stream->source);
    if (alGetError() != AL_NO_ERROR) {
        std::fprintf(stderr, "voice: no OpenAL source for a talker\n");
        return;
    }
    stream->all_buffers.resize(kStreamBuffers);
    alGenBuffers(static_cast<ALsizei>(kStreamBuffers), stream->all_buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &stream->source);
        return;
    }
    stream->free_buffers = stream->all_buffers;
    // Relative to the listener and left at the default position, the origin, the voice is not
    // weakened by distance.
    alSourcei(stream->source, AL_SOURCE_RELATIVE, AL_TRUE);
    m_streams.push_back(std::move(stream));
}

void OpenAlVoiceEngine::TalkerRemoved(const voice::TalkerId& id)
{
    for (auto at = m_streams.begin(); at != m_streams.end(); ++at) {
        if ((*at)->id == id) {
            // The order matters: OpenAL refuses to delete a buffer still attached to a source, so
            // the source is stopped and its queue detached first.
            alSourceStop((*at)->source);
            alSourcei((*at)->source, AL_BUFFER, 0);
            alDeleteSources(1, &(*at)->source);
            alDeleteBuffers(static_cast<ALsizei>((*at)->all_buffers.size()), (*at)->all_buffers.data());
            m_streams.erase(at);
            return;
        }
    }
}

void OpenAlVoiceEngine::Play(const voice::TalkerId& id, const std::int16_t (&samples)[voice::kFrameSamples],
                             bool audible)
{
    Stream* stream = FindStream(id);
    if (stream == nullptr) {
        return;
    }
    // Played buffers return to the pool before anything else, even if this frame is then dropped;
    // otherwise the pool would stay empty after it once ran out.
    ALint processed = 0;
    alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(stream->source, 1, &buffer);
        stream->free_buffers.push_back(buffer);
    }
    bool silent = true;
    for (std::int16_t s : samples) {
        silent = silent && s == 0;
    }
    if (!audible || silent || stream->free_buffers.empty()) {
        return;
    }
    const ALuint buffer = stream->free_buffers.back();
    stream->free_buffers.pop_back();
    // The array is passed by reference, so sizeof gives the bytes of the whole frame and not the
    // size of a pointer.
    alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof samples, voice::kSampleRate);
    alSourceQueueBuffers(stream->source, 1, &buffer);
    ALint state = 0;
    alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
    // A source that has played its whole queue stops by itself, and queueing more does not restart
    // it. Skipped silent frames lead here regularly.
    if (state != AL_PLAYING) {
        alSourcePlay(stream->source);
    }
}

}  // namespace platform

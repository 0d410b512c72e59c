/*
 * Plays a film by decoding into a back texture while the front one is drawn, with the sound handed
 * to the audio engine. Attach comes first: it takes the decoder, makes both textures and starts
 * the sound. Each Update then locks the back texture, decodes, advances the clock and swaps the
 * textures on a new frame.
 */
#include "services/movie/fcMovieXbox.h"

#include "services/movie/FcMovieDecoder.h"
#include "services/movie/FiMovieScreen.h"
#include "services/movie/fcMovieDeviceXbox.h"
#include "platform/audio/AudioEngine.h"
#include "services/sound/fcSoundDeviceXbox.h"

FC_DEFINE_CLASS(fcMovieXbox, FiMovie, GetMovieDeviceXboxModule)
{
}

namespace {

// The movie's sound plays outside the volume categories that the player
// sets (as through the console's plain sound library).
constexpr u32 kMovieSoundCategory = 5;

platform::AudioEngine* SoundEngine()
{
    fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent();
    return device != nullptr ? device->GetAudioEngine() : nullptr;
}

} // namespace

fcMovieXbox::~fcMovieXbox()
{
    if (platform::AudioEngine* engine = SoundEngine()) {
        for (u32 instance : sound_instances) {
            if (instance != 0) {
                engine->Stop(0, platform::AudioEngine::kAllCues, instance);
            }
        }
    }
    // An Attach that failed partway leaves zeros here. A nonzero handle implies that
    // texture_screen is set, since that screen made it.
    for (u32 texture : frame_textures) {
        if (texture != 0) {
            texture_screen->ReleaseFrameTexture(texture);
        }
    }
    delete decoder;
}

void fcMovieXbox::StartSound()
{
    platform::AudioEngine* engine = SoundEngine();
    if (engine == nullptr) {
        return;
    }
    // The limit of 4 matches the size of sound_instances. An old instance is stopped before its
    // slot is reused, or both would play at once.
    for (u32 i = 0; i < decoder->GetAudioStreamCount() && i < 4; ++i) {
        if (sound_instances[i] != 0) {
            engine->Stop(0, platform::AudioEngine::kAllCues, sound_instances[i]);
            sound_instances[i] = 0;
        }
        const FcMovieFile::sAudioStream* stream = decoder->GetAudioStream(i);
        if (decoder->IsAudioStreamEnabled(i) && !stream->samples.empty()) {
            // Dividing by the channels turns samples into frames: 44100 samples in 2 channels are
            // 22050 frames.
            engine->PlaySamples(stream->samples.data(), static_cast<u32>(stream->samples.size() / stream->channels),
                                stream->channels, stream->sample_rate, kMovieSoundCategory, &sound_instances[i]);
        }
    }
}

bool fcMovieXbox::Attach(FcMovieDecoder* made)
{
    // Stored before anything can fail, so the destructor deletes the decoder even when Attach
    // returns false.
    decoder = made;
    FiMovieScreen* screen = GetMovieScreen();
    texture_screen = screen;
    for (u32& texture : frame_textures) {
        texture = screen != nullptr ? screen->CreateFrameTexture(decoder->GetWidth(), decoder->GetHeight()) : 0;
        if (texture == 0) {
            return false;
        }
    }
    // Must come before StartSound, which skips streams that are not enabled.
    for (u32 i = 0; i < decoder->GetAudioStreamCount(); ++i) {
        decoder->EnableAudioStream(i);
    }
    StartSound();
    decoded_frames = 0;
    back_index = 0;
    back_texture = frame_textures[0];
    front_texture = frame_textures[1];
    return true;
}

bool fcMovieXbox::Update(float frameTime)
{
    FiMovieScreen* screen = texture_screen;
    if (decoder == nullptr || screen == nullptr) {
        return false;
    }
    u32 pitch = 0;
    u8* pixels = screen->LockFrameTexture(back_texture, pitch);
    // Taken before decoding, because a change afterwards is how a restart of the film is noticed.
    const u32 loops = decoder->GetLoopCount();
    const u32 answer = decoder->DecodeNextFrame(pixels, pitch);
    if (decoder->GetLoopCount() != loops) {
        // A looping film's sound starts again with its first frame.
        StartSound();
    }
    // The frame's time counts from the next update on, as the clock does.
    decoder->Advance(frameTime);
    if (pixels != nullptr) {
        screen->UnlockFrameTexture(back_texture);
    }
    switch (answer) {
    case FcMovieDecoder::kNewFrame:
        // After the first new frame texture 0 is in front and back_index is 1, so the next decode
        // goes into texture 1.
        front_texture = back_texture;
        ++decoded_frames;
        back_index ^= 1u;
        back_texture = frame_textures[back_index];
        return true;
    case FcMovieDecoder::kEndOfFile:
    case FcMovieDecoder::kFailed:
        return false;
    // No new frame this time: the front texture stays and the film goes on.
    default:
        return true;
    }
}

void fcMovieXbox::Draw()
{
    if (FiMovieScreen* screen = GetMovieScreen()) {
        screen->DrawTextureFullScreen(front_texture);
    }
}

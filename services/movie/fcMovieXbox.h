#pragma once

#include "services/movie/FiMovie.h"

class FcMovieDecoder;
class FiMovieScreen;

// A movie of the console's movie device: decodes into one of its two frame
// textures (the back one) while the other (the front one) is shown; they
// swap on every new frame. Before its first new frame it shows frame
// texture 1, transparent black.
class fcMovieXbox : public FiMovie {
    FC_DECLARE_CLASS(fcMovieXbox);

public:
    fcMovieXbox() = default;
    ~fcMovieXbox() override;
    fcMovieXbox(const fcMovieXbox&) = delete;

    // Takes the decoder, makes the two frame textures on the global movie
    // screen and enables the audio streams, which play from now on through
    // the sound device's audio engine when there is one (the clock of the
    // pictures starts at the open too); false (the decoder is still taken)
    // when a texture cannot be made.
    bool Attach(FcMovieDecoder* decoder);
    bool Update(float frameTime) override;
    void Draw() override;

    FcMovieDecoder* decoder = nullptr;
    // The screen that made the frame textures, which takes them back.
    FiMovieScreen* texture_screen = nullptr;
    u32 frame_textures[2] = {0, 0};
    u32 front_texture = 0;
    u32 back_texture = 0;
    u32 decoded_frames = 0;
    u32 back_index = 0;
    // The audio engine's instances of the sound, while it plays.
    u32 sound_instances[4] = {0, 0, 0, 0};

private:
    // Plays the enabled audio streams from their start (over any still
    // playing) through the sound device's engine, when there is one.
    void StartSound();
};

#pragma once

#include "core/object/ClassRegistration.h"

// An open movie (FiMovieDevice::OpenMovie).
class FiMovie : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiMovie);

public:
    // Decodes the next frame when one is due; false once the movie has
    // ended or failed (and on every later call).
    virtual bool Update(float frameTime) = 0;
    // The current frame over the whole screen; nothing without a screen.
    virtual void Draw() = 0;

protected:
    FiMovie() = default;
    FiMovie(const FiMovie&) = delete;
};

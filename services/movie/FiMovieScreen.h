#pragma once

#include "core/CoreTypes.h"

// What the movie device needs of the graphics device: whether it is open,
// frame textures (32-bit A8R8G8B8, of a given size, cleared to transparent
// black when made) that the decoder writes into, and a draw of one texture
// over the whole screen. The graphics device stands above the services, so
// it offers these through this interface; the program installs it as the
// global movie screen (SetMovieScreen) when its graphics device is open, and
// until then a recording stand-in (FcRecordingMovieScreen) may take the
// draws.
class FiMovieScreen {
public:
    virtual ~FiMovieScreen() = default;
    virtual bool IsOpen() = 0;
    // A texture handle, never 0; 0 when it cannot be made.
    virtual u32 CreateFrameTexture(u32 width, u32 height) = 0;
    virtual void ReleaseFrameTexture(u32 texture) = 0;
    // The pixels of level 0 as rows of pitch bytes until the unlock; null
    // for an unknown texture.
    virtual u8* LockFrameTexture(u32 texture, u32& pitch) = 0;
    virtual void UnlockFrameTexture(u32 texture) = 0;
    // One quad over the whole back buffer, stretched from the whole texture.
    virtual void DrawTextureFullScreen(u32 texture) = 0;
};

// The global movie screen: null while the program has no graphics device.
FiMovieScreen* GetMovieScreen();
// Installs it (null removes it); the caller keeps ownership.
void SetMovieScreen(FiMovieScreen* screen);

#pragma once

#include "services/movie/FiMovieDevice.h"

#include <string>

class FiMovieScreen;

// "FMovieDeviceXbox": the module of the console's movie device.
FcModule* GetMovieDeviceXboxModule();

// The console's movie device, over our movie library (FcMovieDecoder) and
// the global movie screen.
class fcMovieDeviceXbox : public FiMovieDevice {
    FC_DECLARE_CLASS(fcMovieDeviceXbox);

public:
    // Decoder creation options.
    static constexpr u32 kOptionsOpen = 6;
    static constexpr u32 kOptionsPlain = 4;

    fcMovieDeviceXbox() = default;
    fcMovieDeviceXbox(const fcMovieDeviceXbox&) = delete;

    bool Init() override;
    void Shutdown() override { m_screen = nullptr; }
    // A movie whose frame textures cannot be made is not opened.
    FiMovie* OpenMovie(const FcString& name, bool openFlag) override;

    // "d:\xbox\" + name + ".xmv", every '/' turned into '\'.
    static std::string MoviePath(const FcString& name);
    FiMovieScreen* GetScreen() const { return m_screen; }

private:
    FiMovieScreen* m_screen = nullptr;
};

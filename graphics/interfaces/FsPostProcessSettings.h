#pragma once

#include "core/maths/FcColour.h"

// What the client hands to FiGraphicsDevice::PostProcess for a view: the
// composite's speed blur, defocus and glare, the exposure and its automatic
// metering, and the glow trail of the next end of 3D.
struct FsPostProcessSettings {
    // Weight of the speed-blur feedback image (times the vignette mask), and
    // the next end of 3D's zoom and feedback weight.
    float speed_blur = 0.0f;
    // The client's; the device does not read it.
    float speed_blur_extra = 0.0f;
    // 0 the sharp scene, 1 the blurred one.
    float defocus = 0.0f;
    // Exposures when metering is off, base values when on.
    float default_exposure = 0.0f;
    float default_sky_exposure = 0.0f;
    bool auto_exposure = false;
    // The mean luminance (0..1) each exposure aims at.
    float exposure_target = 0.0f;
    float exposure_sky_target = 0.0f;
    // Change per second of the metered levels.
    float adaptation_rate = 0.0f;
    // Exposure change per unit of luminance error.
    float exposure_gain = 0.0f;
    float exposure_min = 0.0f;
    // Upper bound of the exposure and of the sky exposure.
    float exposure_max = 0.0f;
    // How much of the metering area remains after trimming equal borders.
    float metering_fraction = 0.0f;
    FcColour glare_colour;
    // Strength of the glow trail in the next end of 3D.
    float glow_persistence = 0.0f;
    // The client's; the device does not read it.
    bool flag = false;
};

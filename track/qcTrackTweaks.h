#pragma once

#include "core/maths/FcColour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"

// A track's look settings, the text object file "tweaks.xml" in the track's
// folder: night or day, exposure, fog, far clip, sun, sky light and water.
// The constructor's values are what a missing file or field gives.
class qcTrackTweaks : public FiObject {
    FC_DECLARE_CLASS(qcTrackTweaks);

public:
    qcTrackTweaks() = default;
    qcTrackTweaks(const qcTrackTweaks&) = default;

    bool night = false;
    float default_exposure = 1.0f;
    float default_sky_exposure = 1.0f;
    bool auto_exposure = true;
    float exposure_target = 0.5f;
    float exposure_sky_target = 0.5f;
    bool fog_enabled = true;
    FcColour fog_colour{0.5f, 0.5f, 0.5f};
    float fog_start = 1000.0f;
    float fog_end = 5000.0f;
    float far_clip = 5000.0f;
    FcColour sun_colour{0.85f, 0.73f, 0.6f};
    float sun_yaw = 0.0f;    // degrees about the vertical axis
    float sun_pitch = 0.0f;  // degrees of elevation
    FcColour sky_colour{0.5f, 0.5f, 0.5f};
    float water_ripple_scale = 1.0f;
    float water_ripple_strength = 1.0f;
    float water_ripple_speed = 1.0f;
    float water_glow = 0.0f;
    FcColour water_colour{0.5f, 0.5f, 0.5f};
    bool water_opaque = false;

    // Whether the values can be used: every number finite, the far clip,
    // the exposures and the fog's distances positive or zero as drawing
    // needs them. False with the first field at fault in why.
    bool CheckValues(FcString& why) const;
};

// The direction toward the sun for a yaw and pitch in degrees.
FcVector SunDirection(float yawDegrees, float pitchDegrees);

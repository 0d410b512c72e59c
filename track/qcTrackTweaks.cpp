#include "track/qcTrackTweaks.h"

#include <cmath>

FC_DEFINE_CLASS(qcTrackTweaks, FiObject, GetGameModule)
{
    FC_FIELD(night);
    FC_FIELD(default_exposure);
    FC_FIELD(default_sky_exposure);
    FC_FIELD(auto_exposure);
    FC_FIELD(exposure_target);
    FC_FIELD(exposure_sky_target);
    FC_FIELD(fog_enabled);
    FC_FIELD(fog_colour);
    FC_FIELD(fog_start);
    FC_FIELD(fog_end);
    FC_FIELD(far_clip);
    FC_FIELD(sun_colour);
    FC_FIELD(sun_yaw);
    FC_FIELD(sun_pitch);
    FC_FIELD(sky_colour);
    FC_FIELD(water_ripple_scale);
    FC_FIELD(water_ripple_strength);
    FC_FIELD(water_ripple_speed);
    FC_FIELD(water_glow);
    FC_FIELD(water_colour);
    FC_FIELD(water_opaque);
}

FcVector SunDirection(float yawDegrees, float pitchDegrees)
{
    const float y = yawDegrees * 0.0174533f;
    const float p = pitchDegrees * 0.0174533f;
    return {-std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y)};
}

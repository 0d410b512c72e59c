/*
 * Registers the look settings as named fields, checks their numbers and turns the sun's angles
 * into a direction. CheckValues runs one test over a table and stops at the first row that fails,
 * so the table's order decides which field is reported. A new numeric setting needs both a field
 * line and a row there; the bool settings have no row.
 */
#include "track/qcTrackTweaks.h"

#include <cmath>
#include <cstdio>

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

bool qcTrackTweaks::CheckValues(FcString& why) const
{
    struct sValue {
        const char* name;
        float value;
        float lowest;  // the least usable value (-inf: any finite one)
        bool above;    // strictly above lowest
    };
    // No number is below minus infinity, so these rows fail only when not finite and never get the
    // message about 0 or more.
    constexpr float kAny = -INFINITY;
    const sValue values[] = {
        {"default_exposure", default_exposure, 0.0f, true},
        {"default_sky_exposure", default_sky_exposure, 0.0f, true},
        {"exposure_target", exposure_target, 0.0f, false},
        {"exposure_sky_target", exposure_sky_target, 0.0f, false},
        {"fog_colour", fog_colour.r + fog_colour.g + fog_colour.b, kAny, false},
        {"fog_start", fog_start, 0.0f, false},
        {"fog_end", fog_end, 0.0f, false},
        {"far_clip", far_clip, 0.0f, true},
        {"sun_colour", sun_colour.r + sun_colour.g + sun_colour.b, kAny, false},
        {"sun_yaw", sun_yaw, kAny, false},
        {"sun_pitch", sun_pitch, kAny, false},
        {"sky_colour", sky_colour.r + sky_colour.g + sky_colour.b, kAny, false},
        {"water_ripple_scale", water_ripple_scale, kAny, false},
        {"water_ripple_strength", water_ripple_strength, kAny, false},
        {"water_ripple_speed", water_ripple_speed, kAny, false},
        {"water_glow", water_glow, kAny, false},
        {"water_colour", water_colour.r + water_colour.g + water_colour.b, kAny, false},
    };
    for (const sValue& v : values) {
        // A sum of colour channels is finite only when each channel is
        // (short of an overflow, which no colour reaches).
        if (!std::isfinite(v.value) || v.value < v.lowest || (v.above && v.value == v.lowest)) {
            char text[160];
            std::snprintf(text, sizeof text, "%s = %g: %s", v.name, static_cast<double>(v.value),
                          !std::isfinite(v.value) ? "not a finite number"
                          : v.above               ? "a number above 0 is wanted"
                                                  : "a number of 0 or more is wanted");
            why = text;
            return false;
        }
    }
    return true;
}

FcVector SunDirection(float yawDegrees, float pitchDegrees)
{
    // 0.0174533 is pi / 180, as sin and cos take radians.
    const float y = yawDegrees * 0.0174533f;
    const float p = pitchDegrees * 0.0174533f;
    // The length is 1 and the second component is the elevation. Yaw 0 with pitch 0 gives (0, 0,
    // -1), yaw 90 gives about (-1, 0, 0), and pitch 90 about (0, 1, 0) at any yaw.
    return {-std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y)};
}

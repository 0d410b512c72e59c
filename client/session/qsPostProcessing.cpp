/*
 * Turns a blade's or a camera shot's motion into blur, defocus and glow values for a
 * post-processing record. SetCommon writes the exposure and tint fields, while SetForBlade and
 * SetForShot both write the same four others, so a view takes one of these two and the last call
 * wins. Since the two groups of fields do not overlap, SetCommon may run before or after.
 */
#include "client/session/qsPostProcessing.h"

#include "track/qcTrackTweaks.h"

#include <algorithm>

namespace {

float Clamp(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

}  // namespace

float qsPostProcessing::SpeedFraction(const FcVector& velocity)
{
    // A speed of 400 gives 0.6, and from about 667 upwards the fraction stays at 1.
    return Clamp(velocity.Length() * 0.0015f, 0.0f, 1.0f);
}

void qsPostProcessing::SetCommon(const qcTrackTweaks* tweaks, FsPostProcessSettings& out)
{
    // The defaults live to the end of the function because t may refer to them.
    const qcTrackTweaks defaults;
    const qcTrackTweaks& t = tweaks != nullptr ? *tweaks : defaults;
    out.default_exposure = t.default_exposure;
    out.default_sky_exposure = t.default_sky_exposure;
    out.auto_exposure = t.auto_exposure;
    out.exposure_target = t.exposure_target;
    out.exposure_sky_target = t.exposure_sky_target;
    out.adaptation_rate = 0.4f;
    out.exposure_gain = 1.0f;
    out.exposure_min = 0.5f;
    out.exposure_max = 2.0f;
    out.metering_fraction = 1.0f;
    // The added constants keep a warm tint even under a black sun colour, and a full white one
    // gives 1.0, 0.84 and 0.82.
    out.glare_colour.r = t.sun_colour.r * 0.8f + 0.2f;
    out.glare_colour.g = t.sun_colour.g * 0.8f + 0.04f;
    out.glare_colour.b = t.sun_colour.b * 0.8f + 0.02f;
    out.flag = true;
}

void qsPostProcessing::SetForBlade(const sBladeInputs& in, FsPostProcessSettings& out)
{
    const float s = SpeedFraction(in.velocity);
    const float d = Clamp(in.impact_level * 1.66667f, 0.0f, 1.0f);
    float flash = (in.collision && !in.paused) ? Clamp((s - 0.1f) * 2.0f, 0.0f, 1.0f) : 0.0f;
    // At rest this is 0.075. At full speed without brakes or impact it is 1.5 * (0.05 + 0.4 + 0.2)
    // = 0.975, and the inner clamp holds it to 1.2 at most.
    float effect = 1.5f * (0.05f + Clamp(0.4f * s * (1.5f * d + in.brakes + 1.0f), 0.0f, 0.55f) + 0.2f * s * s);
    float spread = 0.025f * effect;
    float vignette = 0.1f * d + Clamp(1.6f * s * s, 0.1f, 0.6f);
    const float k = in.damage;
    // Damage counts by its square: at full speed, damage 0.5 adds between 0.075 and 0.15 depending
    // on the random draw.
    flash = Clamp(0.4f * effect + flash + 0.3f * (in.random + 1.0f) * k * k * s, 0.0f, 1.0f);
    // Split screen keeps the picture plain: the effects need the whole screen.
    if (in.local_players >= 2) {
        effect = 0.0f;
        vignette = 0.1f;
    }
    // The dim level is a floor applied after the split-screen override, so dimming still shows
    // with several players.
    flash = std::max(flash, in.dim);
    effect = std::max(effect, in.dim);
    spread = std::max(spread, 0.05f * in.dim);
    out.speed_blur = effect;
    out.speed_blur_extra = spread;
    out.defocus = flash;
    out.glow_persistence = vignette;
}

void qsPostProcessing::SetForShot(const sShotInputs& in, FsPostProcessSettings& out)
{
    float flash = 0.0f;
    float effect = 0.0f;
    float vignette = 0.0f;
    if (in.follows_blade) {
        const float s = SpeedFraction(in.velocity);
        // Without a collision, speed adds nothing below a fraction of 0.7 and at most 0.1 at full
        // speed.
        flash = (in.collision && !in.paused) ? s : 0.1f * Clamp((s - 0.7f) * 3.33333f, 0.0f, 1.0f);
        const float m = (in.power_move == 1 || in.power_move == 2) ? 1.0f : 0.0f;
        effect = 1.5f * (0.05f + Clamp(0.5f * s * (1.5f * m + in.brakes + 1.0f), 0.0f, 0.5f));
        vignette = Clamp(1.5f * s, 0.05f, 0.6f);
    } else {
        if (in.generated != 0) {
            flash = Clamp(0.3f * std::abs(in.motion), 0.0f, 0.2f);
        } else {
            flash = in.paused ? 1.0f : 0.0f;
        }
        // Distances up to 0.5 give the full 0.5, and those from 0.8 on give 0.2.
        effect = Clamp(1.0f - in.distance, 0.2f, 0.5f);
        vignette = 0.25f;
    }
    const float spread = 0.01f * effect;
    flash = Clamp(0.4f * effect + flash, 0.0f, 1.0f);
    out.speed_blur = std::max(effect, in.dim);
    out.speed_blur_extra = spread;
    out.defocus = std::max(flash, in.dim);
    out.glow_persistence = vignette;
}

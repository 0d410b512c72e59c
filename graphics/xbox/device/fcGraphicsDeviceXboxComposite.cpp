// The console device's composite of each view: the automatic exposure from
// last frame's metering image, then the picture with its blur, glow and
// glare drawn into the view.
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/ScreenPassSupport.h"

#include "core/time/FcFrameClock.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

#include <cfloat>
#include <cmath>

namespace {

using namespace xboxscreen;

// The sky exposure never drops below this.
constexpr float kLowestSkyExposure = 0.9f;

// f towards target by step, stopping there.
void MoveTowards(float& value, float target, float step)
{
    // A value closer to the target than one step lands exactly on it, so it never swings past:
    // 0.50 towards 0.52 by 0.05 gives 0.52. A value already at the target is left alone.
    if (value < target) {
        value = value + step < target ? value + step : target;
    } else if (value > target) {
        value = value - step > target ? value - step : target;
    }
}

} // namespace

// Matches a view to its record by exact position and size, and otherwise takes over the record
// unused for longest. The result points into view_states and is not null, so PostProcess uses it
// unchecked.
fsViewRecord* fcGraphicsDeviceXbox::FindViewRecord(const FsViewport& view)
{
    fsViewRecord* found = nullptr;
    for (fsViewRecord& record : view_states) {
        if (record.viewport.x == view.x && record.viewport.y == view.y && record.viewport.width == view.width &&
            record.viewport.height == view.height) {
            found = &record;
            break;
        }
    }
    if (found == nullptr) {
        found = &view_states[0];
        for (fsViewRecord& record : view_states) {
            // Strictly less, so among records of equal age the first one is taken over.
            if (record.last_frame < found->last_frame) {
                found = &record;
            }
        }
        // The record now belongs to another view, so its three levels restart from the fixed start
        // values instead of adapting from the former view's picture.
        found->viewport = view;
        found->low_level = fsViewRecord::kStartLow;
        found->high_level = fsViewRecord::kStartHigh;
        found->mean_level = fsViewRecord::kStartMean;
    }
    // Stamped on both paths: a view that is still being drawn stays recent and is not the one
    // taken over while older records exist.
    found->last_frame = frame_count;
    return found;
}

// Counts the brightness levels under the metered part of the view, then derives three figures
// stored behind the bins: low, high and mean. The histogram must have room for kHistogramSize
// floats. The texels come from luminance_copy, which End3D fills from last frame's metering image,
// so nothing here waits for the renderer.
void fcGraphicsDeviceXbox::MeasureLuminance(const FsViewport& view, const FsPostProcessSettings& settings,
                                            float* histogram)
{
    for (u32 i = 0; i < kHistogramSize; ++i) {
        histogram[i] = 0.0f;
    }
    float& low = histogram[kHistogramBins];
    float& high = histogram[kHistogramBins + 1];
    float& mean = histogram[kHistogramBins + 2];
    // These start values remain when no texel is counted: low at FLT_MAX, high at -FLT_MAX and
    // mean at 0.
    low = FLT_MAX;
    high = -FLT_MAX;
    u32 W = 0;
    u32 H = 0;
    u32 tw = 0;
    u32 th = 0;
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (luminance_copy == nullptr || !GetDisplaySize(W, H) ||
        !device->DescribeSurface(luminance_readback, tw, th, format)) {
        return;
    }
    // f is the share left out, half of it on either side. With a metering fraction of 0.5 and an
    // image 160 texels wide, bx is 160 * 0.5 * 0.5 = 40.
    const float f = Clamp(1.0f - settings.metering_fraction, 0.0f, 1.0f);
    const s64 bx = static_cast<s64>(static_cast<float>(tw) * f * 0.5f);
    const s64 by = static_cast<s64>(static_cast<float>(th) * f * 0.5f);
    // Scales the view from display pixels to metering texels. The signed 64-bit arithmetic keeps a
    // negative view position negative, for the clipping below.
    const s64 x0 = static_cast<s64>(view.x) * tw / W + bx;
    const s64 y0 = static_cast<s64>(view.y) * th / H + by;
    const s64 columns = static_cast<s64>(view.width) * tw / W - 2 * bx;
    // Only the upper two thirds of the view's height are metered, less both margins. For a full
    // view on 120 rows with by = 30 that is 80 - 60 = 20 rows, from row 30 to row 49. The margins
    // are shares of the whole image, so a small view can come out at zero or less, and then the
    // loops count nothing.
    const s64 rows = (static_cast<s64>(view.height) * th / H) * 2 / 3 - 2 * by;
    // Only the part of the region that lies on the metering image counts.
    const s64 left = x0 > 0 ? x0 : 0;
    const s64 top = y0 > 0 ? y0 : 0;
    const s64 right = x0 + columns < static_cast<s64>(tw) ? x0 + columns : static_cast<s64>(tw);
    const s64 bottom = y0 + rows < static_cast<s64>(th) ? y0 + rows : static_cast<s64>(th);
    for (s64 r = top; r < bottom; ++r) {
        const u8* row = luminance_copy + r * luminance_pitch;
        for (s64 col = left; col < right; ++col) {
            histogram[row[col]] += 1.0f;
        }
    }
    float sum = 0.0f;
    for (u32 i = 0; i < kHistogramBins; ++i) {
        sum += histogram[i];
    }
    // Without any counted texel the division is skipped and mean stays 0. Otherwise the bins
    // become shares that add up to 1: half the texels at 51 and half at 153 give a mean of 102 /
    // 255 = 0.4.
    if (sum > 0.0f) {
        float weighted = 0.0f;
        for (u32 i = 0; i < kHistogramBins; ++i) {
            histogram[i] /= sum;
            weighted += static_cast<float>(i) * histogram[i];
        }
        mean = weighted / 255.0f;
    }
    float running = 0.0f;
    for (u32 i = 0; i < kHistogramBins; ++i) {
        running += histogram[i];
        // Low is the first level at which more than one percent of the texels have been passed, so
        // a few stray dark texels do not decide it. The loop below finds high the same way from
        // the bright end.
        if (running > 0.01f) {
            low = static_cast<float>(i) / 255.0f;
            break;
        }
    }
    running = 0.0f;
    // The test comes before the decrement, so the unsigned index visits the last bin down to bin 0
    // and stops without wrapping.
    for (u32 i = kHistogramBins; i-- > 0;) {
        running += histogram[i];
        if (running > 0.01f) {
            high = static_cast<float>(i) / 255.0f;
            break;
        }
    }
}

void fcGraphicsDeviceXbox::PostProcess(const FsPostProcessSettings& settings)
{
    // End3D reads these two as its glow persistence and speed blur. They are stored before any
    // early return, so they are kept even when nothing is drawn.
    post_settings[0] = settings.glow_persistence;
    post_settings[1] = settings.speed_blur;
    fsViewRecord* record = FindViewRecord(viewport);
    // The defaults stand when automatic exposure is off; otherwise both are replaced below.
    record->exposure = settings.default_exposure;
    record->sky_exposure = settings.default_sky_exposure;
    if (settings.auto_exposure) {
        float histogram[kHistogramSize];
        MeasureLuminance(viewport, settings, histogram);
        const float lo = histogram[kHistogramBins];
        const float hi = histogram[kHistogramBins + 1];
        const float mean = histogram[kHistogramBins + 2];
        // Scaled by the frame's time, so the eye adapts at the same speed at any frame rate: a
        // rate of 0.6 a second moves a level by 0.02 in a frame of 1/30 second.
        const float step = settings.adaptation_rate * FcFrameClock::Global().application_frame_seconds;
        MoveTowards(record->low_level, lo, step);
        MoveTowards(record->high_level, hi, step);
        MoveTowards(record->mean_level, mean, step);
        // A picture darker than the target raises the exposure, a brighter one lowers it. With a
        // default of 1.0, a target of 0.5, a mean of 0.3 and a gain of 2, it is 1.0 + 0.2 * 2 =
        // 1.4, before the limits.
        float exposure =
            settings.default_exposure + (settings.exposure_target - record->mean_level) * settings.exposure_gain;
        if (exposure < settings.exposure_min) {
            exposure = settings.exposure_min;
        } else if (exposure > settings.exposure_max) {
            exposure = settings.exposure_max;
        }
        record->exposure = exposure;
        // The slow levels follow the same measurements at half the speed, so the sky's exposure
        // lags behind that of the scene.
        MoveTowards(record->slow_low_level, lo, step / 2.0f);
        MoveTowards(record->slow_high_level, hi, step / 2.0f);
        MoveTowards(record->slow_mean_level, mean, step / 2.0f);
        float sky = settings.default_sky_exposure +
                    (settings.exposure_sky_target - record->slow_mean_level) * settings.exposure_gain;
        if (sky < kLowestSkyExposure) {
            sky = kLowestSkyExposure;
        } else if (sky > settings.exposure_max) {
            sky = settings.exposure_max;
        }
        record->sky_exposure = sky;
    }
    u32 W = 0;
    u32 H = 0;
    // Checked only now, so the view's exposure keeps adapting even when there is nothing to draw
    // into.
    if (!open || !GetDisplaySize(W, H)) {
        return;
    }
    const float exposure = record->exposure;
    // The excess over 1, held between 0.02 and 0.1: an exposure of 1.05 gives 0.05, one of 1.4
    // gives 0.1.
    float e = exposure - 1.0f;
    if (e < 0.02f) {
        e = 0.02f;
    } else if (e > 0.1f) {
        e = 0.1f;
    }
    SetExposureConstant(e);
    // The factor is the float just above 2.5, as the composite was tuned with.
    const float brighten = Clamp((exposure - 1.1f) * 2.5000002f, 0.0f, 1.0f) * 0.5f;
    // Nothing is added up to an exposure of 1.1; 1.14 gives 0.04 * 2.5 * 0.5 = 0.05, and the cap
    // is reached near 1.168.
    const float g = brighten < 0.085f ? brighten : 0.085f;

    const bool whole = viewport.width == static_cast<s32>(W) && viewport.height == static_cast<s32>(H);
    // A view that is part of the display reads copies (see
    // sCompositeCopies); one over the whole display reads the originals.
    const platform::TextureHandle originals[sCompositeCopies::kInputs] = {back_buffer_texture, post_targets[3],
                                                                          post_targets[2],
                                                                          post_targets[kGlowPostTarget]};
    // Copies are asked for only when the view is part of the display; if none can be had, the
    // originals serve. End3D must have filled the post targets first: 3 holds the speed-blur
    // feedback, 2 the blurred scene, and the glow target has the streaks in its alpha.
    const bool fromCopies = !whole && TakeCompositeCopies(viewport);
    const platform::TextureHandle* inputs = fromCopies ? composite_copies.inputs : originals;
    for (u32 stage = 0; stage < sCompositeCopies::kInputs; ++stage) {
        Cache().SetTexture(stage, inputs[stage]);
    }
    fcVertexProgramCache::Get().SelectBuiltIn(kScreenPassProgram);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthEnable, 0);
    SetState(RenderState::StencilEnable, 0);
    SetState(RenderState::FogEnable, 0);
    SetState(RenderState::CullMode, platform::CullNone);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        // Stage 0 is read texel for texel at display size, while the others are quarter-size
        // pictures being enlarged and need smoothing.
        SetStageFilter(stage, stage == 0 ? platform::FilterPoint : platform::FilterLinear);
        Cache().SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterNone);
        SetStageAddress(stage, platform::AddressClamp);
    }
    const float sb = settings.speed_blur;
    // The quantised amount decides, so a speed blur too small to survive quantising picks the same
    // program as none, unless composite_speed_blur_always is set.
    Cache().SetPixelProgram(PixelShaderTable::GetPixelProgramTable().GetComposite(composite_speed_blur_always || platform::Quantise(sb) != 0.0f));
    const float df = settings.defocus;
    const FcColour& glare = settings.glare_colour;
    SetPixelConstant(0, sb, sb, sb, 1.0f);
    SetPixelConstant(1, df, df, df, 1.0f);
    // Halved, an exposure of up to 2 stays within 0 to 1.
    SetPixelConstant(2, exposure / 2.0f, exposure / 2.0f, exposure / 2.0f, 1.0f);
    SetPixelConstant(3, glare.r, glare.g, glare.b, 1.0f);
    SetPixelConstant(4, g, g, g, 1.0f);

    const float Wf = static_cast<float>(W);
    const float Hf = static_cast<float>(H);
    // Whole-number division, as in End3D, so these match the area its passes drew: 640 gives 160.
    const float wf = static_cast<float>(W / 4);
    const float hf = static_cast<float>(H / 4);
    float X0 = 0.0f;
    float X1 = Wf;
    float Y0 = 0.0f;
    float Y1 = Hf;
    float x0 = 0.0f;
    float x1 = wf;
    float y0 = 0.0f;
    float y1 = hf;
    if (!whole) {
        const float x = static_cast<float>(viewport.x);
        const float y = static_cast<float>(viewport.y);
        const float vw = static_cast<float>(viewport.width);
        const float vh = static_cast<float>(viewport.height);
        // The same fractions of the display are taken at both sizes. On a width of 640, a view at
        // 320 that is 320 wide runs from 320 to 640 here and from 80 to 160 in the quarter-size
        // targets.
        X0 = std::floor(Wf * (x / Wf));
        X1 = std::floor(Wf * (vw / Wf) + X0);
        Y0 = std::floor(Hf * (y / Hf));
        Y1 = std::floor(Hf * (vh / Hf) + Y0);
        x0 = std::floor(wf * (x / Wf));
        x1 = std::floor(wf * (vw / Wf) + x0);
        y0 = std::floor(hf * (y / Hf));
        y1 = std::floor(hf * (vh / Hf) + y0);
    }
    // The quarter-size targets are regions of a larger storage: the view is
    // drawn in pieces that hold their coordinates at the regions' edges, so
    // the program reads them without a clamp at every pixel (the pictures
    // are the same, and the composite is the frame's largest draw). Field
    // rendering moves pixel centres off the places the pieces are cut at:
    // there the program clamps.
    const bool held = !FieldRendered();
    sPieceAxis across;
    sPieceAxis down;
    across.p0 = X0;
    across.p1 = X1;
    down.p0 = Y0;
    down.p1 = Y1;
    across.c0[0] = X0;
    across.c1[0] = X1;
    down.c0[0] = Y0;
    down.c1[0] = Y1;
    for (u32 s = 1; s < platform::kTextureStages; ++s) {
        across.c0[s] = x0;
        across.c1[s] = x1;
        across.n[s] = held ? wf : 0.0f;
        down.c0[s] = y0;
        down.c1[s] = y1;
        down.n[s] = held ? hf : 0.0f;
        // Must agree with n above: the program may skip its clamp only where the pieces hold the
        // coordinates themselves.
        Cache().SetTextureStageState(s, TextureStageState::InsideRegion, held ? 1 : 0);
    }
    if (!held && whole) {
        // One triangle over the display, as before the pieces.
        const float big[3][2] = {{0.0f, -Hf}, {0.0f, Hf}, {2.0f * Wf, Hf}};
        // The long side passes exactly through the display's top right corner, so the one triangle
        // covers it all. These coordinates are the same shape at quarter size.
        const float small[3][2] = {{0.0f, -hf}, {0.0f, hf}, {2.0f * wf, hf}};
        sPassVertex triangle[3];
        for (u32 v = 0; v < 3; ++v) {
            triangle[v].x = triangle[v].t[0][0] = big[v][0];
            triangle[v].y = triangle[v].t[0][1] = big[v][1];
            for (u32 s = 1; s < platform::kTextureStages; ++s) {
                triangle[v].t[s][0] = small[v][0];
                triangle[v].t[s][1] = small[v][1];
            }
        }
        device->DrawVertices(platform::PrimitiveType::TriangleList, triangle, 3, PassLayout());
    } else {
        sPassVertex pieces[kMostPieceVertices];
        const u32 count = BuildPieces(across, down, pieces);
        if (count != 0) {
            device->DrawVertices(platform::PrimitiveType::TriangleList, pieces, count, PassLayout());
        }
    }
    if (fromCopies) {
        NoteCompositedFromCopies(viewport);
    }

    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        ResetStage(stage);
    }
    // Puts back the states that later 3D drawing relies on. Blending, culling and the stencil test
    // are not turned on again here.
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::FogEnable, 1);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::ColourWriteMask, kWriteColour);
}

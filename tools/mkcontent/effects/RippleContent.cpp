/*
 * Computes the water's bump animation and writes it as one raw block of bytes. For each frame, and
 * within it each level from the largest down, every texel gets the slope of a few summed waves as
 * two signed bytes, u before v. The nesting of the loops is the file's layout, so their order must
 * stay.
 */
#include "tools/mkcontent/effects/RippleContent.h"

#include "core/files/FcMemoryOutputFile.h"
#include "graphics/xbox/renderlist/FcWaterResources.h"
#include "tools/mkcontent/common/ContentFiles.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The slope of the sum of three waves of whole periods across the map, so
// that the map tiles and the last frame leads back into the first.
void Slope(double u, double v, double phase, double& du, double& dv)
{
    // kx, ky and speed must be whole numbers: a fraction in the first two would show a seam
    // between tiles, one in speed a jump at the loop. The last wave, for instance, turns exactly
    // three times per loop.
    const struct {
        double kx, ky, speed, amplitude;
    } waves[] = {{3, 1, 1, 1.0}, {-1, 4, 2, 0.6}, {5, -2, 3, 0.35}};
    du = 0.0;
    dv = 0.0;
    for (const auto& w : waves) {
        const double c = std::cos(kTwoPi * (w.kx * u + w.ky * v) + w.speed * phase);
        du += w.amplitude * w.kx * c;
        dv += w.amplitude * w.ky * c;
    }
}

signed char ToByte(double value)
{
    // The range is symmetric, so -128 never occurs.
    const double clamped = std::fmax(-127.0, std::fmin(127.0, std::round(value)));
    return static_cast<signed char>(clamped);
}

} // namespace

bool WriteRippleFile(const std::string& dir)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(FcWaterResources::kRippleFrames * FcWaterResources::kRippleFrameBytes);
    for (u32 frame = 0; frame < FcWaterResources::kRippleFrames; ++frame) {
        // Stops one step short of a full turn, as a further frame would equal frame 0.
        const double phase = kTwoPi * frame / FcWaterResources::kRippleFrames;
        for (u32 size = FcWaterResources::kRippleSize; size >= 32; size /= 2) {
            for (u32 y = 0; y < size; ++y) {
                for (u32 x = 0; x < size; ++x) {
                    double du = 0.0;
                    double dv = 0.0;
                    Slope((x + 0.5) / size, (y + 0.5) / size, phase, du, dv);
                    // The amplitudes allow at most 5.35 along u and 4.1 along v, so a scale of 9
                    // gives bytes up to 48 and 37, well inside the clamp.
                    bytes.push_back(static_cast<unsigned char>(ToByte(du * 9.0)));
                    bytes.push_back(static_cast<unsigned char>(ToByte(dv * 9.0)));
                }
            }
        }
    }
    FcMemoryOutputFile out;
    if (!out.Write(bytes.data(), static_cast<u32>(bytes.size()))) {
        return false;
    }
    return WriteContentFile(dir, FcWaterResources::kRippleFileName, out);
}

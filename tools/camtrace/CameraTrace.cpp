/*
 * Turns a recorded camera trace into a CSV table or a picture of two square panels seen from
 * above. For the picture, bounds are gathered from the finite points, Fit turns them into a View,
 * and Canvas draws world points through that View, clipped to its panel. The left panel covers the
 * whole trace and the right one a short stretch ending at the middle sample. Later drawing covers
 * earlier, so the order of the calls decides what stays visible. Both writers return false with a
 * message in error when the output fails.
 */
#include "tools/camtrace/CameraTrace.h"

#include "platform/files/ReplacingFile.h"
#include "platform/graphics/PngImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool WriteCameraTraceCsv(const sCameraTrace& trace, const std::string& path, std::string& error)
{
    platform::ReplacingFile file;
    if (!file.Open(path)) {
        error = "cannot open the file for writing";
        return false;
    }
    file.Print("frame,time,eye_x,eye_y,eye_z,target_x,target_y,target_z,up_x,up_y,up_z,fov,blade_x,blade_y,"
               "blade_z,speed\n");
    // Sixteen values per row in the order of the header above, so a new column has to be added in
    // both places. The up axis and the field of view get five decimals, the speed three.
    for (const sCameraSample& s : trace.samples) {
        file.Print("%u,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.5f,%.5f,%.5f,%.5f,%.4f,%.4f,%.4f,%.3f\n", s.frame,
                   s.time, s.eye.x, s.eye.y, s.eye.z, s.target.x, s.target.y, s.target.z, s.up.x, s.up.y, s.up.z,
                   s.fov, s.blade.x, s.blade.y, s.blade.z, s.speed);
    }
    // Success is reported only once the commit has gone through.
    if (!file.Commit()) {
        error = "cannot write the file";
        return false;
    }
    return true;
}

namespace {

// Side of one square panel in pixels; the picture is two panels wide and one high. The margin
// leaves 580 pixels for drawing.
constexpr unsigned kPanel = 600;
constexpr unsigned kMargin = 10;
constexpr std::uint32_t kBackground = 0xFF101018u;
constexpr std::uint32_t kBladePath = 0xFF707070u;
constexpr std::uint32_t kViewLine = 0xFF40A040u;
constexpr std::uint32_t kBladeMark = 0xFFFFFFFFu;

// Maps world (x, z) into one panel, the same scale both ways, z up.
struct View {
    float min_x = 0.0f;
    float min_z = 0.0f;
    float scale = 1.0f;
    unsigned left = 0;

    // Gives false and leaves px and py alone when the point is not finite, since converting such a
    // float to int is undefined.
    bool ToPixel(const FcVector& p, int& px, int& py) const
    {
        const float fx = (p.x - min_x) * scale;
        const float fz = (p.z - min_z) * scale;
        if (!std::isfinite(fx) || !std::isfinite(fz)) {
            return false;
        }
        px = static_cast<int>(left + kMargin + fx);
        // Row 0 is the top of the picture, so z is subtracted: the lowest z lands on row 590, the
        // highest possible on row 10.
        py = static_cast<int>(kPanel - kMargin - fz);
        return true;
    }
};

View Fit(float min_x, float max_x, float min_z, float max_z, unsigned left)
{
    View view;
    // The larger range sets the scale for both axes, and the floor of 0.001 avoids a division by
    // zero when all points coincide. For x 0 to 100 and z 0 to 50 the span is 100, the scale 5.8
    // and min_z -25, which centres the shorter range: z 0 falls on row 445 and z 50 on row 155.
    const float span = std::max(std::max(max_x - min_x, max_z - min_z), 1e-3f);
    view.scale = static_cast<float>(kPanel - 2 * kMargin) / span;
    // Centred in the panel.
    view.min_x = (min_x + max_x) * 0.5f - span * 0.5f;
    view.min_z = (min_z + max_z) * 0.5f - span * 0.5f;
    view.left = left;
    return view;
}

struct Canvas {
    platform::PngImage image;

    // Points outside the panel are dropped, so a line in the close view cannot run into the left
    // panel or past the pixel array.
    void Plot(int x, int y, std::uint32_t colour, unsigned left)
    {
        if (x >= static_cast<int>(left) && x < static_cast<int>(left + kPanel) && y >= 0 &&
            y < static_cast<int>(image.height)) {
            image.argb[static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)] = colour;
        }
    }

    void Line(const View& view, const FcVector& a, const FcVector& b, std::uint32_t colour)
    {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        if (!view.ToPixel(a, x0, y0) || !view.ToPixel(b, x1, y1)) {
            return;
        }
        // One step per pixel along the longer axis leaves no gaps. The limit of 2400 steps bounds
        // the work for ends far outside the panel; such a line is drawn as spaced points.
        const int steps = std::min(std::max(std::abs(x1 - x0), std::abs(y1 - y0)), 4 * static_cast<int>(kPanel));
        for (int i = 0; i <= steps; ++i) {
            // When both ends fall on one pixel there are no steps, and a single point is plotted
            // without dividing 0 by 0.
            const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
            Plot(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)),
                 colour, view.left);
        }
    }

    void Dot(const View& view, const FcVector& p, std::uint32_t colour, int radius)
    {
        int x = 0;
        int y = 0;
        if (!view.ToPixel(p, x, y)) {
            return;
        }
        // A filled square, not a disc: radius 2 covers 5 by 5 pixels.
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                Plot(x + dx, y + dy, colour, view.left);
            }
        }
    }
};

// Blue early in the trace to yellow late.
std::uint32_t TimeColour(std::size_t i, std::size_t n)
{
    // Runs from 0 at the first index to 1 at index n - 1. A single sample gives 0, which avoids
    // dividing by zero.
    const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return 0xFF000000u | channel(0.2f + 0.8f * t) << 16 | channel(0.4f + 0.5f * t) << 8 | channel(1.0f - t);
}

// A jump of the eye far beyond the blade's own step: a new shot, not a
// path to draw.
bool IsCut(const sCameraSample& a, const sCameraSample& b)
{
    const float eye = (b.eye - a.eye).Length();
    const float blade = (b.blade - a.blade).Length();
    // With a blade step of 2 units an eye step of 22 is still a path and 23 is a cut. Written as a
    // negation so that a distance that is not a number also counts as a cut.
    return !(eye <= blade + 20.0f);
}

} // namespace

bool WriteCameraTracePng(const sCameraTrace& trace, const std::string& path, std::string& error)
{
    Canvas canvas;
    canvas.image.width = 2 * kPanel;
    canvas.image.height = kPanel;
    canvas.image.argb.assign(static_cast<std::size_t>(canvas.image.width) * canvas.image.height, kBackground);
    const std::vector<sCameraSample>& s = trace.samples;
    // An empty trace still gives a picture, with only the background and the dividing line.
    if (!s.empty()) {
        // Left: the whole race.
        float min_x = s[0].blade.x;
        float max_x = min_x;
        float min_z = s[0].blade.z;
        float max_z = min_z;
        for (const sCameraSample& sample : s) {
            for (const FcVector& p : {sample.blade, sample.eye}) {
                if (std::isfinite(p.x) && std::isfinite(p.z)) {
                    min_x = std::min(min_x, p.x);
                    max_x = std::max(max_x, p.x);
                    min_z = std::min(min_z, p.z);
                    max_z = std::max(max_z, p.z);
                }
            }
        }
        const View whole = Fit(min_x, max_x, min_z, max_z, 0);
        for (std::size_t i = 1; i < s.size(); ++i) {
            canvas.Line(whole, s[i - 1].blade, s[i].blade, kBladePath);
        }
        // A second pass, so that the eye's path lies over the whole of the blade's path.
        for (std::size_t i = 1; i < s.size(); ++i) {
            if (!IsCut(s[i - 1], s[i])) {
                canvas.Line(whole, s[i - 1].eye, s[i].eye, TimeColour(i, s.size()));
            }
        }

        // Right: the two seconds up to the middle frame, framed round the
        // blade and the eye then (at least 40 units across).
        const std::size_t middle = s.size() / 2;
        const double from = s[middle].time - 2.0;
        const FcVector centre = s[middle].blade;
        std::size_t first = middle;
        // Walks back while samples are within two seconds of the middle one, which relies on times
        // in rising order. With the middle at 10.0 s it stops at the earliest sample from 8.0 s
        // on, or at index 0 in a short trace.
        while (first > 0 && s[first - 1].time >= from) {
            --first;
        }
        float lo_x = centre.x - 20.0f;
        float hi_x = centre.x + 20.0f;
        float lo_z = centre.z - 20.0f;
        float hi_z = centre.z + 20.0f;
        for (std::size_t i = first; i <= middle; ++i) {
            for (const FcVector& p : {s[i].blade, s[i].eye}) {
                if (std::isfinite(p.x) && std::isfinite(p.z)) {
                    // Five units of room round each point; the range only ever grows from the 40
                    // units set above.
                    lo_x = std::min(lo_x, p.x - 5.0f);
                    hi_x = std::max(hi_x, p.x + 5.0f);
                    lo_z = std::min(lo_z, p.z - 5.0f);
                    hi_z = std::max(hi_z, p.z + 5.0f);
                }
            }
        }
        const View close = Fit(lo_x, hi_x, lo_z, hi_z, kPanel);
        for (std::size_t i = first; i <= middle; ++i) {
            // Counted back from the middle, so the middle frame itself gets a view line.
            if ((middle - i) % 10 == 0) {
                // The view line a tenth of the panel long.
                const float length = 0.1f * (hi_x - lo_x > hi_z - lo_z ? hi_x - lo_x : hi_z - lo_z);
                // The target lies one unit from the eye, so the scaled difference is as long as
                // length: 4 units when the panel shows 40.
                const FcVector look = s[i].eye + (s[i].target - s[i].eye) * length;
                canvas.Line(close, s[i].eye, look, kViewLine);
            }
            // The first sample of the stretch has no earlier one inside it to connect to.
            if (i > first) {
                canvas.Line(close, s[i - 1].blade, s[i].blade, kBladePath);
                if (!IsCut(s[i - 1], s[i])) {
                    // The colours are spread over this stretch alone, not over the whole trace.
                    canvas.Line(close, s[i - 1].eye, s[i].eye, TimeColour(i - first, middle - first + 1));
                }
            }
        }
        // The marks come after the paths so that no line covers them.
        canvas.Dot(close, centre, kBladeMark, 2);
        canvas.Dot(close, s[middle].eye, TimeColour(1, 1), 2);
    }
    // The panels' border.
    for (unsigned y = 0; y < kPanel; ++y) {
        // This is the first column of the right panel, drawn last so that it stays unbroken.
        canvas.image.argb[static_cast<std::size_t>(y) * canvas.image.width + kPanel] = 0xFF404040u;
    }
    return canvas.image.Write(path, error);
}

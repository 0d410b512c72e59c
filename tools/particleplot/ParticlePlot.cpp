/*
 * Turns a trace into an image of two panels in memory and writes it as a PNG. Each view first
 * grows its bounds over the emitter, the finite samples and the field's corners, then fixes its
 * centre and scale from them; only after that do its pixel positions mean anything. Drawing goes
 * from back to front, so later marks cover earlier ones: panel, axes, box edges, particle dots,
 * emitter cross. Dots and lines are clipped to their own panel, which keeps one view from spilling
 * into the other.
 */
#include "tools/particleplot/ParticlePlot.h"

#include "platform/graphics/PngImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPanel = 360;
constexpr int kMargin = 8;
constexpr std::uint32_t kBackground = 0xFF202428;
constexpr std::uint32_t kPanelColour = 0xFF101214;
constexpr std::uint32_t kAxisColour = 0xFF3A424A;
constexpr std::uint32_t kFieldColour = 0xFF4080FF;
constexpr std::uint32_t kEmitterColour = 0xFFFFFFFF;

struct sPoint {
    float u;
    float v;
};

// One view: which world axes go across and up, and how the world maps to
// the panel's pixels.
class View {
public:
    View(int left, int across, int up) : m_left(left), m_across(across), m_up(up) {}

    sPoint Project(const FcVector& p) const
    {
        const float c[3] = {p.x, p.y, p.z};
        return {c[m_across], c[m_up]};
    }
    void Include(const FcVector& p)
    {
        const sPoint q = Project(p);
        m_min = {std::min(m_min.u, q.u), std::min(m_min.v, q.v)};
        m_max = {std::max(m_max.u, q.u), std::max(m_max.v, q.v)};
    }
    void Fit()
    {
        // The larger half extent sets the scale for both directions, so shapes keep their
        // proportions. The floor of 1.0 avoids a division by zero when all points coincide, and
        // 1.08 leaves a border. Bounds of 10 by 4 give half = 5.4 and a scale of 180 / 5.4, about
        // 33 pixels per unit.
        const float half = std::max({(m_max.u - m_min.u) * 0.5f, (m_max.v - m_min.v) * 0.5f, 1.0f}) * 1.08f;
        m_centre = {(m_min.u + m_max.u) * 0.5f, (m_min.v + m_max.v) * 0.5f};
        m_scale = (kPanel * 0.5f) / half;
    }
    // Pixel coordinates in the image.
    void ToPixel(const FcVector& p, int& x, int& y) const
    {
        const sPoint q = Project(p);
        x = m_left + kPanel / 2 + static_cast<int>(std::lround((q.u - m_centre.u) * m_scale));
        // Image rows count downwards, so v is subtracted where u is added. The centre of the
        // bounds lands on row 8 + 180 = 188.
        y = kMargin + kPanel / 2 - static_cast<int>(std::lround((q.v - m_centre.v) * m_scale));
    }
    int Left() const { return m_left; }

private:
    int m_left;
    int m_across;
    int m_up;
    // The bounds start inside out, so the first included point sets both ends.
    sPoint m_min{1e30f, 1e30f};
    sPoint m_max{-1e30f, -1e30f};
    sPoint m_centre{0.0f, 0.0f};
    float m_scale = 1.0f;
};

class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        image.width = static_cast<std::uint32_t>(width);
        image.height = static_cast<std::uint32_t>(height);
        image.argb.assign(static_cast<size_t>(width) * height, kBackground);
    }

    void Fill(int x0, int y0, int x1, int y1, std::uint32_t colour)
    {
        // The right and bottom ends are exclusive, and the rectangle is cut to the image before
        // any pixel is written.
        for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, m_width); ++x) {
                image.argb[static_cast<size_t>(y) * m_width + x] = colour;
            }
        }
    }
    // Within the panel that starts at left only.
    void Plot(int x, int y, std::uint32_t colour, int left)
    {
        // This is the only bounds check before the write, so left must be the start of a panel
        // that lies wholly inside the image.
        if (x >= left && x < left + kPanel && y >= kMargin && y < kMargin + kPanel) {
            image.argb[static_cast<size_t>(y) * m_width + x] = colour;
        }
    }
    void Line(int x0, int y0, int x1, int y1, std::uint32_t colour, int left)
    {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        // Integer line stepping: dy is kept negative, and error tells which axis is due. From
        // (0,0) to (3,1) it starts at 2 and visits (0,0), (1,0), (2,1), (3,1).
        int error = dx + dy;
        // The cap of 5888 steps bounds the work for a line whose far end lies a long way off the
        // panel.
        for (int steps = 0; steps < 4 * (kPanel + kMargin) * 4; ++steps) {
            Plot(x0, y0, colour, left);
            if (x0 == x1 && y0 == y1) {
                break;
            }
            // Taken once per step so that both tests see the same error; when both pass, the step
            // is diagonal.
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    platform::PngImage image;

private:
    int m_width;
    int m_height;
};

// Yellow when young, through red, to a dark red at the end of life.
std::uint32_t AgeColour(float f)
{
    f = std::clamp(f, 0.0f, 1.0f);
    // The two halves of each ramp meet at f = 0.5, where green is 0.9 - 0.8 = 0.1 and blue is 0.35
    // - 0.25 = 0.1, so the colour does not jump there. At f = 1 red has dropped to 0.4.
    const float r = f < 0.5f ? 1.0f : 1.0f - (f - 0.5f) * 1.2f;
    const float g = f < 0.5f ? 0.9f - f * 1.6f : 0.1f;
    const float b = f < 0.5f ? 0.35f - f * 0.5f : 0.1f;
    auto byte = [](float x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The eight corners of a placed unit box.
std::vector<FcVector> BoxCorners(const FcTransform& box)
{
    std::vector<FcVector> corners;
    // Bits 0, 1 and 2 of the index pick the side on x, y and z, so corner 5 is (+0.5, -0.5, +0.5)
    // before placement. The edge drawing in WriteTracePng depends on this numbering.
    for (int i = 0; i < 8; ++i) {
        corners.push_back(box.TransformPoint(
            {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f}));
    }
    return corners;
}

// One infinite or NaN coordinate would spoil the bounds and with them the scale of the whole view,
// so such samples are left out of both the fit and the drawing.
bool Finite(const FcVector& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

bool WriteTracePng(const sTrace& trace, unsigned frames, const std::string& path, std::string& error)
{
    // The panels start at columns 8 and 376, which together with the margins makes an image of 744
    // by 376 pixels.
    View views[2] = {View(kMargin, 0, 1), View(2 * kMargin + kPanel, 0, 2)};
    const std::vector<FcVector> corners = trace.has_field ? BoxCorners(trace.field) : std::vector<FcVector>{};
    for (View& view : views) {
        view.Include(trace.emitter.translation);
        for (const sTraceSample& s : trace.samples) {
            if (Finite(s.position)) {
                view.Include(s.position);
            }
        }
        for (const FcVector& c : corners) {
            view.Include(c);
        }
        view.Fit();
    }

    Canvas canvas(3 * kMargin + 2 * kPanel, 2 * kMargin + kPanel);
    for (const View& view : views) {
        canvas.Fill(view.Left(), kMargin, view.Left() + kPanel, kMargin + kPanel, kPanelColour);
        int x = 0;
        int y = 0;
        // The axes cross at the world origin. It need not be in view: a line that falls outside
        // the panel is dropped pixel by pixel in Plot.
        view.ToPixel({}, x, y);
        canvas.Line(view.Left(), y, view.Left() + kPanel - 1, y, kAxisColour, view.Left());
        canvas.Line(x, kMargin, x, kMargin + kPanel - 1, kAxisColour, view.Left());
        if (trace.has_field) {
            for (int a = 0; a < 8; ++a) {
                for (int bit = 1; bit < 8; bit <<= 1) {
                    // Corners that differ in one bit share an edge. Drawing only from the end
                    // where the bit is clear gives each of the 12 edges once.
                    if ((a & bit) == 0) {
                        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                        view.ToPixel(corners[a], x0, y0);
                        view.ToPixel(corners[a | bit], x1, y1);
                        canvas.Line(x0, y0, x1, y1, kFieldColour, view.Left());
                    }
                }
            }
        }
        for (const sTraceSample& s : trace.samples) {
            if (!Finite(s.position)) {
                continue;
            }
            // Without an age limit there is no lifetime to measure against, so the share of the
            // run stands in: frame 45 of 90 gives 0.5.
            const float life = s.age_limit > 0.0f ? s.age / s.age_limit
                                                  : static_cast<float>(s.frame) / static_cast<float>(frames);
            view.ToPixel(s.position, x, y);
            const std::uint32_t colour = AgeColour(life);
            // A dot is 2 by 2 pixels: bit 0 of d moves right and bit 1 moves down.
            for (int d = 0; d < 4; ++d) {
                canvas.Plot(x + (d & 1), y + (d >> 1), colour, view.Left());
            }
        }
        view.ToPixel(trace.emitter.translation, x, y);
        for (int d = -4; d <= 4; ++d) {
            canvas.Plot(x + d, y, kEmitterColour, view.Left());
            canvas.Plot(x, y + d, kEmitterColour, view.Left());
        }
    }
    return canvas.image.Write(path, error);
}

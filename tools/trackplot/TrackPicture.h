#pragma once

#include "core/maths/FcVector.h"
#include "platform/graphics/PngImage.h"

#include <cstdint>
#include <string>

class qcCommonTrack;
class qcServerTrack;

// A loaded track drawn from above for a person to look at: x across the
// picture, z up it, scaled to fit. The floor is grey, lighter where it lies
// higher and darker where it dips, tinted blue on the AI's free sections,
// purple on its mood sections and pale on a strip's finish; the walls are
// orange, the centre line a thin yellow line, the AI's driving lines green
// (the racing line) and cyan (the second), the obstacle boxes red, the
// start line and the grid places white.
class TrackPicture {
public:
    // The picture's longer side in pixels.
    explicit TrackPicture(std::uint32_t size) : m_size(size) {}

    // False with the reason when the track has nothing to draw.
    bool Draw(const qcCommonTrack& track, const qcServerTrack* server, std::string& error);
    bool Write(const std::string& path, std::string& error) const { return m_image.Write(path, error); }
    const platform::PngImage& Image() const { return m_image; }

private:
    struct Point {
        float x;
        float y;
    };

    Point ToPicture(const FcVector& world) const;
    void Plot(int x, int y, std::uint32_t argb);
    void Line(const FcVector& a, const FcVector& b, float width, std::uint32_t argb);
    void Quad(const FcVector (&corners)[4], std::uint32_t argb);
    bool Frame(const qcCommonTrack& track, std::string& error);
    void DrawFloorAndWalls(const qcCommonTrack& track);
    void DrawLines(const qcCommonTrack& track, const qcServerTrack& server);
    void DrawObstacles(const qcCommonTrack& track, const qcServerTrack& server);
    void DrawStart(const qcCommonTrack& track, const qcServerTrack* server);

    std::uint32_t m_size;
    platform::PngImage m_image;
    float m_minX = 0.0f;
    float m_maxZ = 0.0f;
    float m_scale = 1.0f;
    float m_lowest = 0.0f;
    float m_highest = 0.0f;
};

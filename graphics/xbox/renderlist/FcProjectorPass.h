#pragma once

#include "graphics/camera/FsViewport.h"
#include "graphics/xbox/renderlist/FcSceneRenderer.h"

// Projected textures (the blades' shadows) redrawn over the two nearest
// distance bins: every visible projector on a stage of its own, a surface
// redrawn once when any of them touches it.
class FcProjectorPass {
public:
    static constexpr float kMinimumIntensity = 0.05f;
    static constexpr u32 kManyProgram = 37;
    static constexpr u32 kFewProgram = 16;

    struct Visible {
        const FsProjector* projectors[4] = {};
        float texture_matrices[4][16] = {};
        u32 count = 0;
    };

    // Projectors stronger than the minimum and in view, in order, with their
    // texture matrices.
    static void SelectVisible(const FsLightingSet& lighting, Visible& out);
    // More than two projectors take the program that reads four stages.
    static u32 PixelProgramFor(u32 visibleCount) { return visibleCount > 2 ? kManyProgram : kFewProgram; }
    // The projector's view, then its lens, then the bias from clip space to
    // texture coordinates.
    static void TextureMatrix(const FsProjector& projector, float out[16]);

    // The pixels of the view (x, y, width, height) where the projector can
    // reach the box placed by its transform: the part of the box inside the
    // projected area (with a margin for the texture's filtering at its edge)
    // seen through the camera's view and projection. False when it cannot
    // be bounded (a corner at or behind the camera), true with an empty rect
    // when the box is beside the area.
    static bool ScreenRect(const FsProjector& projector, const FcBoundingBox& box, const FcTransform& boxTransform,
                           const float viewProjection[16], const FsViewport& viewport, s32 rect[4]);

    static void Render(const FcSceneRenderer::Bin& bin, const FsLightingSet& lighting);
    // Surfaces redrawn by the last Render (tests).
    static u32 GetLastRedrawCount();
    static u32 GetLastProgram();
};

#pragma once

#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FsLensFlare.h"

#include <functional>

struct fsViewSlot;

// Lens flares over the finished image: projected, faded with distance and
// shrunk when a small test square at each flare was mostly hidden over the
// last four frames.
class FcLensFlareRenderer {
public:
    static constexpr u32 kMaxProjected = 128;
    static constexpr u32 kSlots = 128;
    static constexpr float kHistoryScale = 0.026042f;

    struct Projected {
        u32 slot = 0;
        float x = 0.0f;
        float y = 0.0f;
        float depth = 0.0f;
        float size = 0.0f;
        float streak = 0.0f;
        float inverse_depth = 0.0f;
    };
    // The answer of a visibility test: ready, and how many pixels passed.
    struct Visibility {
        bool ready = false;
        u32 pixels = 0;
    };
    using VisibilitySource = std::function<Visibility(u32 slot)>;

    static FcLensFlareRenderer& Get();

    // Projects by the view-projection matrix (row vectors); fade distance is
    // far - near, seconds the game clock's time.
    static bool ProjectFlare(const FsLensFlare& flare, const float matrix[16], float fadeDistance, float seconds,
                             Projected& out);
    // Shrinks size (and at very low visibility the streak) by the average
    // of the four history bytes.
    static void ApplyHistory(const u8 history[4], float& size, float& streak);
    // A visible-pixel count as a history byte.
    static u8 SaturateCount(u32 pixels) { return pixels > 255 ? 255 : static_cast<u8>(pixels); }

    // Draws the flares; slots are the view's pool (kSlots long) and frame
    // the device's frame counter, which picks the history byte.
    void RenderLensFlares(FsLensFlare* const* flares, u32 count, const FsCameraFrame& camera, const FsViewport& viewport);
    // testBase is the view's first visibility-test index.
    void RenderWithSlots(FsLensFlare* const* flares, u32 count, fsViewSlot* slots, u32 frame, u32 testBase = 0);

    // The visibility tests' results in place of the device's (tests); by
    // default the device's visibility tests are read, and without a device
    // every test reads as fully visible (64 pixels).
    void SetVisibilitySource(VisibilitySource source) { m_source = std::move(source); }

    u32 GetProjectedCount() const { return m_projectedCount; }
    const Projected& GetProjected(u32 index) const { return m_projected[index]; }
    u32 GetDrawnCount() const { return m_drawnCount; }
    // Visibility tests started in the last run.
    u32 GetTestsStarted() const { return m_testsStarted; }

private:
    FcLensFlareRenderer() = default;

    VisibilitySource m_source;
    fsViewSlot* m_fallbackSlots = nullptr;
    u32 m_fallbackFrame = 0;
    Projected m_projected[kMaxProjected];
    u32 m_projectedCount = 0;
    u32 m_drawnCount = 0;
    u32 m_testsStarted = 0;
};

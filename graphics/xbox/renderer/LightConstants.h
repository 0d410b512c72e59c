#pragma once

#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"
#include "graphics/xbox/renderer/FsRenderLight.h"

// The light terms of the vertex programs (constant slots 6, 7, 9 and 10)
// and the scene's global light: colour G and direction D, set by the render
// list. The light uploaded last is remembered, and uploading it again sends
// only the light direction.
class LightConstants {
public:
    static LightConstants& Get();

    // The default light: colour (0.9, 0.95, 1.0), second colour
    // (0.08, 0.07, 0.05), far below the scene, with the largest range.
    static const FsRenderLight& DefaultLight();

    void SetGlobal(const FcColour& colour, const FcVector& direction);
    // Uploads light (null: the default light) unless it was the last;
    // slot 9 (D in view space) is uploaded every time.
    void SetLightConstants(const FsRenderLight* light);
    // Forgets the last light, then uploads the default light.
    void SetDefaultLightConstants();
    // Back to G (1, 1, 1), D (0, 1, 0) and no light uploaded.
    void Reset();

    const FsRenderLight* GetLastLight() const { return m_lastKnown ? m_last : nullptr; }
    // The h factor of a second colour: its weighted brightness × 1.3, within
    // 0.4 to 1.1.
    static float Brightness(const FcColour& second);

private:
    LightConstants() = default;

    FcColour m_globalColour{1.0f, 1.0f, 1.0f};
    FcVector m_globalDirection{0.0f, 1.0f, 0.0f};
    const FsRenderLight* m_last = nullptr;
    bool m_lastKnown = false;
};

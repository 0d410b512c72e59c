#pragma once

struct FcTransform;

// How a render list and the shaders read where and how to draw one instance:
// its world transform, its glow (which the glow shader multiplies its
// brightness by) and its opacity (which a vertex shader multiplies its alpha
// by). Render lists keep this interface, not a copy of the transform, so the
// value read at render time is the one of the frame's last update. One
// definition serves the scene's items and the device's shaders alike.
class FiRenderContext {
public:
    virtual const FcTransform* GetTransform() const = 0;
    virtual float GetGlow() const { return 0.0f; }
    virtual float GetOpacity() const { return 1.0f; }

protected:
    FiRenderContext() = default;
    FiRenderContext(const FiRenderContext&) = default;
    FiRenderContext& operator=(const FiRenderContext&) = default;
    ~FiRenderContext() = default;
};

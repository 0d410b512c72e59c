/*
 * Turns a light and the scene's global light into vertex constants. SetGlobal only stores its
 * values; SetLightConstants sends them, mixed with the light's second colour and turned by the
 * camera's rotation. The last light's address is kept so that a repeat skips the three colour
 * slots.
 */
#include "graphics/xbox/renderer/LightConstants.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/renderer/ShaderConstants.h"

#include <algorithm>
#include <limits>

LightConstants& LightConstants::Get()
{
    static LightConstants s_constants;
    return s_constants;
}

const FsRenderLight& LightConstants::DefaultLight()
{
    static const FsRenderLight s_light{FcColour{0.9f, 0.95f, 1.0f}, FcColour{0.08f, 0.07f, 0.05f},
                                       FcVector{0.0f, -20000.0f, 0.0f}, std::numeric_limits<float>::max()};
    return s_light;
}

void LightConstants::SetGlobal(const FcColour& colour, const FcVector& direction)
{
    m_globalColour = colour;
    m_globalDirection = direction;
}

void LightConstants::Reset()
{
    m_globalColour = FcColour{1.0f, 1.0f, 1.0f};
    m_globalDirection = FcVector{0.0f, 1.0f, 0.0f};
    m_last = nullptr;
    m_lastKnown = false;
}

float LightConstants::Brightness(const FcColour& b)
{
    // White weighs 1.0, becomes 1.3 and is clamped to 1.1; the default light's second colour gives
    // about 0.089 and is raised to 0.4.
    return std::clamp((0.3f * b.r + 0.49f * b.g + 0.21f * b.b) * 1.3f, 0.4f, 1.1f);
}

void LightConstants::SetLightConstants(const FsRenderLight* light)
{
    // Null is a valid argument, so m_last alone could not tell "default light uploaded" from
    // "nothing uploaded yet".
    if (!m_lastKnown || m_last != light) {
        const FsRenderLight& l = light != nullptr ? *light : DefaultLight();
        const FcColour& a = l.colour;
        const FcColour& b = l.second_colour;
        const float h = Brightness(b);
        const float term[4] = {h * (0.25f * a.r + 0.5f * b.r), h * (0.25f * a.g + 0.5f * b.g),
                               h * (0.25f * a.b + 0.5f * b.b), 1.0f};
        SetVertexConstant(kLightColourSlot, term, 1);
        const float second[4] = {0.25f * h * b.r, 0.25f * h * b.g, 0.25f * h * b.b, 1.0f};
        SetVertexConstant(kLightSecondColourSlot, second, 1);
        // With the default light e is 0, which blacks out the global colour term.
        const float e = light != nullptr ? h : 0.0f;
        const FcColour& g = m_globalColour;
        const float global[4] = {(0.75f * g.r + 0.25f * b.r) * e, (0.75f * g.g + 0.25f * b.g) * e,
                                 (0.75f * g.b + 0.25f * b.b) * e, 1.0f};
        SetVertexConstant(kGlobalColourSlot, global, 1);
        m_last = light;
        m_lastKnown = true;
    }
    FcVector d;
    // Stays outside the test above because the view rotation can change while the light does not.
    FcMatrix3x3::TransformVector(d, m_globalDirection, FcCameraState::Global.view_transform.rotation);
    const float direction[4] = {d.x, d.y, d.z, 1.0f};
    SetVertexConstant(kLightDirectionSlot, direction, 1);
}

void LightConstants::SetDefaultLightConstants()
{
    m_lastKnown = false;
    SetLightConstants(nullptr);
}

#pragma once

#include "core/maths/FcColour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "services/resource/FcResourcePtr.h"

class FiTextureImage;
class qiScreen;
struct FsInputControlState;
struct qsDisplayMode;

// The contract and shared state of every GUI widget. A screen owns its
// widgets and passes them its (dt, transition state, fade) each frame; the
// base Update slides a widget from start to end and fades its panel in.
// Widgets draw their panels from a textured quad whose corners pick texture
// coordinates from a six-entry table, and from a nine-piece frame with a
// 30-pixel border drawn outside the rectangle.
class qiWidget : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiWidget);

public:
    // Longest text kept by SetText and SetSubText.
    static constexpr u32 kTextLimit = 1023;
    // Width of the frame's border.
    static constexpr float kFrameBorder = 30.0f;
    // The left edge of a panel whose frame stands just inside the
    // title-safe area (the frame's line is half its border out).
    static u32 SafePanelLeft();
    // Told of each frame drawn: its line's box (the rectangle and half the
    // border round it). Tests set it to check where panels stand.
    using FrameWatch = void (*)(float left, float top, float right, float bottom);
    static FrameWatch frame_watch;
    // Texture coordinates a corner index picks.
    static constexpr float kCornerCoords[6][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f},
                                                  {1.0f, 1.0f}, {0.0f, 0.5f}, {1.0f, 0.5f}};

    ~qiWidget() override;

    // The base slide and fade: position from start (fade 0) to end (fade 1),
    // text_x from start.x to the safe-area left + 14, alpha fade x 0.5 up to
    // fade 0.8 and 0.7 above it. dt and state are not used.
    virtual void Update(float dt, int state, float fade);
    virtual void PreRender(float dt, int state, float fade) {}
    virtual void Render(float dt, int state, float fade) = 0;
    // Presses the screen passes on: true when taken.
    virtual bool OnDirection(int direction, int controller, const FsInputControlState* record) { return false; }
    virtual bool OnAccept(int controller, const FsInputControlState* record) { return false; }
    virtual bool OnBack(int controller, const FsInputControlState* record) { return false; }
    virtual bool OnButtonY(int controller, const FsInputControlState* record) { return false; }
    virtual bool OnButtonX(int controller, const FsInputControlState* record) { return false; }

    // Each byte widened to one 16-bit character; at most 1023 kept.
    void SetText(const FcString& s);
    void SetSubText(const FcString& s);

    // One quad (x0, y0)-(x1, y1), corners in vertex order (left-top,
    // left-bottom, right-top, right-bottom) each an index 0-5 of the
    // coordinate table (another index is taken as 0); the texture passed,
    // else the widget's; nothing when both are null. Sampling flags 7,
    // alpha clamped, edges not rounded.
    void DrawTextureQuad(float x0, float y0, float x1, float y1, const int corners[4], float alpha, float r, float g,
                         float b, FiTextureImage* texture) const;
    // The nine-piece frame around the rectangle with the widget's texture,
    // white, at the widget's alpha.
    void DrawFrame(float left, float top, float width, float height) const;

    // Copies the display mode in use into the shared metrics.
    static void InitScreenMetrics(const qsDisplayMode& mode);

    FiTextureImage* GetTexture() const;

    // Reflected.
    float x = 0.0f;
    float y = 0.0f;
    u32 width = 0;
    u32 height = 0;
    float alpha = 0.0f;
    qiScreen* p_screen = nullptr;

    FcResourcePtr texture;
    s32 style = 0;
    FcColour text_colour{1.0f, 1.0f, 1.0f};
    FcColour panel_colour{0.5f, 0.5f, 0.5f};
    float text_x = 0.0f;
    u32 start[2] = {};
    u32 end[2] = {};
    FcUnicodeString text;
    FcUnicodeString sub_text;

protected:
    qiWidget() = default;
    qiWidget(const qiWidget& other) = default;
};

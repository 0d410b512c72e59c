/*
 * Draws a progress bar as two quads sharing one left edge, the fill laid over the track.
 */
#include "gui/qcStatusBarWidget.h"

#include "gui/GuiDrawing.h"

FC_DEFINE_CLASS(qcStatusBarWidget, qiWidget, GetGameModule) {}

qcStatusBarWidget::qcStatusBarWidget()
{
    panel_colour = FcColour(1.0f, 1.0f, 1.0f);
}

void qcStatusBarWidget::Render(float, int, float fade)
{
    const float colour[3] = {panel_colour.r, panel_colour.g, panel_colour.b};
    // With x at 400 the track spans 250 to 550, and progress 0.5 fills it up to 400.
    const float left = x - kTrackWidth * 0.5f;
    const float top = y - 20.0f;
    const float h = static_cast<float>(height);
    DrawQuad(colour, left, top, kTrackWidth, h, kTrackAlpha * fade, nullptr);
    DrawQuad(colour, left, top, progress * kTrackWidth, h, kFillAlpha * fade, nullptr);
}

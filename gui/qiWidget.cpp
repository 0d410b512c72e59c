/*
 * Positions a widget from its screen's fade and draws its textured quads and bordered frames.
 * Update computes the position and the alpha that DrawFrame later uses, and DrawFrame builds its
 * panel from DrawTextureQuad calls. Update and SafePanelLeft read the shared qsScreenMetrics, so
 * InitScreenMetrics has to fill it before their results follow the display mode.
 */
#include "gui/qiWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qiScreen.h"
#include "gui/qsScreenMetrics.h"

FC_DEFINE_ABSTRACT_CLASS(qiWidget, FiObject, GetGameModule)
{
    FC_FIELD(x);
    FC_FIELD(y);
    FC_FIELD(width);
    FC_FIELD(height);
    FC_FIELD(alpha);
    FC_FIELD(p_screen);
}

qiWidget::~qiWidget()
{
    sub_text.Clear();
    text.Clear();
    texture.Release();
}

void qiWidget::Update(float, int, float fade)
{
    // Fade 0 gives the start position and 1 the end: from 100 to 300, fade 0.25 gives 75 + 75 =
    // 150.
    const float t = fade;
    // Unsigned: a coordinate past 2^31 is a large positive number.
    x = static_cast<float>(start[0]) * (1.0f - t) + static_cast<float>(end[0]) * t;
    y = static_cast<float>(start[1]) * (1.0f - t) + static_cast<float>(end[1]) * t;
    const float safeLeft = static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left);
    // The text ignores end[0] and slides to 14 past the safe left edge, so a margin of 50 puts it
    // at 64.
    text_x = static_cast<float>(start[0]) * (1.0f - t) + (safeLeft + 14.0f) * t;
    // Alpha climbs to 0.4 at fade 0.8, then steps to 0.7 above it.
    alpha = t <= 0.8f ? t * 0.5f : 0.7f;
}

namespace {

FcUnicodeString Widened(const FcString& s)
{
    const FcString kept = s.GetLength() > qiWidget::kTextLimit ? s.Left(qiWidget::kTextLimit) : s;
    return FcUnicodeString::FromString(kept);
}

} // namespace

void qiWidget::SetText(const FcString& s)
{
    text = Widened(s);
}

void qiWidget::SetSubText(const FcString& s)
{
    sub_text = Widened(s);
}

FiTextureImage* qiWidget::GetTexture() const
{
    return static_cast<FiTextureImage*>(texture.Get());
}

void qiWidget::DrawTextureQuad(float x0, float y0, float x1, float y1, const int corners[4], float a, float r,
                               float g, float b, FiTextureImage* image) const
{
    // A passed image wins over the widget's own texture. With neither, the return comes before
    // BeginGuiShape, so no shape is left begun without its submit.
    FiTextureImage* drawn = image != nullptr ? image : GetTexture();
    if (drawn == nullptr) {
        return;
    }
    BeginGuiShape(drawn, kGuiSharpClamped, FsPrimitiveList::kTriangleStrip);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetColour(r, g, b, ClampUnit(a));
    // Strip order is left top, left bottom, right top, right bottom; corners[] must follow the
    // same order.
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y0, y1, y0, y1};
    for (u32 i = 0; i < 4; ++i) {
        // An index outside 0 to 5 falls back to corner 0 rather than reading past the table.
        const int c = corners[i] >= 0 && corners[i] < 6 ? corners[i] : 0;
        batch.SetTexCoord(kCornerCoords[c][0], kCornerCoords[c][1]);
        batch.AddVertex(xs[i], ys[i], kGuiDepth);
    }
    SubmitGuiShape();
}

qiWidget::FrameWatch qiWidget::frame_watch = nullptr;

u32 qiWidget::SafePanelLeft()
{
    // A frame drawn at this left has the middle of its left border on the safe edge, to within the
    // fraction cut off the half border.
    return static_cast<u32>(qsScreenMetrics::Get().display_mode.safe_left) + static_cast<u32>(kFrameBorder / 2.0f);
}

void qiWidget::DrawFrame(float left, float top, float w, float h) const
{
    // The optional watch receives the rectangle through the middle of the border, not the inner or
    // outer edge.
    if (frame_watch != nullptr) {
        frame_watch(left - kFrameBorder / 2.0f, top - kFrameBorder / 2.0f, left + w + kFrameBorder / 2.0f,
                    top + h + kFrameBorder / 2.0f);
    }
    const float OL = left - kFrameBorder;
    const float IL = left;
    const float IR = left + w;
    const float OR = IR + kFrameBorder;
    const float OT = top - kFrameBorder;
    const float IT = top;
    const float IB = top + h;
    const float OB = IB + kFrameBorder;
    // Pieces run column by column from the left, each top to bottom. Reordered corners turn one
    // texture to suit each side, and the centre uses corner 3 throughout, stretching a single
    // texture point.
    const struct {
        float x0, y0, x1, y1;
        int corners[4];
    } pieces[9] = {
        {OL, OT, IL, IT, {0, 1, 2, 3}}, {OL, IT, IL, IB, {2, 2, 3, 3}}, {OL, IB, IL, OB, {2, 0, 3, 1}},
        {IL, OT, IR, IT, {2, 3, 2, 3}}, {IL, IT, IR, IB, {3, 3, 3, 3}}, {IL, IB, IR, OB, {3, 2, 3, 2}},
        {IR, OT, OR, IT, {1, 3, 0, 2}}, {IR, IT, OR, IB, {3, 3, 2, 2}}, {IR, IB, OR, OB, {3, 2, 1, 0}},
    };
    for (const auto& piece : pieces) {
        DrawTextureQuad(piece.x0, piece.y0, piece.x1, piece.y1, piece.corners, alpha, 1.0f, 1.0f, 1.0f, nullptr);
    }
}

void qiWidget::InitScreenMetrics(const qsDisplayMode& mode)
{
    qsScreenMetrics& m = qsScreenMetrics::Get();
    // Width and height are stored before the centre and message width, which are halves of them.
    m.display_mode = mode;
    m.width = mode.width;
    m.height = mode.height;
    m.title_x = 0;
    m.title_y = static_cast<u32>(mode.safe_top);
    m.centre_x = m.width / 2;
    m.centre_y = m.height / 2;
    m.message_width = m.width / 2;
    m.title_height = 70;
}

/*
 * Switches one option on or off and draws it as a titled frame with two smaller boxes. OnDirection
 * flips `value`, and Render puts the highlight on the box that matches it. Update runs the shared
 * option pulse, which sets the strength of that highlight. Both boxes take their width from
 * BoxWidth, so it depends on the texts in the current language.
 */
#include "widgets/options/qcToggleWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "widgets/WidgetSupport.h"
#include "widgets/options/qcControllerConfigWidget.h"

FC_DEFINE_CLASS(qcToggleWidget, qiWidget, GetGameModule) {}

namespace {

constexpr u32 kToggleFont = 2;

} // namespace

qcToggleWidget::qcToggleWidget()
{
    const u32 centre = qsScreenMetrics::Get().width / 2;
    x = static_cast<float>(centre);
    y = 200.0f;
    width = 260;
    height = 100;
    start[0] = end[0] = centre;
    start[1] = end[1] = 200;
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
    highlight = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/highlight.fab");
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
}

qcToggleWidget::~qcToggleWidget()
{
    highlight.Release();
}

void qcToggleWidget::Update(float dt, int state, float fade)
{
    StepOptionPulse(focused, dt, pulse_time, pulse);
    qiWidget::Update(dt, state, fade);
}

bool qcToggleWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    if (direction != 2 && direction != 3) {
        return false;
    }
    // Left and right do the same, so a press towards the box already lit still switches to the
    // other.
    value = !value;
    return true;
}

void qcToggleWidget::DrawBox(float left, float top, float w, float h) const
{
    // The frame is set in by 15 on each side, so a box needs at least 30 each way. The option
    // boxes are 30 high, which leaves exactly 0 and not a negative height.
    DrawFrame(left + 15.0f, top + 15.0f, w - 30.0f, h - 30.0f);
}

void qcToggleWidget::DrawHighlight(float bx, float by, float bw, float bh, float fade) const
{
    static const int kMirrored[4] = {2, 3, 0, 1};
    static const int kAsStored[4] = {0, 1, 2, 3};
    FiTextureImage* image = static_cast<FiTextureImage*>(highlight.Get());
    if (image == nullptr) {
        return; // the corner texture is no stand-in for the highlight
    }
    const float a = pulse * fade;
    // Both halves use this edge, so they meet without a gap. For bx 0 and bw 60 they run from -4
    // to 32 and from 32 to 62.
    const float middle = bx + bw / 2.0f + 2.0f;
    for (int pass = 0; pass < 2; ++pass) {
        DrawTextureQuad(bx - 4.0f, by - 4.0f, middle, by + bh + 5.0f, kMirrored, a, 1.0f, 1.0f, 1.0f, image);
        DrawTextureQuad(middle, by - 4.0f, bx + bw + 2.0f, by + bh + 5.0f, kAsStored, a, 1.0f, 1.0f, 1.0f, image);
    }
}

float qcToggleWidget::BoxWidth() const
{
    const FcFont* font = GetGameFonts().Get(kToggleFont);
    // The floor matches the 30 that DrawBox takes off the width; above it the wider text decides
    // for both boxes.
    float b = 30.0f;
    for (const char* key : {"options_on", "options_off"}) {
        const float w = MeasureWide(font, LocalisedWide(FcString(key)));
        b = w > b ? w : b;
    }
    return b;
}

void qcToggleWidget::Render(float, int, float fade)
{
    qsGameFonts& fonts = GetGameFonts();
    // The texts are drawn opaque whatever the fade: the flush leaves every
    // font white and opaque.
    FlushGameFonts(fonts);
    FcFont* font = fonts.Get(kToggleFont);
    const float left = x - static_cast<float>(width / 2);
    const float top = y - static_cast<float>(height / 2);
    DrawBox(left, top, static_cast<float>(width), static_cast<float>(height));
    FcUnicodeString title;
    GetLocalisedStringRegistry().LookupWide(title, text);
    // Only a longer title is copied, so the loop never reads past its end; the extra element of
    // `kept` holds the terminating zero.
    if (title.GetLength() > kWidgetTextLimit) {
        char16_t kept[kWidgetTextLimit + 1];
        for (u32 i = 0; i < kWidgetTextLimit; ++i) {
            kept[i] = static_cast<char16_t>(title.GetChars()[i]);
        }
        kept[kWidgetTextLimit] = 0;
        title = FcUnicodeString(kept);
    }
    DrawWide(font, x, top + 10.0f, title, FcFont::kAlignCentre);
    const float r = top + 70.0f;
    const float b = BoxWidth();
    // At the constructor's width of 260 the box texts are centred 65 left and 65 right of x.
    const float q1 = x - static_cast<float>(width / 4);
    const float q2 = q1 + static_cast<float>(width / 2);
    const struct {
        float q;
        // The two flags are opposites, so exactly one box is highlighted.
        const char* key;
        bool lit;
    } boxes[2] = {{q1, "options_on", value}, {q2, "options_off", !value}};
    for (const auto& box : boxes) {
        DrawBox(box.q - 15.0f, r - 12.0f, b, 30.0f);
        DrawWide(font, box.q, r, LocalisedWide(FcString(box.key)), FcFont::kAlignCentre | FcFont::kAlignMiddle);
        if (box.lit) {
            DrawHighlight(box.q - 15.0f, r - 12.0f, b, 30.0f, fade);
        }
    }
}

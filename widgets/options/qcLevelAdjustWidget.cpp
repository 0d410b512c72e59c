/*
 * Lets the player step a level and draws it as a name, a percentage and a row of notches.
 * OnDirection changes `level`, Update turns it into `level_value` for the percentage, and the
 * notches read `level` directly. Render must measure the texts first, because DrawBar uses the
 * width it sets and DrawNotches the `notch_start` it leaves. The static members tie the widgets
 * together: one count gives each new widget its row, and one label width keeps their columns
 * alike.
 */
#include "widgets/options/qcLevelAdjustWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "services/sound/FiSoundDevice.h"
#include "widgets/WidgetSupport.h"

#include <cmath>
#include <cstdio>

FC_DEFINE_CLASS(qcLevelAdjustWidget, qiWidget, GetGameModule) {}

u32 qcLevelAdjustWidget::live_count = 0;
// Grows to the widest name drawn so far and does not shrink, so widgets with the same x line up
// whatever their names.
float qcLevelAdjustWidget::label_width = 100.0f;
float qcLevelAdjustWidget::notch_start = 0.0f;

namespace {

constexpr u32 kLevelFont = 3;
const float kUnlit[3] = {102.0f / 255.0f, 82.0f / 255.0f, 16.0f / 255.0f};

} // namespace

void DrawSolidQuad(float x1, float y1, float x2, float y2, float a, float r, float g, float b)
{
    BeginGuiShape(nullptr, kGuiSharpClamped, FsPrimitiveList::kTriangleStrip);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetColour(r, g, b, ClampUnit(a));
    // Left edge first, then right: in a strip the two triangles share the diagonal and fill the
    // rectangle, while corners given in order round the edge would not.
    batch.AddVertex(x1, y1, kGuiDepth);
    batch.AddVertex(x1, y2, kGuiDepth);
    batch.AddVertex(x2, y1, kGuiDepth);
    batch.AddVertex(x2, y2, kGuiDepth);
    SubmitGuiShape();
}

qcLevelAdjustWidget::qcLevelAdjustWidget()
{
    const u32 n = live_count++;
    const u32 centre = qsScreenMetrics::Get().width / 2;
    // Rows follow the number of live widgets: the first is at 92, the second at 134, the third at
    // 176.
    const u32 top = 92 + 42 * n;
    x = static_cast<float>(centre);
    y = static_cast<float>(top);
    width = 350;
    height = 90;
    start[0] = end[0] = centre;
    start[1] = end[1] = top;
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/title_back.fab");
    highlight = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/highlight.fab");
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
}

// Written out because a copy must be counted too: the destructor takes one off for it, and the
// unsigned count would otherwise wrap below zero.
qcLevelAdjustWidget::qcLevelAdjustWidget(const qcLevelAdjustWidget& other) : qiWidget(other)
{
    cue = other.cue;
    cue_interval = other.cue_interval;
    level_value = other.level_value;
    level = other.level;
    highlight = other.highlight;
    focused = other.focused;
    pulse_time = other.pulse_time;
    pulse = other.pulse;
    time_since_cue = other.time_since_cue;
    ++live_count;
}

qcLevelAdjustWidget::~qcLevelAdjustWidget()
{
    --live_count;
    highlight.Release();
}

void qcLevelAdjustWidget::Update(float dt, int state, float fade)
{
    pulse_time += dt;
    time_since_cue += dt;
    // The small addition keeps a product just under a whole percent from being cut to the one
    // below. Level 7 gives about 0.350001, shown as 35%; level 20 gives slightly more than 1.
    level_value = static_cast<float>(level) * 0.05f + 0.000001f;
    pulse = OptionPulse(pulse_time);
    qiWidget::Update(dt, state, fade);
}

bool qcLevelAdjustWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    if (direction != 2 && direction != 3) {
        return false;
    }
    const s32 before = level;
    level += direction == 2 ? -1 : 1;
    level = level < 0 ? 0 : level > kSteps ? kSteps : level;
    FiSoundDevice* sound = GetSoundDevice();
    // The timer limits the cue, not the step: the level has already moved. A press against either
    // end can still sound, though it returns false below.
    if (time_since_cue > cue_interval && sound != nullptr) {
        if (cue >= 0) {
            sound->PlaySound(static_cast<u32>(cue));
        }
        time_since_cue = 0.0f;
    }
    return level != before;
}

FcString qcLevelAdjustWidget::PercentText() const
{
    const float scaled = level_value * 100.0f;
    // Converting a negative float to unsigned is undefined, so anything not above zero becomes 0
    // first.
    const unsigned percent = scaled > 0.0f ? static_cast<unsigned>(scaled) : 0u;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u%%", percent);
    return FcString(digits);
}

void qcLevelAdjustWidget::DrawBar(float fade) const
{
    static const int kMirrored[4] = {2, 3, 0, 1};
    static const int kStretched[4] = {0, 1, 0, 1};
    static const int kAsStored[4] = {0, 1, 2, 3};
    const float half = static_cast<float>(width) * 0.5f;
    const float l = x - half;
    const float r = x + half;
    const float t = y;
    const float b = y + static_cast<float>(height);
    DrawTextureQuad(l, t, l + 32.0f, b, kMirrored, fade, 1.0f, 1.0f, 1.0f, nullptr);
    DrawTextureQuad(l + 32.0f, t, r - 32.0f, b, kStretched, fade, 1.0f, 1.0f, 1.0f, nullptr);
    DrawTextureQuad(r - 32.0f, t, r, b, kAsStored, fade, 1.0f, 1.0f, 1.0f, nullptr);
    // DrawTextureQuad falls back on the widget's own texture when given null, so a missing
    // highlight has to stop here.
    FiTextureImage* lit = static_cast<FiTextureImage*>(highlight.Get());
    if (!focused || lit == nullptr) {
        return;
    }
    const float a = pulse * fade;
    // The second pass lies exactly over the first, to strengthen the glow.
    for (int pass = 0; pass < 2; ++pass) {
        DrawTextureQuad(l + 11.0f, t + 6.0f, l + 43.0f, b - 45.0f, kMirrored, a, 1.0f, 1.0f, 1.0f, lit);
        DrawTextureQuad(l + 43.0f, t + 6.0f, r - 43.0f, b - 45.0f, kStretched, a, 1.0f, 1.0f, 1.0f, lit);
        DrawTextureQuad(r - 43.0f, t + 6.0f, r - 11.0f, b - 45.0f, kAsStored, a, 1.0f, 1.0f, 1.0f, lit);
    }
}

void qcLevelAdjustWidget::DrawNotches(float fade) const
{
    for (s32 i = 0; i < kSteps; ++i) {
        // Each notch is 7 wide with a gap of 2, so the 20 take up 19 * 9 + 7 = 178. Level 3 lights
        // notches 0, 1 and 2.
        const float nx = notch_start + 9.0f * static_cast<float>(i);
        const float* colour = i < level ? kGuiAmber : kUnlit;
        DrawSolidQuad(nx, y + 20.0f, nx + 7.0f, y + 33.0f, fade, colour[0], colour[1], colour[2]);
    }
}

void qcLevelAdjustWidget::Render(float, int, float fade)
{
    FcFont* font = GetGameFonts().Get(kLevelFont);
    FcUnicodeString name;
    GetLocalisedStringRegistry().LookupWide(name, text);
    const float w = MeasureWide(font, name);
    if (label_width <= w) {
        label_width = w;
    }
    const FcUnicodeString full = FcUnicodeString::FromString(FcString("100%"));
    const float w100 = MeasureWide(font, full);
    // Sized for "100%" rather than the current text, so the bar keeps its width as the level
    // steps. A label width of 100 and a "100%" of 40 give 440.
    width = static_cast<u32>(std::trunc(label_width + 300.0f)) + static_cast<u32>(std::trunc(w100));
    DrawBar(fade);
    const float x0 = x - static_cast<float>(width) * 0.4f;
    const float y0 = y + 22.0f;
    // With those numbers x0 is x - 176 and the notches run from x + 4 to x + 182, inside the bar's
    // right edge at x + 220.
    notch_start = label_width + MeasureWide(font, full) + x0 + 40.0f;
    DrawWide(font, x0, y0, name, FcFont::kAlignMiddle);
    // The leading spaces keep a gap after the name; the percentage is right-aligned, so its "%"
    // stays put as digits come and go.
    const float wp = MeasureWide(font, FcUnicodeString::FromString(FcString("    100%")));
    DrawWide(font, wp + label_width + x0, y0, FcUnicodeString::FromString(PercentText()),
             FcFont::kAlignRight | FcFont::kAlignMiddle);
    DrawNotches(fade);
}

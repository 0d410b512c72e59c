/*
 * Rates a blade's six statistics against the lowest and highest values seen so far and draws them
 * as segmented bars that fill in turn. SetBlade reads a template, SetStatistics widens the bounds
 * and AddBar stores a bar that points at them, so loading a later blade can change the bars of an
 * earlier panel. Bounds, widest label and animation sit in one static object that the panels
 * share. Update moves the animation and Render only reads it.
 */
#include "widgets/qcBladeStatisticsWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"

FC_DEFINE_CLASS(qcBladeStatisticsWidget, qiWidget, GetGameModule) {}

namespace {

constexpr const char* kLabelKeys[qcBladeStatisticsWidget::kStatCount] = {
    "speed_stat", "armour_stat", "weight_stat", "thrust_stat", "handling_stat", "skid_stat"};

// Lower starts above upper so that a first value between 0 and 10 replaces both: 6 makes the
// bounds 6 and 6, and a following 9 makes them 6 and 9.
struct tsShared {
    float lower[qcBladeStatisticsWidget::kStatCount] = {10, 10, 10, 10, 10, 10};
    float upper[qcBladeStatisticsWidget::kStatCount] = {};
    float widest_label = 0.0f;
    qcBladeStatisticsWidget::qsAnimation animation;
};

tsShared& Shared()
{
    static tsShared shared;
    return shared;
}

float MeasureNarrow(const FcFont* font, const FcString& text)
{
    return font ? font->MeasureTextNarrow(text.GetChars()) : 0.0f;
}

} // namespace

float qcBladeStatisticsWidget::qsBar::Normalised() const
{
    // Equal bounds would divide by zero; they occur while only one value of a statistic has been
    // seen.
    if (!lower || !upper || *upper == *lower) {
        return 0.0f;
    }
    return (value - *lower) / (*upper - *lower);
}

qcBladeStatisticsWidget::qcBladeStatisticsWidget()
{
    // The panel and its frame inside the title-safe area: from the screen's
    // edge its frame was cut off there.
    const u32 left = SafePanelLeft();
    x = static_cast<float>(left);
    y = 100.0f;
    start[0] = end[0] = left;
    start[1] = end[1] = 100;
    width = 200;
    height = 190;
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
}

qcBladeStatisticsWidget::~qcBladeStatisticsWidget() = default;

bool qcBladeStatisticsWidget::SetBlade(u32 blade)
{
    const qcBladeSim* sim = GetBladeSimTemplates().GetTemplate(blade);
    if (!sim) {
        return false;
    }
    const float values[kStatCount] = {sim->speed_stat,  sim->armour_stat,   sim->weight_stat,
                                      sim->thrust_stat, sim->handling_stat, sim->skid_stat};
    SetStatistics(values);
    return true;
}

void qcBladeStatisticsWidget::SetStatistics(const float (&values)[kStatCount])
{
    tsShared& shared = Shared();
    for (u32 i = 0; i < kStatCount; ++i) {
        // Two separate tests, not an else, because the first value has to become both the lower
        // and the upper bound.
        if (values[i] <= shared.lower[i]) {
            shared.lower[i] = values[i];
        }
        if (values[i] >= shared.upper[i]) {
            shared.upper[i] = values[i];
        }
    }
    // The bars are added after the bounds are widened, and they are appended, so the panel keeps
    // any bars it already had.
    for (u32 i = 0; i < kStatCount; ++i) {
        AddBar(GetLocalisedStringRegistry().Lookup(FcString(kLabelKeys[i])), FcString(), values[i], 0,
               &shared.lower[i], &shared.upper[i]);
    }
}

// The bounds are stored as pointers and must outlive the bar; SetStatistics passes addresses
// inside the static shared object.
void qcBladeStatisticsWidget::AddBar(const FcString& label, const FcString& note, float value, u32 spare,
                                     const float* lower, const float* upper)
{
    qsBar bar;
    bar.label = label;
    bar.note = note;
    bar.value = value;
    bar.spare = spare;
    bar.lower = lower;
    bar.upper = upper;
    bars.Add(bar);

    tsShared& shared = Shared();
    const FcFont* font = GetGameFonts().Get(3);
    const float labelWidth = MeasureNarrow(font, label);
    if (labelWidth > shared.widest_label) {
        shared.widest_label = labelWidth;
    }
    // The widest label of any panel counts, so the bars start at the same distance in each: a
    // widest label of 90 gives 14 + 90 + 70 = 174.
    width = static_cast<u32>(kLabelInset + shared.widest_label + 70.0f);
    const float fontHeight = font ? font->height : 0.0f;
    height = static_cast<u32>(static_cast<float>(bars.count) * fontHeight + 14.0f);
}

void qcBladeStatisticsWidget::RestartBarAnimation()
{
    // The values follow the field order: bar 0, state 1, finished 1, level 0.
    Shared().animation = qsAnimation{0, 1, 1, 0};
}

// current_bar is kept, so the bars already played are still drawn finished while the animation is
// idle.
void qcBladeStatisticsWidget::ResetBarAnimation()
{
    qsAnimation& a = Shared().animation;
    a.state = 0;
    a.finished = 0;
    a.level = 0;
}

qcBladeStatisticsWidget::qsAnimation& qcBladeStatisticsWidget::GetAnimation()
{
    return Shared().animation;
}

void qcBladeStatisticsWidget::ResetSharedState()
{
    // Assigns over the same object instead of replacing it, so the pointers held by existing bars
    // stay valid and read the reset bounds.
    Shared() = tsShared();
}

float qcBladeStatisticsWidget::GetLowerBound(u32 stat)
{
    return stat < kStatCount ? Shared().lower[stat] : 0.0f;
}

float qcBladeStatisticsWidget::GetUpperBound(u32 stat)
{
    return stat < kStatCount ? Shared().upper[stat] : 0.0f;
}

// 0 lights 4 segments, 0.5 lights 7 and 1 lights 10, so even the lowest blade seen shows a partly
// lit bar.
u32 qcBladeStatisticsWidget::FinishedSegments(float normalised)
{
    const s32 lit = static_cast<s32>(normalised * 6.0f + 4.0f);
    return lit < 1 ? 1u : static_cast<u32>(lit);
}

void qcBladeStatisticsWidget::Update(float, int, float)
{
    qsAnimation& a = Shared().animation;
    // Once the last bar has played, current_bar equals the count, so the index is checked before
    // the bar is read.
    const u32 target =
        a.current_bar < bars.count ? static_cast<u32>(bars[a.current_bar].Normalised() * 10.0f) : 0u;
    switch (a.state) {
    case 1:
        a.state = 2;
        break;
    case 2:
        // The level moves one segment per call and ignores the time passed. With a target of 6 it
        // climbs to 9, falls back to 6 and only then goes on to state 4; a target of 9 or 10 needs
        // no fall.
        if (a.level < 9) {
            ++a.level;
        } else {
            a.state = 3;
        }
        break;
    case 3:
        if (a.level > target) {
            --a.level;
        } else {
            a.state = 4;
        }
        break;
    case 4:
        a.level = 0;
        ++a.current_bar;
        // After the last bar current_bar stays equal to the count, which makes Render draw every
        // bar as finished.
        if (a.current_bar < bars.count) {
            a.state = 1;
        } else {
            a.finished = 4;
            a.state = 0;
        }
        break;
    default:
        break;
    }
}

void qcBladeStatisticsWidget::DrawSegments(float rowY, float rowStep, u32 lit, u32 dim) const
{
    static const float kLit[3] = {253.0f / 255.0f, 200.0f / 255.0f, 1.0f / 255.0f};
    static const float kDim[3] = {0.4f, 0.4f, 0.4f};
    const float barX = x + kLabelInset + Shared().widest_label + 10.0f;
    const float top = rowY - rowStep / 2.0f;
    // A bar never shows more than its ten segments.
    lit = lit > kSegments ? kSegments : lit;
    // Dim segments only fill what the lit ones leave: 7 lit and 5 dim are drawn as 7 and 3.
    dim = lit + dim > kSegments ? kSegments - lit : dim;
    for (u32 k = 0; k < lit + dim; ++k) {
        const bool on = k < lit;
        DrawQuad(on ? kLit : kDim, barX + 7.0f * static_cast<float>(k), top, 4.0f, 10.0f, on ? 0.8f : 0.4f,
                 nullptr);
    }
}

void qcBladeStatisticsWidget::Render(float, int, float fade)
{
    alpha = fade;
    DrawFrame(x, y, static_cast<float>(width), static_cast<float>(height));
    FcFont* font = GetGameFonts().Get(3);
    if (!font) {
        return;
    }
    font->colour[0] = text_colour.r;
    font->colour[1] = text_colour.g;
    font->colour[2] = text_colour.b;
    font->colour[3] = fade;
    const float rowStep = font->height * 1.3f;
    const float labelX = x + kLabelInset;
    float rowY = y + 10.0f;
    const qsAnimation& a = Shared().animation;
    // Bars after the current one are left out, label included, until their turn comes.
    for (u32 i = 0; i < bars.count && i <= a.current_bar; ++i) {
        const qsBar& bar = bars[i];
        font->DrawText(labelX, rowY - font->height, bar.label.GetChars(), 0);
        if (i < a.current_bar) {
            const u32 lit = FinishedSegments(bar.Normalised());
            DrawSegments(rowY, rowStep, lit, lit < kSegments ? kSegments - lit : 0);
        } else if (a.state == 2) {
            // The sweep draws lit segments only, so the bar seems to grow; from state 3 on the dim
            // rest is drawn too.
            DrawSegments(rowY, rowStep, a.level, 0);
        } else if (a.state == 3) {
            DrawSegments(rowY, rowStep, a.level, kSegments - a.level);
        } else if (a.state == 4) {
            s32 lit = static_cast<s32>(bar.Normalised() * 10.0f);
            lit = lit < 1 ? 1 : lit;
            // The count is capped at 10 before the subtraction, since the unsigned result would
            // otherwise wrap. A normalised 0.65 gives 6 lit and 4 dim.
            DrawSegments(rowY, rowStep, static_cast<u32>(lit), kSegments - static_cast<u32>(lit > 10 ? 10 : lit));
        }
        rowY += rowStep;
    }
}

/*
 * Builds and draws a modal box with wrapped text and works out which answer it gives. One of the
 * three Show methods sets the kind, the texts and the pixel size, and has to run before the first
 * draw, because Render lays out from that stored size and those wrapped lines. While the box is
 * open, Update advances its timer and passes the frame on to the bar, PollAnswer turns the pad's
 * state or the timer into an answer, and Render post-processes the scene and draws the box from
 * the title down to the prompt.
 */
#include "gui/qcMessageWidget.h"

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcTransform.h"
#include "core/maths/FcVector.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcStatusBarWidget.h"
#include "gui/qiScreen.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/resource/FiResource.h"
#include "sim/controls/qcYoke.h"

#include <string>

FC_DEFINE_CLASS(qcMessageWidget, qiWidget, GetGameModule) {}

namespace {

constexpr u32 kMeasureLimit = 512;

FcFont* Font(u32 index)
{
    return GetGameFonts().Get(index);
}

// Measures up to the first 512 characters, so a longer text reports the width of its beginning. A
// null font measures 0, which leaves the callers at their minimum width.
float Measure(const FcFont* font, const FcString& text)
{
    if (font == nullptr) {
        return 0.0f;
    }
    const std::string s(text.GetChars());
    return font->MeasureTextNarrow(s.substr(0, kMeasureLimit).c_str());
}

float FontHeight(const FcFont* font)
{
    return font != nullptr ? font->height : 0.0f;
}

// Drops the fraction and turns zero, negative values and NaN into 0, since converting a negative
// float to an unsigned type can be undefined.
u32 Whole(float v)
{
    return v > 0.0f ? static_cast<u32>(v) : 0u;
}

bool Pressed(const FsInputControlState& s)
{
    return s.changed != 0 && s.pressed == 1;
}

// The text colour; the alpha stays as BeginGuiDraw left it (opaque): the
// veil over everything fades the box with its screen.
void SetFontColour(FcFont* font, const FcColour& colour)
{
    if (font != nullptr) {
        font->colour[0] = colour.r;
        font->colour[1] = colour.g;
        font->colour[2] = colour.b;
    }
}

} // namespace

qcMessageWidget::qcMessageWidget()
{
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    start[0] = end[0] = metrics.centre_x;
    start[1] = end[1] = metrics.centre_y;
    x = static_cast<float>(metrics.centre_x);
    y = static_cast<float>(metrics.centre_y);
    width = metrics.message_width;
    panel_colour = FcColour(0.0f, 0.0f, 0.0f);
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
}

qcMessageWidget::qcMessageWidget(const qcMessageWidget& other)
    : qiWidget(other), kind(other.kind), picture(other.picture), title(other.title), lines(other.lines),
      first_label(other.first_label), second_label(other.second_label), icon(other.icon), preview(other.preview),
      elapsed(other.elapsed)
{
    // Cloned rather than shared, because both destructors destroy their bar and a shared one would
    // be destroyed twice.
    if (other.bar != nullptr) {
        bar = static_cast<qcStatusBarWidget*>(other.bar->Clone());
    }
}

qcMessageWidget::~qcMessageWidget()
{
    if (bar != nullptr) {
        bar->Destroy();
        bar = nullptr;
    }
}

void qcMessageWidget::ShowNotice(const FcString& titleText, const FcString& text, const FcString& buttonLabel,
                                 u32 pictureKind, u32 iconNumber, u32 previewSlot, bool narrow)
{
    kind = kNotice;
    title = titleText;
    picture = pictureKind;
    icon = iconNumber;
    preview = previewSlot;
    first_label = buttonLabel;
    FcFont* f3 = Font(3);
    // 350 is the least text width; a wider label or title pushes it out, and the box adds 40. A
    // title of 400 gives a width of 440, with the body wrapped at 440, or at 410 when narrow is
    // set.
    float w = 350.0f;
    if (Measure(f3, buttonLabel) > w) {
        w = Measure(f3, buttonLabel);
    }
    if (Measure(f3, titleText) > w) {
        w = Measure(f3, titleText);
    }
    width = Whole(w + 40.0f);
    const float wrap = narrow ? w + 10.0f : w + 40.0f;
    WordWrap(text, lines, f3, Whole(wrap), FcString(" "));
    // One row per wrapped line plus one for the title, 32 of padding and the picture's 150. Three
    // lines in a font 20 high give 4 x 20 + 32 = 112, or 262 with a picture. WordWrap has to fill
    // lines first.
    height = Whole((static_cast<float>(lines.count) + 1.0f) * FontHeight(f3) + 32.0f +
                   (picture != kNoPicture ? kPictureHeight : 0.0f));
}

void qcMessageWidget::ShowQuestion(const FcString& titleText, const FcString& text, const FcString& firstLabel,
                                   const FcString& secondLabel, u32 pictureKind, u32 iconNumber, u32 previewSlot,
                                   bool narrow)
{
    kind = kQuestion;
    picture = pictureKind;
    icon = iconNumber;
    preview = previewSlot;
    title = titleText;
    first_label = firstLabel;
    second_label = secondLabel;
    FcFont* f2 = Font(2);
    float w = 350.0f;
    // Both labels share the prompt line, so their widths are added: 200 and 220 give 420 and a box
    // of 460.
    const float labels = Measure(f2, firstLabel) + Measure(f2, secondLabel);
    if (labels > 350.0f) {
        w = labels;
    }
    if (Measure(f2, titleText) > w) {
        w = Measure(f2, titleText);
    }
    width = Whole(w + 40.0f);
    const float wrap = narrow ? w + 10.0f : w + 40.0f;
    WordWrap(text, lines, f2, Whole(wrap), FcString(" "));
    height = Whole((static_cast<float>(lines.count) + 1.0f) * FontHeight(f2) + 32.0f +
                   (picture != kNoPicture ? kPictureHeight : 0.0f));
}

void qcMessageWidget::ShowProgress(const FcString& titleText, const FcString& text, bool withBar, u32 pictureKind,
                                   u32 iconNumber, u32 previewSlot)
{
    kind = kProgress;
    title = titleText;
    picture = pictureKind;
    icon = iconNumber;
    preview = previewSlot;
    // Restarts the minimum display time, as Update counts for the other kinds too.
    elapsed = 0.0f;
    width = 390;
    FcFont* f2 = Font(2);
    WordWrap(text, lines, f2, 390, FcString(" "));
    float h = static_cast<float>(lines.count) * FontHeight(f2) + 32.0f;
    if (lines.count == 0) {
        h += FontHeight(f2);
    }
    if (picture != kNoPicture) {
        h += kPictureHeight;
    }
    if (withBar) {
        if (bar != nullptr) {
            bar->Destroy();
            bar = nullptr;
        }
        bar = qcStatusBarWidget::Create();
        if (bar != nullptr) {
            bar->progress = 0.0f;
            bar->x = 320.0f;
            bar->y = 280.0f;
            bar->start[0] = bar->end[0] = 320;
            bar->start[1] = bar->end[1] = 280;
            bar->width = 320;
            bar->height = 30;
            // The bar takes the screen the box has at this moment, so p_screen has to be set
            // before this call.
            bar->p_screen = p_screen;
        }
        h += 30.0f;
    }
    height = Whole(h);
}

int qcMessageWidget::PollAnswer(const qcYoke& controls) const
{
    // With a bar, the box waits for both the work and the minimum time. Progress has to be exactly
    // 1.0, so whoever drives the bar must end on that value and not on 0.999. Without a bar the
    // time alone decides. The pad isn't read for this kind.
    if (kind == kProgress) {
        if (bar != nullptr) {
            return bar->progress == 1.0f && elapsed >= kMinimumProgressTime ? kFirstButton : kNoAnswer;
        }
        return elapsed > kMinimumProgressTime ? kFirstButton : kNoAnswer;
    }
    int answer = kNoAnswer;
    if (Pressed(controls.menu_a) || Pressed(controls.menu_start)) {
        answer = kFirstButton;
    }
    if (kind == kQuestion && (Pressed(controls.menu_b) || Pressed(controls.menu_back))) {
        answer = kSecondButton;
    }
    return answer;
}

void qcMessageWidget::Update(float dt, int state, float fade)
{
    if (bar != nullptr) {
        bar->Update(dt, state, fade);
    }
    elapsed += dt;
}

void qcMessageWidget::Render(float dt, int state, float fade)
{
    FlushGameFonts(GetGameFonts());
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    FsPostProcessSettings settings;
    settings.speed_blur = 0.2f;
    settings.defocus = 1.0f;
    settings.default_exposure = 0.75f;
    if (device != nullptr) {
        device->End3D();
        device->PostProcess(settings);
    }
    qcGUI* gui = p_screen != nullptr ? p_screen->p_gui : nullptr;
    if (gui != nullptr) {
        gui->BeginGuiDraw();
    } else if (device != nullptr) {
        device->EndPrimitives();
        FcPrimitiveBatch::Get().Begin(device->GetViewport(), FcTransform());
    }
    FcFont* f2 = Font(2);
    FcFont* f3 = Font(3);
    SetFontColour(f2, text_colour);
    SetFontColour(f3, text_colour);

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float top = y - h * 0.5f;
    // The frame is drawn opaque whatever the fade; the box's own alpha is
    // 0.8 x fade.
    alpha = 1.0f;
    DrawFrame(x - w * 0.5f, top, w, h);
    alpha = 0.8f * fade;

    float pen = top + 5.0f;
    if (f2 != nullptr) {
        f2->DrawText(x, pen, title.GetChars(), FcFont::kAlignCentre | FcFont::kAlignMiddle);
    }
    pen += FontHeight(f2);

    qcGUIMediaManager* media = GetGUIMediaManager();
    if (picture == kIconPicture) {
        float iconWidth = 0.0f;
        if (media != nullptr) {
            if (FiTextureImage* image = media->GetTexture(icon); image != nullptr && image->GetHeight() != 0) {
                // Scales the icon to the fixed height with its proportions kept: 256 x 128 becomes
                // 300 x 150. A missing image or one of zero height leaves the width at 0, and the
                // check also prevents a division by zero.
                iconWidth = static_cast<float>(image->GetWidth()) * kPictureHeight /
                            static_cast<float>(image->GetHeight());
            }
            media->DrawIcon(icon, x - iconWidth * 0.5f, pen, iconWidth, kPictureHeight, fade, 1.0f, 1.0f, 1.0f, 0);
        }
        pen += kPictureHeight;
    } else if (picture == kPreviewPicture) {
        // The preview is rendered in a viewport of its own, so queued text and the open batch are
        // finished first, and the batch is begun again afterwards for the body.
        FlushGameFonts(GetGameFonts());
        FcPrimitiveBatch::Get().End();
        if (device != nullptr) {
            device->EndPrimitives();
        }
        if (media != nullptr) {
            media->SetPreviewViewport(static_cast<int>(x - w * 0.5f), static_cast<int>(pen), width,
                                      static_cast<u32>(kPictureHeight), 1.0f, 200.0f, 1.3333f);
            media->SetPreviewTransform(FcVector(0.65f, 0.5f, -0.5f), preview, FcMatrix3x3());
            media->RenderPreview(preview, dt);
        }
        pen += 160.0f;
        if (device != nullptr) {
            device->EndPrimitives();
            FcPrimitiveBatch::Get().Begin(device->GetViewport(), FcTransform());
        }
    }

    for (const FcString& line : lines) {
        if (f3 != nullptr) {
            f3->DrawText(x, pen, line.GetChars(), FcFont::kAlignCentre | FcFont::kAlignMiddle);
        }
        pen += FontHeight(f3);
    }

    if (f3 != nullptr && kind != kProgress) {
        // Places the prompt one font height above the bottom edge, whatever the body's length.
        // With y 240, height 201 and a font 20 high, the integer half is 100 and the line is at
        // 320.
        const float promptY = y + static_cast<float>(height / 2) - FontHeight(f3);
        f3->DrawText(x, promptY, PromptText().GetChars(), FcFont::kAlignCentre);
    }

    if (bar != nullptr) {
        bar->Render(dt, state, fade);
    }
}

FcString qcMessageWidget::PromptText() const
{
    // {a} and {b} are placeholders for WithPromptButtonIcons. The second label joins just for a
    // question, so one left from an earlier question doesn't show on a notice.
    std::string prompt = std::string("{a} ") + first_label.GetChars();
    if (kind == kQuestion) {
        prompt += std::string("     {b} ") + second_label.GetChars();
    }
    return WithPromptButtonIcons(FcString(prompt.c_str()));
}

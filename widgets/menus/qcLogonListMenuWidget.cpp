/*
 * Draws a framed panel centred on x and y, with one message in it. Render draws the frame, then
 * picks the text by render_state, either a fixed prompt or the label of the selected row, and
 * hands it to DrawMessage for wrapping, centring and the arrows. AddRow supplies the rows, and
 * OnDirection turns input into Move calls.
 */
#include "widgets/menus/qcLogonListMenuWidget.h"

#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/PromptButtons.h"
#include "gui/qsGameFonts.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

FC_DEFINE_ABSTRACT_CLASS(qcLogonListMenuWidget, qcBasicListMenuWidget, GetGameModule) {}

qcLogonListMenuWidget::qcLogonListMenuWidget()
{
    // DrawMessage also uses width as the wrapping width, so changing it moves the line breaks as
    // well as the frame.
    width = 220;
    height = 20;
    x = y = 0.0f;
    start[0] = start[1] = end[0] = end[1] = 0;
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/dark_corner.fab");
}

FiObject* qcLogonListMenuWidget::Clone() const
{
    return FcCloneObject(*this);
}

void qcLogonListMenuWidget::AddRow(const FcString& label, qiMenuAction* action, bool disabled)
{
    qsListMenuRow row;
    row.label = label;
    row.action = action;
    row.disabled = disabled;
    // The row takes the widget's x at this moment; place the widget before adding rows.
    row.row_x = x;
    rows.Add(row);
}

bool qcLogonListMenuWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    if (direction == kUp || direction == 2) {
        return Move(true);
    }
    if (direction == kDown || direction == 3) {
        return Move(false);
    }
    return false;
}

void qcLogonListMenuWidget::Render(float, int, float fade)
{
    alpha = fade;
    // The panels stand over the sign-in screen's film: the frame's panel
    // alone lets a fifth of it through (bright letters of a film read
    // through it), twice over hardly any.
    for (int layer = 0; layer < 2; ++layer) {
        // x and y are the centre, so half the size comes off: with x 320 and width 220 the panel
        // runs from 210 to 430.
        DrawFrame(x - static_cast<float>(width) * 0.5f, y - static_cast<float>(height) * 0.5f,
                  static_cast<float>(width), static_cast<float>(height));
    }
    const FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
    // With no rows, or a selection past the end, the two row states draw just the frame instead of
    // reading outside the array.
    const bool hasRow = selected < rows.count;
    switch (render_state) {
    case kNoController:
        DrawMessage(text.Lookup("multi_no_controller"), FcString(), 1.0f, 1.0f, 1.0f, 1.0f, false);
        break;
    case kSelectAccount:
        DrawMessage(WithPromptButtons(text.Lookup("online_select_account")), FcString(), 1.0f, 1.0f, 1.0f, 1.0f, false);
        break;
    case kChoosing:
        if (hasRow) {
            const float grey = rows[selected].disabled ? 0.5f : 1.0f;
            DrawMessage(text.Lookup(rows[selected].label), FcString(), grey, grey, grey, alpha, true);
        }
        break;
    case kChosen:
        if (hasRow) {
            DrawMessage(text.Lookup(rows[selected].label), FcString(), 1.0f, 1.0f, 1.0f, alpha, false);
        }
        break;
    case kFrameOnly:
        break;
    default:
        DrawMessage(FcString("ILLEGAL RENDER STATE IN qcLogonListMenuWidget"), FcString(), 1.0f, 1.0f, 1.0f, 1.0f,
                    false);
        break;
    }
}

void qcLogonListMenuWidget::DrawMessage(const FcString& message, const FcString& sub, float r, float g, float b,
                                        float a, bool arrows)
{
    FcFont* font = GetGameFonts().Get(3);
    if (font == nullptr) {
        return;
    }
    // The font is shared, so its scale and colour are set here before anything is measured or
    // drawn.
    font->Flush();
    font->scale = 1.0f;
    font->colour[0] = r;
    font->colour[1] = g;
    font->colour[2] = b;
    FcArray<FcString> lines;
    WordWrap(message, lines, font, width, FcString(" "));
    float textWidth = std::max(font->MeasureTextNarrow(sub.GetChars()), 0.0f);
    for (const FcString& line : lines) {
        textWidth = std::max(textWidth, font->MeasureTextNarrow(line.GetChars()));
    }
    // Lines stand two units closer than the font height. With height 18 and two lines, the step is
    // 16 and the block 32, so the first line starts at y - 21.
    const float L = font->height - 2.0f;
    float block = static_cast<float>(lines.count) * L + (sub.IsEmpty() ? 0.0f : L);
    float lineY = y - 5.0f - std::floor(block * 0.5f);
    if (!message.IsEmpty()) {
        for (const FcString& line : lines) {
            font->DrawText(x, lineY, line.GetChars(), FcFont::kAlignCentre);
            lineY += L;
        }
    }
    if (!sub.IsEmpty()) {
        font->DrawText(x, lineY, sub.GetChars(), FcFont::kAlignCentre);
    }
    if (arrows) {
        // The pulse falls from 1 to 0 at 500 ms and is back near 1 when the counter wraps at 1000,
        // so no jump shows.
        const float pulse = std::fabs(std::cos(static_cast<float>(FcFrameClock::Global().application_total % 1000) *
                                               0.001f * std::numbers::pi_v<float>));
        const float amber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
        DrawSelectorArrows(amber, x - (textWidth + 50.0f) / 2.0f, y - 9.0f, textWidth + 50.0f, 15.0f, pulse * a, true,
                           true);
    }
}

/*
 * Draws one player's slot: the portrait and name of the shown item, or a panel with a prompt in
 * its place. Render works on the widget's own items, while the static Draw...Prompt methods need
 * no widget and take the slot's corner. Those fetch font 2 through PromptFont, draw the blank
 * panel and then put the text over it. The font is shared, so its colour is set before each use.
 */
#include "widgets/menus/qcPlayerMenuWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiSprites.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "widgets/bars/qcFooterWidget.h"

FC_DEFINE_CLASS(qcPlayerMenuWidget, qiWidget, GetGameModule) {}

namespace {

constexpr u32 kBlankSlotIcon = 17;
constexpr u32 kCentred = FcFont::kAlignCentre | FcFont::kAlignMiddle;

FcFont* PromptFont(float alpha, bool flushFirst)
{
    qsGameFonts& fonts = GetGameFonts();
    if (flushFirst) {
        FlushGameFonts(fonts);
    }
    FcFont* f = fonts.Get(2);
    // The colour stays on the shared font after the return. The result can be null, and the prompt
    // methods then draw the panel without text.
    if (f != nullptr) {
        f->colour[0] = f->colour[1] = f->colour[2] = 1.0f;
        f->colour[3] = alpha;
    }
    return f;
}

void DrawSlotPanel(float x, float y, float alpha)
{
    const qcGUIMediaManager* media = GetGUIMediaManager();
    DrawFadedQuad(0, media != nullptr ? media->GetTexture(kBlankSlotIcon) : nullptr, x, y,
                  qcPlayerMenuWidget::kSlotWidth, qcPlayerMenuWidget::kSlotHeight, alpha, 1.0f, 1.0f, 1.0f);
}

// The text word-wrapped to the slot's width, centred on it.
void DrawWrappedText(FcFont* f, const FcString& text, float x, float y)
{
    if (f == nullptr) {
        return;
    }
    FcArray<FcString> lines;
    WordWrap(text, lines, f, static_cast<u32>(qcPlayerMenuWidget::kSlotWidth), FcString(" "));
    const float cx = x + qcPlayerMenuWidget::kSlotWidth / 2.0f;
    float ly = y + qcPlayerMenuWidget::kSlotHeight / 2.0f;
    // A single line sits on the slot's middle, 72.5 below y. More lines start higher: two lines of
    // height 20 move up by 20 - 1 and stand at 53.5 and 73.5, each centred on its own position.
    if (lines.count >= 2) {
        ly -= static_cast<float>(lines.count) * f->height / 2.0f - 1.0f;
    }
    for (const FcString& line : lines) {
        f->DrawText(cx, ly, line.GetChars(), kCentred);
        ly += f->height;
    }
}

void DrawWrappedPrompt(FcFont* f, const char* key, float x, float y)
{
    DrawWrappedText(f, GetLocalisedStringRegistry().Lookup(key), x, y);
}

} // namespace

qcPlayerMenuWidget::qcPlayerMenuWidget()
{
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
}

void qcPlayerMenuWidget::Render(float dt, int state, float fade)
{
    // An empty chooser draws no item (there is none to read).
    if (items.count != 0) {
        // While the old item slides out, the previous one is still drawn, unless state is 2. An
        // index past the end falls back to item 0, so the read below stays inside the array.
        const u32 shown = phase == kSlidingOut && state != 2 ? previous : selected;
        const qsItemMenuItem& item = items[shown < items.count ? shown : 0];
        alpha = fade;
        FcFont* f = GetGameFonts().Get(2);
        if (f != nullptr) {
            f->colour[0] = f->colour[1] = f->colour[2] = 1.0f;
            f->colour[3] = alpha;
        }
        if (qcGUIMediaManager* media = GetGUIMediaManager()) {
            media->DrawIcon(static_cast<u32>(item.icon), x, y, kSlotWidth, kSlotHeight, alpha, 1.0f, 1.0f, 1.0f, 0);
        }
        if (f != nullptr) {
            FcString label = GetLocalisedStringRegistry().Lookup(item.title);
            // Long names are cut to 512 characters before they reach the font.
            if (label.GetLength() > 512) {
                label = label.Left(512);
            }
            // The name is right-aligned and ends 5 units inside the 268 wide slot.
            f->DrawText(x + 263.0f, y + 15.0f, label.GetChars(), FcFont::kAlignRight | FcFont::kAlignMiddle);
        }
    }
    if (footer != nullptr) {
        // The footer is drawn even when there are no items. Its fade is twice slide, so it reaches
        // 1 when slide is at one half.
        footer->Render(dt, state, slide * 2.0f);
    }
}

void qcPlayerMenuWidget::DrawJoinPrompt(float x, float y, float alpha, u32 port)
{
    // The fonts are not flushed here, unlike in the three other prompts.
    FcFont* f = PromptFont(alpha, false);
    DrawSlotPanel(x, y, alpha);
    DrawWrappedText(f, JoinPromptText(port), x, y);
}

FcString qcPlayerMenuWidget::JoinPromptText(u32 port)
{
    // The button of that port's own pad: each half of a shared keyboard
    // joins with its own key.
    return WithPortPromptButtons(GetLocalisedStringRegistry().Lookup("multi_start_join"), port);
}

void qcPlayerMenuWidget::DrawNoControllerPrompt(float x, float y, float alpha)
{
    FcFont* f = PromptFont(alpha, true);
    DrawSlotPanel(x, y, alpha);
    DrawWrappedPrompt(f, "multi_no_controller_caps", x, y);
}

void qcPlayerMenuWidget::DrawNotLoggedOnPrompt(float x, float y, float alpha)
{
    FcFont* f = PromptFont(alpha, true);
    DrawSlotPanel(x, y, alpha);
    if (f != nullptr) {
        // This text is drawn as one line without wrapping, so a translation has to fit the slot's
        // width by itself.
        f->DrawText(x + kSlotWidth / 2.0f, y + kSlotHeight / 2.0f,
                    GetLocalisedStringRegistry().Lookup("multi_not_logged_on").GetChars(), kCentred);
    }
}

void qcPlayerMenuWidget::DrawNoSlotsPrompt(float x, float y, float alpha)
{
    FcFont* f = PromptFont(alpha, true);
    DrawSlotPanel(x, y, alpha);
    if (f != nullptr) {
        const float cx = x + kSlotWidth / 2.0f;
        const float cy = y + kSlotHeight / 2.0f;
        // The second text is on the slot's middle and the first stands one font height plus 2
        // above it: 22 units with a font of height 20.
        f->DrawText(cx, cy - f->height - 2.0f, GetLocalisedStringRegistry().Lookup("multi_no_slots").GetChars(),
                    kCentred);
        f->DrawText(cx, cy, GetLocalisedStringRegistry().Lookup("multi_no_slots_sub").GetChars(), kCentred);
    }
}

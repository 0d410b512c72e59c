/*
 * Draws the bottom bar of a menu screen and its line of text. The constructor fixes the bar's
 * place and loads its texture; Render tints two shared fonts, draws the bar, then the text, and
 * sets the fonts' alpha back to 1.
 */
#include "widgets/bars/qcFooterWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/PromptButtons.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/resource/FiResource.h"

FC_DEFINE_CLASS(qcFooterWidget, qiWidget, GetGameModule) {}

qcFooterWidget::qcFooterWidget()
{
    const qsScreenMetrics& m = qsScreenMetrics::Get();
    x = 0.0f;
    y = kY;
    width = m.width;
    height = m.title_height;
    start[0] = end[0] = 0;
    start[1] = end[1] = static_cast<u32>(kY);
    text_x = static_cast<float>(m.display_mode.safe_left) + 14.0f;
    texture = LoadResource(FiTextureImage::GetStaticClass(), kTextureName);
}

void qcFooterWidget::Render(float, int, float fade)
{
    qsGameFonts& fonts = GetGameFonts();
    FcFont* small = fonts.Get(3);
    for (u32 i : {2u, 3u}) {
        if (FcFont* f = fonts.Get(i)) {
            f->colour[0] = text_colour.r;
            f->colour[1] = text_colour.g;
            f->colour[2] = text_colour.b;
            f->colour[3] = fade;
        }
    }
    // Only the texture's left column, stretched across the screen.
    const int corners[4] = {0, 1, 0, 1};
    DrawTextureQuad(0.0f, y, static_cast<float>(qsScreenMetrics::Get().width), y + static_cast<float>(height), corners,
                    fade, 1.0f, 1.0f, 1.0f, nullptr);
    // The bar is drawn even without a text or a font; only the text needs both.
    if (!text.IsEmpty() && small != nullptr) {
        small->DrawTextW(text_x, y + 7.0f, WithPromptButtonIcons(text).GetChars(), 0);
    }
    // Other widgets draw with the same fonts, so the fade must not stay in them; the colour set
    // above does stay.
    for (u32 i : {2u, 3u}) {
        if (FcFont* f = fonts.Get(i)) {
            f->colour[3] = 1.0f;
        }
    }
}

/*
 * Gives widgets null-tolerant access to fonts, localised text and controller records. A text is
 * looked up, cut to a length and widened, then measured or drawn; with a null font the measuring
 * gives 0 and the other font helpers do nothing.
 */
#include "widgets/WidgetSupport.h"

#include "graphics/twod/FcFont.h"
#include "gui/qcGUI.h"
#include "gui/qiScreen.h"
#include "gui/qiWidget.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <cmath>

FcUnicodeString WidenAtMost(const FcString& text, u32 limit)
{
    return FcUnicodeString::FromString(text.GetLength() > limit ? text.Left(limit) : text);
}

FcUnicodeString LocalisedWide(const FcString& key)
{
    return WidenAtMost(GetLocalisedStringRegistry().Lookup(key), kWidgetTextLimit);
}

float MeasureWide(const FcFont* font, const FcUnicodeString& text)
{
    if (font == nullptr) {
        return 0.0f;
    }
    float width = 0.0f;
    float height = 0.0f;
    font->MeasureText(text.GetChars(), width, height);
    return width;
}

void DrawWide(FcFont* font, float x, float y, const FcUnicodeString& text, u32 flags)
{
    if (font != nullptr) {
        font->DrawTextW(x, y, text.GetChars(), flags);
    }
}

void SetFontColour(FcFont* font, float r, float g, float b)
{
    if (font != nullptr) {
        font->colour[0] = r;
        font->colour[1] = g;
        font->colour[2] = b;
    }
}

void SetFontAlpha(FcFont* font, float alpha)
{
    if (font != nullptr) {
        font->colour[3] = alpha;
    }
}

float OptionPulse(float seconds)
{
    // At 0 s the cosine is 1 and the result 1; at 0.375 s the angle is pi and the result 0.
    return (std::cos(seconds * 8.37758f) + 1.0f) * 0.5f;
}

qsLocalPlayer* LocalPlayerOfWidget(const qiWidget& widget, u32 i)
{
    // The screen is tested first because the GUI is read through it.
    if (widget.p_screen == nullptr || widget.p_screen->p_gui == nullptr) {
        return nullptr;
    }
    return widget.p_screen->p_gui->GetInputRecord(i);
}

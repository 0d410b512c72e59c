#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

class FcFont;
class qiWidget;
struct qsLocalPlayer;

// Small helpers the widgets share: localised and widened texts, null-safe
// font measuring and drawing, the option pulse, and the way from a widget to
// the local controller records.

// The GUI's accent colour.
constexpr float kGuiAmber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
// Longest text a widget widens for drawing.
constexpr u32 kWidgetTextLimit = 511;

// The first `limit` characters, each byte one 16-bit character.
FcUnicodeString WidenAtMost(const FcString& text, u32 limit);
// The localised text of the key (the key itself without an entry), widened.
FcUnicodeString LocalisedWide(const FcString& key);
// Width of the text in the font; 0 for a null font.
float MeasureWide(const FcFont* font, const FcUnicodeString& text);
// Queues the text; nothing for a null font.
void DrawWide(FcFont* font, float x, float y, const FcUnicodeString& text, u32 flags);
// Sets a font's colour (null-safe); alpha is left alone.
void SetFontColour(FcFont* font, float r, float g, float b);
void SetFontAlpha(FcFont* font, float alpha);
// (cos(t x 8 pi / 3) + 1) / 2: one cycle every 0.75 s.
float OptionPulse(float seconds);
// Local controller record i (0-3) that the widget's screen's GUI was handed;
// null when any link of the chain is missing.
qsLocalPlayer* LocalPlayerOfWidget(const qiWidget& widget, u32 i);

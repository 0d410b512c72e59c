/*
 * Runs the single-page on-screen keyboard and supplies the editing, pulse and drawing functions
 * that the two-page keyboard uses as well. Directions change row and column or move the text
 * cursor, UpdateSelection maps the grid position to a key index, and accepting a key edits the
 * text, moves the cursor or invokes the done action. Update advances the clocks and the slide, and
 * Render draws the keys in list order. BuildKeys, UpdateSelection and Render depend on the same
 * grid, so a change to the keys has to be carried through all three.
 */
#include "widgets/entry/qcKeyboardWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "widgets/WidgetSupport.h"
#include "widgets/qiMenuAction.h"

#include <cmath>

// Registered under the widget base: created by name it is a widget, and
// class checks see it as one.
FC_DEFINE_CLASS(qcKeyboardWidget, qiWidget, GetGameModule) {}

float qcKeyboardWidget::pulse_clock = 0.0f;

namespace keyboard {

namespace {

constexpr float kEightPiOverThree = 8.3775806f;
// GUI textures of the key cap and its highlight.
constexpr u32 kKeyTexture = 2;
constexpr u32 kKeyHighlightTexture = 3;
constexpr u32 kGameFontKeys = 2;
constexpr u32 kGameFontHint = 3;
constexpr u32 kWideLimit = 512;

FcFont* GameFont(u32 index)
{
    return GetGameFonts().Get(index);
}

FiTextureImage* GuiTexture(u32 n)
{
    qcGUIMediaManager* media = GetGUIMediaManager();
    return media != nullptr ? media->GetTexture(n) : nullptr;
}

} // namespace

char UpperCase(char c)
{
    // Only a to z change; accented bytes such as 0xC0 pass through untouched.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

float Pulse(float clock)
{
    // Swings between 1 and 0: clock 0 gives 1, 0.1875 gives 0.5 and 0.375 gives 0.
    return (std::cos(clock * kEightPiOverThree) + 1.0f) * 0.5f;
}

bool Insert(FcString& text, u32& cursor, s32 code)
{
    const u32 at = cursor <= text.GetLength() ? cursor : text.GetLength();
    const char character[2] = {UpperCase(static_cast<char>(code & 0xFF)), 0};
    if (character[0] == 0) {
        return false; // a terminator would cut the text short
    }
    // The new text is built aside, and text and cursor change only when it fits. Inserting b at
    // cursor 1 of AC gives ABC and cursor 2.
    FcString candidate = text.Left(at);
    candidate.Append(character);
    candidate.Append(text.Right(text.GetLength() - at));
    const float width = MeasureWide(GameFont(kGameFontKeys), WidenAtMost(candidate, kWideLimit));
    // The negated comparison also refuses a width that is not a number.
    if (!(width < qcKeyboardWidget::kTextWidthLimit)) {
        return false;
    }
    text = candidate;
    cursor = at + 1;
    return true;
}

// Removes the character before the cursor: ABC with cursor 2 keeps A and C, and the cursor becomes
// 1. A cursor past the end is first pulled back to it.
bool Delete(FcString& text, u32& cursor)
{
    if (cursor == 0) {
        return false;
    }
    const u32 at = cursor <= text.GetLength() ? cursor : text.GetLength();
    if (at == 0) {
        cursor = 0;
        return false;
    }
    FcString kept = text.Left(at - 1);
    kept.Append(text.Right(text.GetLength() - at));
    text = kept;
    cursor = at - 1;
    return true;
}

void DrawKeyCap(const qiWidget& widget, const u16* label, float kx, float ky, float keyWidth, bool highlighted,
                float idleTime, float pulse)
{
    static const int kLeft[4] = {0, 1, 2, 3};
    static const int kMiddle[4] = {2, 3, 2, 3};
    static const int kRight[4] = {2, 3, 0, 1};
    // Builds a cap from three quads: ends 16 wide and a stretched middle, the right end mirroring
    // the left. A key 40 wide leaves 8 for the middle, and a width below 32 would make it
    // negative.
    const auto pieces = [&](FiTextureImage* texture, float a, const float colour[3]) {
        widget.DrawTextureQuad(kx, ky, kx + 16.0f, ky + 30.0f, kLeft, a, colour[0], colour[1], colour[2], texture);
        widget.DrawTextureQuad(kx + 16.0f, ky, kx + keyWidth - 16.0f, ky + 30.0f, kMiddle, a, colour[0], colour[1],
                               colour[2], texture);
        widget.DrawTextureQuad(kx + keyWidth - 16.0f, ky, kx + keyWidth, ky + 30.0f, kRight, a, colour[0], colour[1],
                               colour[2], texture);
    };
    pieces(GuiTexture(kKeyTexture), widget.alpha, kGuiAmber);
    if (highlighted) {
        static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
        // The pulse never takes the highlight away: at its low point the
        // key under the cursor still stands out from the others.
        const float pulsed = qcKeyboardWidget::kPulseFloor + (1.0f - qcKeyboardWidget::kPulseFloor) * pulse;
        // A direction press sets the idle time to 0, so the highlight stays solid while it is
        // being moved and pulses again only after a rest.
        const float a = idleTime < qcKeyboardWidget::kSolidHighlight ? widget.alpha : pulsed * widget.alpha;
        pieces(GuiTexture(kKeyHighlightTexture), a, kWhite);
        pieces(GuiTexture(kKeyHighlightTexture), a, kWhite);
    }
    FcFont* font = GameFont(kGameFontKeys);
    if (font != nullptr) {
        SetFontColour(font, 1.0f, 1.0f, 1.0f);
        SetFontAlpha(font, widget.alpha);
        font->DrawTextW(kx + keyWidth * 0.5f, ky + 14.0f, label, FcFont::kAlignCentre | FcFont::kAlignMiddle);
    }
}

void DrawPanelAndHint(const qiWidget& widget, float fade)
{
    widget.DrawFrame(widget.x, widget.y, static_cast<float>(widget.width), static_cast<float>(widget.height) + 20.0f);
    qsGameFonts& fonts = GetGameFonts();
    SetFontColour(fonts.Get(kGameFontHint), 1.0f, 1.0f, 1.0f);
    FlushGameFonts(fonts);
    FcFont* hintFont = fonts.Get(kGameFontHint);
    SetFontAlpha(hintFont, fade);
    const FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    FcString hint("{x} ");
    hint.Append(registry.Lookup(FcString("keyboard_delete")));
    hint.Append("   {l} ");
    hint.Append(registry.Lookup(FcString("keyboard_cursor_left")));
    hint.Append("   {r} ");
    hint.Append(registry.Lookup(FcString("keyboard_cursor_right")));
    DrawWide(hintFont, widget.x + static_cast<float>(widget.width) * 0.5f, widget.y + 155.0f,
             WidenAtMost(WithPromptButtonIcons(hint), kWideLimit), FcFont::kAlignCentre);
    // Other widgets draw with the same font, so the fade is taken out again.
    SetFontAlpha(hintFont, 1.0f);
}

} // namespace keyboard

qcKeyboardWidget::qcKeyboardWidget()
{
    x = 120.0f;
    y = 102.0f;
    start[0] = end[0] = 120;
    start[1] = end[1] = 102;
    width = 460;
    height = 150;
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
    BuildKeys();
}

qcKeyboardWidget::~qcKeyboardWidget() = default;

void qcKeyboardWidget::BuildKeys()
{
    const FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    const char digits[] = "1234567890";
    for (u32 i = 0; i < 10; ++i) {
        keys.Add(qsKeyboardKey{digits[i], 40, FcString()});
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        keys.Add(qsKeyboardKey{c, 40, FcString()});
    }
    // These five must stay last and in this order: UpdateSelection finds them by counting back
    // from the end. The 36 keys before them fill three rows and six places of the fourth.
    keys.Add(qsKeyboardKey{qsKeyboardKey::kCursorLeft, 82, FcString("<")});
    keys.Add(qsKeyboardKey{qsKeyboardKey::kCursorRight, 82, FcString(">")});
    keys.Add(qsKeyboardKey{qsKeyboardKey::kDelete, 124, registry.Lookup(FcString("keyboard_delete"))});
    keys.Add(qsKeyboardKey{' ', 124, registry.Lookup(FcString("keyboard_space"))});
    keys.Add(qsKeyboardKey{qsKeyboardKey::kDone, 166, registry.Lookup(FcString("keyboard_done"))});
}

void qcKeyboardWidget::UpdateSelection()
{
    const u32 n = keys.count;
    selected_key = column + 10 * row;
    // With 41 keys, row 4 gives key 38 for columns 0 to 2, 39 for 3 to 5 and 40 for 6 to 9.
    if (row == 4) {
        selected_key = column > 5 ? n - 1 : column >= 3 ? n - 2 : n - 3;
    } else if (row == 3 && column > 5) {
        // Columns 6 and 7 share key 36, cursor left; columns 8 and 9 share key 37, cursor right.
        selected_key = column > 7 ? n - 4 : n - 5;
    }
}

bool qcKeyboardWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    if (direction < 0 || direction > 5) {
        return false;
    }
    idle_time = 0.0f;
    switch (direction) {
    case 0:
        // Only the row changes here; selected_key catches up at the next call of UpdateSelection.
        row = row == 0 ? kRows - 1 : row - 1;
        break;
    case 1:
        row = row >= kRows - 1 ? 0 : row + 1;
        break;
    case 2:
    case 3: {
        // An up or down press may have left selected_key behind, so it is refreshed before the
        // walk compares against it.
        UpdateSelection();
        const s32 code = selected_key < keys.count ? keys[selected_key].code : 0;
        // Every row holds two different keys, so the walk ends; the bound
        // only guards a damaged table.
        for (u32 step = 0; step < kColumns; ++step) {
            if (direction == 2) {
                column = column == 0 ? kColumns - 1 : column - 1;
            } else {
                column = column >= kColumns - 1 ? 0 : column + 1;
            }
            UpdateSelection();
            // A wide key fills several columns, so one step may land on the same key. Going right
            // from column 6 of row 3 passes column 7 and stops at 8, on cursor right.
            if (selected_key >= keys.count || keys[selected_key].code != code) {
                break;
            }
        }
        break;
    }
    case 4:
        if (cursor > 0) {
            --cursor;
        }
        break;
    case 5:
        if (cursor < input_text.GetLength()) {
            ++cursor;
        }
        break;
    }
    return true;
}

bool qcKeyboardWidget::OnAccept(int, const FsInputControlState*)
{
    // Needed because a press can arrive after a row change and before the next Update.
    UpdateSelection();
    if (selected_key >= keys.count) {
        return false;
    }
    const s32 code = keys[selected_key].code;
    switch (code) {
    case qsKeyboardKey::kDelete:
        return DeleteCharacter();
    case qsKeyboardKey::kCursorLeft:
    case qsKeyboardKey::kCursorRight:
        return MoveCursor(code);
    case qsKeyboardKey::kDone:
        // Only once fully faded in, and only with an action to run.
        return alpha == 1.0f && on_done != nullptr && on_done->Invoke(p_screen);
    default:
        return InsertCharacter(code);
    }
}

bool qcKeyboardWidget::OnButtonX(int, const FsInputControlState*)
{
    return DeleteCharacter();
}

bool qcKeyboardWidget::InsertCharacter(s32 code)
{
    return keyboard::Insert(input_text, cursor, code);
}

bool qcKeyboardWidget::DeleteCharacter()
{
    return keyboard::Delete(input_text, cursor);
}

bool qcKeyboardWidget::MoveCursor(s32 code)
{
    // The result tells whether the cursor moved; at the end of the text it was sent towards, it
    // stays put and the result is false.
    if (code == qsKeyboardKey::kCursorLeft && cursor > 0) {
        --cursor;
        return true;
    }
    if (code == qsKeyboardKey::kCursorRight && cursor < input_text.GetLength()) {
        ++cursor;
        return true;
    }
    return false;
}

void qcKeyboardWidget::Update(float dt, int, float fade)
{
    pulse_clock += dt;
    alpha = fade;
    idle_time += dt;
    pulse = keyboard::Pulse(pulse_clock);
    UpdateSelection();
    // Blends from start to end with the fade: from 0 to 120 at 0.25 gives 30. The constructor sets
    // both alike, so the panel stays still until one is changed.
    x = static_cast<float>(start[0]) * (1.0f - fade) + static_cast<float>(end[0]) * fade;
    y = static_cast<float>(start[1]) * (1.0f - fade) + static_cast<float>(end[1]) * fade;
}

void qcKeyboardWidget::DrawFrame(float left, float top, float w, float h) const
{
    qiWidget::DrawFrame(left, top, w, h + 10.0f);
}

void qcKeyboardWidget::DrawKey(const FcString& label, float kx, float ky, float keyWidth, bool highlighted) const
{
    // A text without an entry comes back from the lookup as it is, which lets single characters
    // pass through here.
    const FcUnicodeString shown = WidenAtMost(GetLocalisedStringRegistry().Lookup(label), 512);
    keyboard::DrawKeyCap(*this, shown.GetChars(), kx, ky, keyWidth, highlighted, idle_time, pulse);
}

void qcKeyboardWidget::Render(float, int, float fade)
{
    alpha = fade;
    keyboard::DrawPanelAndHint(*this, fade);

    const float rowLeft = x + 20.0f;
    float kx = rowLeft;
    float ky = y - 10.0f;
    u32 inRow = 0;
    u32 rowsDrawn = 0;
    for (u32 i = 0; i < keys.count && rowsDrawn < kRows; ++i) {
        const qsKeyboardKey& key = keys[i];
        FcString label = key.label;
        // Digits and letters carry no label, so theirs is made from the code; space has one
        // because its character would show nothing.
        if (label.IsEmpty()) {
            const char one[2] = {keyboard::UpperCase(static_cast<char>(key.code & 0xFF)), 0};
            label = one;
        }
        DrawKey(label, kx, ky, static_cast<float>(key.width), i == selected_key);
        kx += static_cast<float>(key.width + 2);
        ++inRow;
        // Ten keys of 40 + 2 reach 420 and end a row. Row 3 comes to 252 + 84 + 84 and row 4 to
        // 126 + 126 + 168, so these end at 420 as well.
        if (kx - rowLeft >= 400.0f || inRow == kColumns) {
            kx = rowLeft;
            ky += 32.0f;
            inRow = 0;
            ++rowsDrawn;
        }
    }
}

/*
 * Runs a two-page on-screen keyboard for entering a name. Row and column hold the grid position;
 * UpdateSelection turns them into an index into the shown page, and moving, accepting and drawing
 * work from that index. Both pages therefore have to keep the same shape: 36 ordinary keys, then
 * the four wide ones that BuildKeys adds. Text changes, the pulse and key drawing go through the
 * keyboard functions shared with the single-page keyboard.
 */
#include "widgets/entry/qcEuropeanKeyboardWidget.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "gui/qsScreenMetrics.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "widgets/WidgetSupport.h"
#include "widgets/entry/qcKeyboardWidget.h"
#include "widgets/qiMenuAction.h"

// Registered under the widget base, as the single-page keyboard.
FC_DEFINE_CLASS(qcEuropeanKeyboardWidget, qiWidget, GetGameModule) {}

float qcEuropeanKeyboardWidget::pulse_clock = 0.0f;

qcEuropeanKeyboardWidget::qcEuropeanKeyboardWidget()
{
    width = 515;
    height = 150;
    const u32 left = qsScreenMetrics::Get().width / 2 - 257;  // unsigned, as the metrics are
    start[0] = end[0] = left;
    start[1] = end[1] = 102;
    x = static_cast<float>(left);
    y = 102.0f;
    panel_colour = FcColour{0.0f, 0.0f, 0.0f};
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
    BuildKeys();
}

qcEuropeanKeyboardWidget::~qcEuropeanKeyboardWidget() = default;

void qcEuropeanKeyboardWidget::BuildKeys()
{
    const auto label = [](const char* key) {
        return FcUnicodeString::FromString(GetLocalisedStringRegistry().Lookup(FcString(key)));
    };
    // Adds the last four keys in a fixed order, which UpdateSelection counts back from the end of
    // the page: page switch n - 4, delete n - 3, space n - 2, done n - 1.
    const auto tail = [&](FcArray<sKey>& keys, s32 pageKey, const char* pageLabel) {
        keys.Add(sKey{pageKey, 186, label(pageLabel)});
        keys.Add(sKey{kDelete, 139, label("keyboard_delete")});
        keys.Add(sKey{' ', 139, label("keyboard_space")});
        keys.Add(sKey{kDone, 186, label("keyboard_done")});
    };
    FcArray<sKey> alphabet;
    const char digits[] = "1234567890";
    for (u32 i = 0; i < 10; ++i) {
        alphabet.Add(sKey{digits[i], 45, FcUnicodeString()});
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        alphabet.Add(sKey{c, 45, FcUnicodeString()});
    }
    tail(alphabet, kShowAccents, "keyboard_accents");
    FcArray<sKey> accents;
    for (u8 c : kAccented) {
        accents.Add(sKey{c, 45, FcUnicodeString()});
    }
    // The 29 accents and 7 blanks make 36 keys, like the 10 digits and 26 letters, so the four
    // wide keys fall in the same places on both pages.
    for (u32 i = 0; i < 7; ++i) {
        accents.Add(sKey{kBlank, 45, FcUnicodeString()});
    }
    tail(accents, kShowAlphabet, "keyboard_alphabet");
    pages.Add(alphabet);
    pages.Add(accents);
}

void qcEuropeanKeyboardWidget::BeginEdit(const FcString& preset)
{
    input_text = preset;
    // Row 4, column 6 is the done key, so a proposed text can be accepted with one press.
    row = 4;
    column = 6;
    page = 0;
    UpdateSelection();
    cursor = input_text.GetLength();
    replace_on_type = true;
}

FcString qcEuropeanKeyboardWidget::GetText() const
{
    const u32 at = cursor <= input_text.GetLength() ? cursor : input_text.GetLength();
    FcString shown = input_text.Left(at);
    shown.Append(" ");
    shown.Append(input_text.Right(input_text.GetLength() - at));
    return shown;
}

void qcEuropeanKeyboardWidget::UpdateSelection()
{
    const u32 n = page < pages.count ? pages[page].count : 0;
    selected_key = column + 10 * row;
    // Counting back from the end needs four keys; with fewer, n - 4 would wrap round.
    if (n < 4) {
        return;
    }
    // On a page of 40 keys, columns 0 to 2 give key 37, 3 to 5 give 38 and 6 to 9 give 39; in row
    // 3, columns 6 to 9 all give key 36.
    if (row == 4) {
        selected_key = column > 5 ? n - 1 : column >= 3 ? n - 2 : n - 3;
    } else if (row == 3 && column > 5) {
        selected_key = n - 4;
    }
}

s32 qcEuropeanKeyboardWidget::SelectedCode() const
{
    if (page >= pages.count || selected_key >= pages[page].count) {
        return 0;
    }
    return pages[page][selected_key].code;
}

bool qcEuropeanKeyboardWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    if (direction < 0 || direction > 5) {
        return false;
    }
    idle_time = 0.0f;
    if (direction == 4) {
        cursor = cursor > 0 ? cursor - 1 : 0;
        return true;
    }
    if (direction == 5) {
        cursor = cursor < input_text.GetLength() ? cursor + 1 : cursor;
        return true;
    }
    const s32 from = SelectedCode();
    const u32 bound = direction <= 1 ? kRows : kColumns;
    // Steps until a different, non-blank key is reached, since a wide key covers several columns.
    // On the accents page, down from row 2, column 0 skips the blank in row 3 and stops on delete.
    // One full lap is the limit, which ends at the starting place when there is nothing else to
    // stop on.
    for (u32 i = 0;; ++i) {
        const s32 here = SelectedCode();
        if ((here != from && here != kBlank) || i >= bound) {
            break;
        }
        switch (direction) {
        case 0:
            row = row == 0 ? kRows - 1 : row - 1;
            break;
        case 1:
            row = row >= kRows - 1 ? 0 : row + 1;
            break;
        case 2:
            column = column == 0 ? kColumns - 1 : column - 1;
            break;
        default:
            column = column >= kColumns - 1 ? 0 : column + 1;
            break;
        }
        UpdateSelection();
    }
    return true;
}

bool qcEuropeanKeyboardWidget::OnAccept(int, const FsInputControlState*)
{
    const s32 code = SelectedCode();
    switch (code) {
    case kDelete:
        replace_on_type = false;
        return DeleteCharacter();
    case kShowAlphabet:
    case kShowAccents:
        page = code == kShowAlphabet ? 0 : 1;
        // This is the page key on both pages, so pressing it again switches back.
        row = 3;
        column = 6;
        UpdateSelection();
        return false;
    case kDone:
        // Works only at full opacity, so a press during a fade is ignored.
        return alpha == 1.0f && on_done != nullptr && on_done->Invoke(p_screen);
    case kBlank:
    case 0:
        return false;
    default:
        // The flag is cleared with the first typed character, so later ones are inserted at the
        // cursor; deleting clears it too and edits the proposed text instead.
        if (replace_on_type) {
            input_text = FcString();
            cursor = 0;
            replace_on_type = false;
        }
        return InsertCharacter(code);
    }
}

bool qcEuropeanKeyboardWidget::OnButtonX(int, const FsInputControlState*)
{
    replace_on_type = false;
    return DeleteCharacter();
}

bool qcEuropeanKeyboardWidget::InsertCharacter(s32 code)
{
    return keyboard::Insert(input_text, cursor, code);
}

bool qcEuropeanKeyboardWidget::DeleteCharacter()
{
    return keyboard::Delete(input_text, cursor);
}

void qcEuropeanKeyboardWidget::Update(float dt, int, float fade)
{
    pulse_clock += dt;
    alpha = fade;
    idle_time += dt;
    pulse = keyboard::Pulse(pulse_clock);
    x = static_cast<float>(start[0]) * (1.0f - fade) + static_cast<float>(end[0]) * fade;
    y = static_cast<float>(start[1]) * (1.0f - fade) + static_cast<float>(end[1]) * fade;
}

void qcEuropeanKeyboardWidget::DrawFrame(float left, float top, float w, float h) const
{
    qiWidget::DrawFrame(left, top, w, h + 10.0f);
}

void qcEuropeanKeyboardWidget::DrawKey(const FcUnicodeString& label, float kx, float ky, float keyWidth,
                                       bool highlighted) const
{
    keyboard::DrawKeyCap(*this, label.GetChars(), kx, ky, keyWidth, highlighted, idle_time, pulse);
}

void qcEuropeanKeyboardWidget::Render(float, int, float fade)
{
    alpha = fade;
    keyboard::DrawPanelAndHint(*this, fade);
    if (page >= pages.count) {
        return;
    }
    const FcArray<sKey>& keys = pages[page];
    const float rowLeft = x + 20.0f;
    float kx = rowLeft;
    float ky = y - 10.0f;
    u32 inRow = 0;
    u32 rowsDrawn = 0;
    for (u32 i = 0; i < keys.count && rowsDrawn < kRows; ++i) {
        const sKey& key = keys[i];
        FcUnicodeString shown;
        // Tested before the empty label, because a blank key has no label either and its code
        // would be masked to 4 and drawn.
        if (key.code == kBlank) {
            shown = FcUnicodeString();
        } else if (key.label.IsEmpty()) {
            const char16_t one[2] = {static_cast<char16_t>(key.code & 0xFFFF), 0};
            shown = FcUnicodeString(one);
        } else {
            GetLocalisedStringRegistry().LookupWide(shown, key.label);
        }
        DrawKey(shown, kx, ky, static_cast<float>(key.width), i == selected_key);
        kx += static_cast<float>(key.width + 2);
        ++inRow;
        // Ten keys of 45 + 2 reach 470 and end a row. Row 3 gets there with six keys and the page
        // key, 282 + 188, and row 4 with 141 + 141 + 188.
        if (kx - rowLeft >= 450.0f || inRow == kColumns) {
            kx = rowLeft;
            ky += 32.0f;
            inRow = 0;
            ++rowsDrawn;
        }
    }
}

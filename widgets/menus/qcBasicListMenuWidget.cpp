/*
 * Keeps a list of labelled rows and an index into it, and turns the screen's fade into a
 * horizontal position for each row. AddRow gives a row its first position, Update recomputes row_x
 * once the fade is past 0.4, and Render draws from whatever row_x then holds. Move changes the
 * selection, which accept uses to find the action to run. The index is a public field, so the
 * methods that use it check it against the row count first.
 */
#include "widgets/menus/qcBasicListMenuWidget.h"

#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/qiMenuAction.h"

FC_DEFINE_ABSTRACT_CLASS(qcBasicListMenuWidget, qiWidget, GetGameModule) {}

qcBasicListMenuWidget::qcBasicListMenuWidget()
{
    x = 100.0f;
    y = 20.0f;
    width = 100;
    start[0] = end[0] = 100;
    start[1] = end[1] = 20;
}

void qcBasicListMenuWidget::AddRow(const FcString& label, qiMenuAction* action, bool disabled)
{
    qsListMenuRow row;
    row.label = label;
    row.action = action;
    row.disabled = disabled;
    // Counted after the append.
    row.row_x = static_cast<float>(start[0]) + 30.0f * static_cast<float>(rows.count + 1);
    rows.Add(row);
}

bool qcBasicListMenuWidget::SelectRowByLabel(const FcString& label)
{
    for (u32 i = 0; i < rows.count; ++i) {
        if (rows[i].label == label) {
            selected = i;
            return true;
        }
    }
    return false;
}

bool qcBasicListMenuWidget::SelectFirstEnabledRow()
{
    for (u32 i = 0; i < rows.count; ++i) {
        if (!rows[i].disabled) {
            selected = i;
            return true;
        }
    }
    return false;
}

void qcBasicListMenuWidget::Update(float, int, float t)
{
    // Up to this point in the fade the rows stay where AddRow put them.
    if (t <= 0.4f || rows.count == 0) {
        return;
    }
    const float endX = static_cast<float>(end[0]);
    for (u32 i = 0; i < rows.count; ++i) {
        // Each row starts 30 further right than the one before but shares the same end. With start
        // 400 and end 100, row 2 starts at 460 and is at 280 when t is 0.5.
        const float from = static_cast<float>(start[0]) + 30.0f * static_cast<float>(i);
        float rx = from * (1.0f - t) + endX * t;
        if (rx < endX) {
            rx = endX;
        }
        // Tested last, so the row's own start wins if the end lies to the right of it.
        if (rx > from) {
            rx = from;
        }
        rows[i].row_x = rx;
    }
    if (selected < rows.count) {
        // The loop above has just rewritten row_x, so this shift to the left does not add up from
        // frame to frame.
        rows[selected].row_x -= 10.0f;
    }
}

void qcBasicListMenuWidget::Render(float, int, float)
{
    FcFont* font = GetGameFonts().Get(2);
    if (font == nullptr) {
        return;
    }
    float lineY = y + 15.0f;
    // A row's box is as wide as the distance between start and end, which is zero with the
    // constructor's values.
    const float W = static_cast<float>(start[0]) - static_cast<float>(end[0]);
    const float H = font->height;
    for (const qsListMenuRow& row : rows) {
        const FcColour fontColour = row.disabled ? FcColour{0.5f, 0.5f, 0.5f} : text_colour;
        // Used by style 1 alone; the fade bars of styles 0 and 2 take no colour here.
        const FcColour box = row.disabled ? FcColour{0.8f, 0.8f, 0.8f} : panel_colour;
        font->colour[0] = fontColour.r;
        font->colour[1] = fontColour.g;
        font->colour[2] = fontColour.b;
        FcString label = GetLocalisedStringRegistry().Lookup(row.label);
        if (label.GetLength() > 512) {
            label = label.Left(512);
        }
        const FcUnicodeString wide = FcUnicodeString::FromString(label);
        switch (style) {
        case 0:
            DrawFadeBar(row.row_x, lineY, W, H, 0.4f, 1.0f);
            font->DrawTextW(row.row_x, lineY - 5.0f, wide.GetChars(), 0);
            break;
        case 1: {
            const float colour[3] = {box.r, box.g, box.b};
            DrawCentredQuad(colour, row.row_x, lineY, W, H, 1.0f, nullptr);
            font->DrawTextW(row.row_x, lineY - 5.0f, wide.GetChars(), FcFont::kAlignCentre | FcFont::kAlignMiddle);
            break;
        }
        case 2:
            DrawFadeBar(row.row_x, lineY, W, H, 0.4f, 1.0f);
            font->DrawTextW(row.row_x, lineY - 5.0f, wide.GetChars(), FcFont::kAlignRight);
            break;
        default:
            break;
        }
        // Advances for an unknown style too, though nothing is drawn for it.
        lineY += H + 1.0f;
    }
}

bool qcBasicListMenuWidget::Move(bool up)
{
    const u32 n = rows.count;
    if (n == 0) {
        return true;
    }
    // An index past the rows counts as 0, so moving down from it tries row 1 first.
    u32 at = selected < n ? selected : 0;
    // With four rows, row 0 disabled and row 3 selected, down tries 0 and stops at 1. If all rows
    // are disabled, n steps lead back to the row it began from.
    for (u32 step = 0; step < n; ++step) {
        at = up ? (at == 0 ? n - 1 : at - 1) : (at + 1 >= n ? 0 : at + 1);
        if (!rows[at].disabled) {
            break;
        }
    }
    selected = at;
    return true;
}

bool qcBasicListMenuWidget::OnDirection(int direction, int, const FsInputControlState*)
{
    if (direction == kUp) {
        return Move(true);
    }
    if (direction == kDown) {
        return Move(false);
    }
    return false;
}

bool qcBasicListMenuWidget::OnAccept(int, const FsInputControlState*)
{
    if (selected >= rows.count) {
        return false;
    }
    const qsListMenuRow& row = rows[selected];
    // A disabled row can still be selected, through SelectRowByLabel or OnBack, so it has to be
    // refused here.
    if (row.disabled || row.action == nullptr) {
        return false;
    }
    return row.action->Invoke(p_screen);
}

bool qcBasicListMenuWidget::OnBack(int, const FsInputControlState*)
{
    selected = 0;
    return true;
}

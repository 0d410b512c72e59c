/*
 * Works out the prompt box from the outside in, so that 3 lines of height 24 make it 116 high,
 * with 10 pixels left under the last line.
 */
#include "client/session/qsPromptBox.h"

#include "client/session/qsStandingsRow.h"

qsPromptBox qsPromptBox::Make(const qsBoardScreen& screen, u32 lines, float lineHeight)
{
    const float width = (screen.safe_right - screen.safe_left) * 2.0f / 3.0f;
    const float height = static_cast<float>(lines + 1) * lineHeight + 20.0f;
    qsPromptBox box;
    box.x0 = (screen.width - width) / 2.0f;
    box.x1 = box.x0 + width;
    box.y0 = (screen.height - height) / 2.0f;
    box.y1 = box.y0 + height;
    box.title_y = box.y0;
    box.first_line_y = box.y0 + lineHeight + 10.0f;
    return box;
}

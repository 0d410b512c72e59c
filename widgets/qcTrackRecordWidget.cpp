/*
 * Draws the titled frame and ranked rows of one record page, taking the inherited track and page
 * as indices into the installed book. The constructor fixes the panel's place from the screen
 * metrics once; Render then looks up the font, the title and the book on every call. Each row goes
 * through FormatRow, Widen and GetSetterName before it is drawn. Without a font only the frame
 * appears, and without a book only the frame and title.
 */
#include "widgets/qcTrackRecordWidget.h"

#include "core/text/FcCharBufferSink.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "widgets/qsTrackRecordBook.h"

FC_DEFINE_CLASS(qcTrackRecordWidget, qiTrackRecordWidget, GetGameModule) {}

namespace {

// Widens a text byte by byte into a terminated buffer.
template <u32 N>
const u16* Widen(u16 (&out)[N], const char* text)
{
    u32 n = 0;
    // The bound keeps one unit free for the terminator, and a null text yields an empty string.
    for (; text && text[n] != '\0' && n + 1 < N; ++n) {
        // The cast stops sign extension where char is signed: byte 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        out[n] = static_cast<u8>(text[n]);
    }
    out[n] = 0;
    return out;
}

} // namespace

qcTrackRecordWidget::qcTrackRecordWidget()
{
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    width = kWidth;
    height = kHeight;
    // 324 is the width of 310 plus a gap of 14 to the safe right edge.
    const s32 px = metrics.display_mode.safe_right - 324;
    const s32 py = static_cast<s32>(metrics.title_y) + 2 * metrics.display_mode.safe_top - 28;
    start[0] = end[0] = static_cast<u32>(px);
    start[1] = end[1] = static_cast<u32>(py);
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    panel_colour = FcColour(0.0f, 0.0f, 0.0f);
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
}

qcTrackRecordWidget::~qcTrackRecordWidget() = default;

const char* qcTrackRecordWidget::FormatRow(char (&buffer)[kRowBuffer], u32 rank, u32 kind, float value)
{
    FcCharBufferSink sink(buffer, kRowBuffer);
    sink.WriteUnsigned(rank);
    sink.Write("   ");
    if (rank < 10) {
        sink.Write("  ");
    }
    if (kind == 0) {
        char time[10];
        sink.Write(FormatMinutesSeconds(time, sizeof time, value));
    } else {
        sink.WriteNumber(value);
    }
    return buffer;
}

FcUnicodeString qcTrackRecordWidget::GetSetterName(u32 character)
{
    const qsTrackRecordBook* book = GetTrackRecordBook();
    // Must come before the range test: kOwnPlayer equals kPilotCount, so the player's own records
    // would otherwise show "---".
    if (character == qsTrackRecordBook::kOwnPlayer) {
        return book ? book->player_name : FcUnicodeString();
    }
    if (character >= qsTrackRecordBook::kPilotCount || !book) {
        // A damaged record names nobody rather than reading past the table.
        return FcUnicodeString::FromString(FcString("---"));
    }
    const FcString key = FcString("player_short_") + book->pilot_keys[character];
    return FcUnicodeString::FromString(GetLocalisedStringRegistry().Lookup(key));
}

void qcTrackRecordWidget::Render(float, int, float fade)
{
    alpha = fade;
    FcFont* font = GetGameFonts().Get(3);
    if (font) {
        font->colour[3] = fade;
        u16 wide[32];
        float measuredHeight = 0.0f;
        // The sample text sets where the names start, so they line up whatever the row's value.
        // Without a font the last width stays.
        font->MeasureText(Widen(wide, "1   00000000.00  "), value_column_width, measuredHeight);
    }
    DrawFrame(x, y, static_cast<float>(width), static_cast<float>(height));
    // The page is checked here because it indexes both LocalRecordStats and the book's entries
    // below.
    if (!font || page >= qsTrackRecordBook::kPageCount) {
        return;
    }
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    const float left = x + static_cast<float>((metrics.display_mode.safe_left + 14) / 2);
    const float titleY = y - font->height * 0.5f;
    const qsRecordStat& stat = LocalRecordStats[page];
    const FcString title = GetLocalisedStringRegistry().Lookup(FcString(stat.text_key));
    font->DrawText(left + static_cast<float>(width) * 0.5f, titleY, title.GetChars(), 8);

    const qsTrackRecordBook* book = GetTrackRecordBook();
    if (!book || track >= qsTrackRecordBook::kTrackCount) {
        return;
    }
    float rowY = titleY + font->height;
    for (u32 rank = 1; rank <= qsTrackRecordBook::kRowCount; ++rank) {
        // Rows that would start at or below the panel's bottom are dropped. With a font height of
        // 25 the first row starts at y + 12.5 and the tenth would start at y + 192.5, past the
        // height of 190, so nine are drawn.
        if (!(rowY < y + static_cast<float>(height))) {
            break;
        }
        const qsRecordEntry& entry = book->entries[track][page][rank - 1];
        const FcUnicodeString name = GetSetterName(entry.character);
        char row[kRowBuffer];
        u16 wide[kRowBuffer];
        font->DrawTextW(left, rowY, Widen(wide, FormatRow(row, rank, stat.kind, entry.value)), 0);
        font->DrawTextW(left + value_column_width, rowY, name.GetChars(), 0);
        rowY += font->height * 0.8f;
    }
}

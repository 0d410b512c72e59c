/*
 * Fills a tape with the tracks that have records to show and two overlay tables with the selected
 * track's rows, then draws one table beside the tape. Entering builds the tape before the tables,
 * because RefreshTables finds its track through the tape's selected entry, and a direction press
 * refills both tables. Update and Render choose the table by view, which OnButtonY flips. The two
 * tables are allocated and deleted by this screen and may be null when memory runs out, so their
 * users test them.
 */
#include "screens/gallery/qcRecordSelectScreen.h"

#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsScreenMetrics.h"
#include "screens/base/ScreenInput.h"
#include "screens/gallery/GallerySupport.h"
#include "gui/qcDisplayMaps.h"
#include "screens/progress/qcProgress.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <cstdio>
#include <cstring>

FC_DEFINE_CLASS(qcRecordSelectScreen, qcScreenBase, GetGameModule) {}

using namespace GallerySupport;

namespace {

// The row texts are built in a buffer of this many characters.
constexpr u32 kRowText = 19;

FcString RowNumber(u32 n)
{
    // One digit is followed by five spaces and more digits by three, so 7 takes six characters and
    // 10 takes five. The largest u32 needs ten digits, three spaces and the terminator, which
    // still fits in 16.
    char text[16];
    std::snprintf(text, sizeof(text), n < 10 ? "%u     " : "%u   ", n);
    return FcString(text);
}

FcString Cut(const FcString& text)
{
    // Text of exactly 19 characters passes unchanged; only longer text loses its tail.
    return text.GetLength() > kRowText ? text.Left(kRowText) : text;
}

} // namespace

qcRecordSelectScreen::qcRecordSelectScreen()
{
    AddTitleAndTape(*this, "gui_gallery_record", title_widget, tape_widget);
    if (tape_widget != nullptr) {
        // Accept does nothing on this screen, so its hint is left blank and the extra hint
        // announces the table switch.
        tape_widget->hint_accept = FcString();
        tape_widget->hint_extra = FcString("gui_next_records");
    }
    // The nothrow form gives null on failure instead of throwing.
    lap_table = new (std::nothrow) qcOverlayMenu(false, 3, kRowSpacing, kTableBorder);
    speed_table = new (std::nothrow) qcOverlayMenu(false, 3, kRowSpacing, kTableBorder);
    if (lap_table != nullptr) {
        lap_table->title = Localised("stat_lap_time");
    }
    if (speed_table != nullptr) {
        speed_table->title = Localised("stat_max_speed");
    }
}

qcRecordSelectScreen::~qcRecordSelectScreen()
{
    delete lap_table;
    delete speed_table;
}

// Rebuilds the tape from the track folders. A folder becomes an entry when it is not a strip, has
// display information, and is either available in the progress database or covered by the GUI's
// unlock_all.
void qcRecordSelectScreen::BuildTrackList()
{
    if (tape_widget == nullptr) {
        return;
    }
    qcTapeMenuWidget& tape = *tape_widget;
    FcArray<FcString> names;
    qcProgress::ListTrackFolders(names);
    // Read before Clear, since the position cannot be taken from an emptied tape. It is restored
    // after the sort.
    const u32 previous = SelectedIndex(tape);
    tape.Clear();
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const bool all = p_gui != nullptr && p_gui->unlock_all;
    for (u32 i = 0; i < names.count; ++i) {
        // The lowering is done on a copy: names[i] keeps its case for the track lookup, the entry
        // and the film path below.
        FcString lower = names[i];
        lower.ToLower();
        // The challenge strips keep no records.
        if (lower.Find("strip") >= 0) {
            continue;
        }
        const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(names[i]);
        // The null test has to come first, because the availability test reads the track number
        // from info.
        if (info == nullptr || !(all || qcProgress::IsTrackAvailable(record, info->track_number))) {
            continue;
        }
        // The folder name goes along with the entry so that RefreshTables can find the track again
        // from the entry's key text.
        AddTapeMenuItem(tape, info->icon, nullptr, info->name_key.GetChars(), info->slogan_key.GetChars(),
                        names[i].GetChars(), (FcString("videos/") + names[i]).GetChars(), qsTapeMenuEntry::kPlain);
    }
    tape.Sort(1);
    tape.ScrollTo(previous);
}

FcString qcRecordSelectScreen::LapTimeText(u32 n, float value)
{
    // Nine characters and the terminator. Row 1 then has at most 6 + 9 + 3 = 18 characters, within
    // the limit of Cut.
    char time[10];
    FormatMinutesSeconds(value, time, sizeof(time));
    return Cut(RowNumber(n) + time + "   ");
}

// Formats with up to six significant digits and evens out the decimals. For row 1 and 312.5 the
// text is the padded number and 312.5, eleven characters with the dot at index 9; the difference
// of 2 means one decimal, so a zero makes it 312.50. 312.25 and 312 stay as they are.
FcString qcRecordSelectScreen::TopSpeedText(u32 n, float value)
{
    char number[32];
    std::snprintf(number, sizeof(number), "%g", static_cast<double>(value));
    FcString text = RowNumber(n) + number;
    const s32 dot = text.FindChar('.');
    if (dot < static_cast<s32>(text.GetLength()) && text.GetLength() - static_cast<u32>(dot) == 2) {
        text += "0";
    }
    // Values below 1000 get two more spaces to make up for their missing digits, ahead of the gap
    // before the name.
    if (value < 1000.0f) {
        text += "  ";
    }
    return Cut(text + "   ");
}

// Tests for the player's own marker before the range check. Other values from kCharacters up give
// an empty name, which keeps the index into CharacterNames in range.
FcUnicodeString qcRecordSelectScreen::AchieverName(u32 character)
{
    if (character == qcProgress::kNoCharacter) {
        return qcProgress::GetProgressDatabase().profile_name;
    }
    if (character >= qsProgressDatabase::kCharacters) {
        return FcUnicodeString();
    }
    return Wide(Localised((FcString("player_short_") + qcProgress::CharacterNames[character]).GetChars()));
}

void qcRecordSelectScreen::AddLapTimeRow(u32 n, const qsRecordEntry& row, qcOverlayMenu& table)
{
    table.AddUnicodeText(Wide(LapTimeText(n, row.value)) + AchieverName(row.character), 0);
}

void qcRecordSelectScreen::AddTopSpeedRow(u32 n, const qsRecordEntry& row, qcOverlayMenu& table)
{
    table.AddUnicodeText(Wide(TopSpeedText(n, row.value)) + AchieverName(row.character), 0);
}

void qcRecordSelectScreen::RefreshTables()
{
    if (lap_table == nullptr || speed_table == nullptr) {
        return;
    }
    // Both tables are emptied before the lookup, so a tape without a selection or an unknown track
    // leaves no rows of the previous track behind.
    lap_table->ClearItems();
    speed_table->ClearItems();
    const qsTapeMenuEntry* entry = tape_widget != nullptr ? tape_widget->RingEntryFromNewest(tape_widget->selected) : nullptr;
    const qsTrackDisplayInfo* info = entry != nullptr ? qcDisplayMaps::FindTrack(TapeEntryKeyText(*entry)) : nullptr;
    // The track number indexes the stored records, so it must lie below kTracks.
    if (info != nullptr && info->track_number < qsProgressDatabase::kTracks) {
        const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
        for (u32 n = 1; n <= kRows; ++n) {
            // Rows are numbered from 1 on screen while the stored records count from 0, hence n -
            // 1.
            AddLapTimeRow(n, record.Record(info->track_number, qcProgress::kLapTime, n - 1), *lap_table);
            AddTopSpeedRow(n, record.Record(info->track_number, qcProgress::kTopSpeed, n - 1), *speed_table);
        }
        lap_table->Layout();
        speed_table->Layout();
    }
    const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
    const float left = static_cast<float>(mode.safe_left);
    const float right = static_cast<float>(mode.safe_right);
    const float top = static_cast<float>(mode.safe_top);
    // The border lies on both sides of the content, so it counts twice in the outer size.
    const float w1 = lap_table->width + 2.0f * lap_table->border;
    const float h1 = lap_table->height + 2.0f * lap_table->border;
    const float w2 = speed_table->width + 2.0f * speed_table->border;
    // With safe edges 64 and 1216 and both tables 300 wide, x is 64 + 300 + 552 / 6 = 456. With a
    // safe top of 36 and a lap table 400 high, y is 36 + 200 - 8 = 228. Both tables get this one
    // centre, so switching the view does not move it.
    const float x = left + w1 + (right - left - w1 - w2) / 6.0f;
    const float y = top + h1 / 2.0f - 8.0f;
    for (qcOverlayMenu* table : {lap_table, speed_table}) {
        table->centre_x = x;
        table->centre_y = y;
    }
}

void qcRecordSelectScreen::OnEnter(qcGUIVideoQueue* videos)
{
    BuildTrackList();
    RefreshTables();
}

bool qcRecordSelectScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    const bool moved = tape_widget != nullptr && tape_widget->OnDirection(direction, controller, AcceptState(record));
    // Refilled whether or not the tape moved; the result reports only the tape's answer.
    RefreshTables();
    return moved;
}

bool qcRecordSelectScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qcRecordSelectScreen::OnButtonY(int controller, const FsInputControlState* record)
{
    view = 1 - view;
    return true;
}

void qcRecordSelectScreen::Update(float dt, int state, float fade)
{
    qiScreen::Update(dt, state, fade);
    qcOverlayMenu* shown = view == 0 ? lap_table : speed_table;
    // Only the visible table is stepped, and it takes its input from record 0.
    if (shown != nullptr && p_gui != nullptr) {
        shown->Update(dt, p_gui->GetInputRecord(0));
    }
}

void qcRecordSelectScreen::Render(float dt, int state, float fade)
{
    qiScreen::Render(dt, state, fade);
    qcOverlayMenu* shown = view == 0 ? lap_table : speed_table;
    const qsTapeMenuEntry* entry = tape_widget != nullptr ? tape_widget->RingEntryFromNewest(tape_widget->selected) : nullptr;
    // Without a plain selected entry there is no track to show a table for.
    if (shown == nullptr || entry == nullptr || entry->state != qsTapeMenuEntry::kPlain) {
        return;
    }
    // The table is drawn outside the GUI's own drawing bracket, which is closed here and opened
    // again afterwards. A return placed between the two would leave the bracket closed for
    // whatever draws next.
    if (p_gui != nullptr) {
        p_gui->EndGuiDraw();
    }
    shown->Draw(fade);
    if (p_gui != nullptr) {
        p_gui->BeginGuiDraw();
    }
}

/*
 * Feeds one leaderboard table from the entry selected on a tape of tracks. OnEnter lists the track
 * folders, builds the tape and then points the table at the selected entry; OnDirection points it
 * again when the selection moves. The tape and the title sit in the widget list, while the table
 * is held apart, so the screen itself updates, draws and destroys it. FollowSelectedTrack settles
 * showing_records, which decides whether the table is drawn and its rows traced.
 */
#include "screens/multiplayer/qcOnlineTrackRecordScreen.h"

#include "client/app/qcGuiTrace.h"
#include "gui/FrontEndTrackTable.h"
#include "gui/qcDisplayMaps.h"
#include "gui/qcGUI.h"
#include "screens/base/ScreenInput.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/progress/qcProgress.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcOnlineTrackRecordWidget.h"

#include <string>
#include <vector>

FC_DEFINE_CLASS(qcOnlineTrackRecordScreen, qcScreenBase, GetGameModule) {}

namespace {

// Y goes around the player, to the top scores, to the friends and back;
// the widget's further ranked view (2) has no texts and Y leaves it alone.
constexpr qcOnlineTrackRecordScreen::sViewTexts kViews[] = {
    {qcOnlineTrackRecordWidget::kAroundPlayer, "gui_gallery_online_records_player", "gui_show_records_by_top_score",
     qcOnlineTrackRecordWidget::kTopScores},
    {qcOnlineTrackRecordWidget::kTopScores, "gui_gallery_online_records_top", "gui_show_records_by_friends",
     qcOnlineTrackRecordWidget::kFriends},
    {qcOnlineTrackRecordWidget::kFriends, "gui_gallery_online_records_friends", "gui_show_records_by_player",
     qcOnlineTrackRecordWidget::kAroundPlayer},
};

// The board of the selected entry: the display map's track, else the track
// whose record tables the entry's road races for (the generated roads are
// known to the track table only). The name is the one the trace gives.
bool SelectedBoard(const qcTapeMenuWidget* tape, u32& track, std::string& name)
{
    const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    if (entry == nullptr) {
        return false;
    }
    // The entry's key text is looked up as a track id. The display map is asked first because it
    // also gives a name key; the record tables yield only the number, so there the id itself
    // serves as the name. On false the outputs are not to be used.
    const FcString id = qcScreenBase::TapeEntryKeyText(*entry);
    if (const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(id)) {
        track = info->track_number;
        name = info->name_key.GetChars();
        return true;
    }
    if (FrontEndTrackTable::Get().FindRecordTables(id, track)) {
        name = id.GetChars();
        return true;
    }
    return false;
}

void SetHints(qcTapeMenuWidget& tape, const char* extra)
{
    // The accept hint stays empty because OnAccept does nothing on this screen.
    tape.hint_accept = FcString();
    tape.hint_back = FcString("gui_back");
    tape.hint_extra = FcString(extra);
}

}  // namespace

// The pointer leads into the constant table, so it stays valid. On null the callers leave the view
// and its texts as they are.
const qcOnlineTrackRecordScreen::sViewTexts* qcOnlineTrackRecordScreen::FindViewTexts(u32 view)
{
    for (const sViewTexts& texts : kViews) {
        if (texts.view == view) {
            return &texts;
        }
    }
    return nullptr;
}

qcOnlineTrackRecordScreen::qcOnlineTrackRecordScreen()
{
    // The tape has to be added before the title: Tape() looks at slot 0 of the widget list and
    // Title() at slot 1, and both cast, so another order would make them return null.
    if (qcTapeMenuWidget* tape = qcTapeMenuWidget::Create()) {
        SetHints(*tape, "gui_show_records_by_player");
        AddWidget(tape);
    }
    if (qcTitleWidget* title = qcTitleWidget::Create()) {
        title->SetText(FcString("track_title"));
        AddWidget(title);
    }
    // The first visit restores this memory before OnBack has saved anything, so it starts from the
    // tape's home position.
    track_menu_memory.scroll = qcTapeMenuWidget::HomeX();
    online_records = qcOnlineTrackRecordWidget::Create();
    if (online_records != nullptr) {
        online_records->p_screen = this;
    }
}

qcOnlineTrackRecordScreen::~qcOnlineTrackRecordScreen()
{
    // The table was never added to the widget list, so it is destroyed here.
    if (online_records != nullptr) {
        online_records->Destroy();
    }
}

qcTapeMenuWidget* qcOnlineTrackRecordScreen::Tape() const
{
    return widgets.count > 0 ? CastObject<qcTapeMenuWidget>(widgets[0]) : nullptr;
}

qcTitleWidget* qcOnlineTrackRecordScreen::Title() const
{
    return widgets.count > 1 ? CastObject<qcTitleWidget>(widgets[1]) : nullptr;
}

void qcOnlineTrackRecordScreen::ShowViewTexts(u32 view)
{
    const sViewTexts* texts = FindViewTexts(view);
    if (texts == nullptr) {
        return;
    }
    if (qcTitleWidget* title = Title()) {
        title->SetText(FcString(texts->title));
    }
    if (qcTapeMenuWidget* tape = Tape()) {
        SetHints(*tape, texts->hint);
    }
}

void qcOnlineTrackRecordScreen::FollowSelectedTrack()
{
    if (online_records == nullptr) {
        return;
    }
    // The entry the table follows, known track or not: a folder with no
    // record tables has no board, and nothing is asked for it.
    const qcTapeMenuWidget* tape = Tape();
    if (const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr) {
        qcGuiTrace::Note(std::string("records tape ") + TapeEntryKeyText(*entry).GetChars());
    }
    u32 track = 0;
    std::string name;
    // SelectedBoard decides both what the table holds and whether it shows. Without a board,
    // Render leaves the table out and TraceShownRows forgets what it last told.
    if (SelectedBoard(tape, track, name)) {
        online_records->SetTrack(track);
        showing_records = true;
    } else {
        online_records->ResetView();
        showing_records = false;
    }
}

void qcOnlineTrackRecordScreen::OnEnter(qcGUIVideoQueue*)
{
    track_names = FcArray<FcString>();
    qcProgress::ListTrackFolders(track_names);
    // The list is built first, since that resets the table and puts up a general title and hint.
    // ShowViewTexts then replaces these with the ones of the table's current view, and
    // FollowSelectedTrack turns showing_records back on if the entry has a board.
    BuildTrackList(Title(), Tape());
    if (p_gui != nullptr) {
        p_gui->race_settings.online = 1;
    }
    if (online_records != nullptr) {
        ShowViewTexts(online_records->view);
        // The port first: the table asks for the rows of the player on it
        // as soon as it is given the track.
        online_records->controller_port = qsScreenHandOver::sRecordsPort;
    }
    FollowSelectedTrack();
}

void qcOnlineTrackRecordScreen::BuildTrackList(qcTitleWidget* title, qcTapeMenuWidget* tape)
{
    if (tape == nullptr) {
        return;
    }
    SetHints(*tape, "gui_show_records");
    tape->Clear();
    if (online_records != nullptr) {
        online_records->ResetView();
    }
    records_alpha = 0.0f;
    showing_records = false;
    // Every track is listed, open or not: the leaderboards are the service's.
    const FcArray<FcString> names = track_names;
    for (const FcString& id : names) {
        // The lower-case copy is for the search only; the id keeps its case for the lookups, the
        // video path and the entry. The word counts anywhere in the id, so "Strip_01" is left out
        // as well as "my_strip".
        FcString lower = id;
        lower.ToLower();
        if (lower.Find("strip") >= 0) {
            continue;  // the challenge strips keep no leaderboard
        }
        const FcString video = FcString("videos/") + id;
        // The texts come from the best source that knows the id: the display map gives icon, name
        // and slogan; a named track gives its texts under the generic icon; otherwise the id is
        // the title and kUnknownTrack the line below it.
        if (const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(id)) {
            AddTapeMenuItem(*tape, info->icon, nullptr, info->name_key.GetChars(), info->slogan_key.GetChars(),
                            id.GetChars(), video.GetChars(), qsTapeMenuEntry::kPlain);
        } else if (FcString nameKey, sloganKey; qcDisplayMaps::FindNamedTrack(id, nameKey, sloganKey)) {
            AddTapeMenuItem(*tape, qcDisplayMaps::kGenericTrackIcon, nullptr, nameKey.GetChars(), sloganKey.GetChars(),
                            id.GetChars(), video.GetChars(), qsTapeMenuEntry::kPlain);
        } else {
            AddTapeMenuItem(*tape, qcDisplayMaps::kGenericTrackIcon, nullptr, id.GetChars(), kUnknownTrack,
                            id.GetChars(), video.GetChars(), qsTapeMenuEntry::kPlain);
        }
    }
    tape->Sort(1);
    // The remembered position is put back only after sorting, when the entries stand in their
    // final order. The tape's texts are then taken from the entry that ends up selected.
    track_menu_memory.Restore(*tape);
    if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
        tape->text = entry->title;
        tape->sub_text = entry->sub_title;
    }
    if (title != nullptr) {
        title->SetText(FcString("track_title"));
    }
}

bool qcOnlineTrackRecordScreen::OnButtonY(int, const FsInputControlState*)
{
    if (online_records == nullptr) {
        return true;
    }
    const sViewTexts* texts = FindViewTexts(online_records->view);
    if (texts == nullptr) {
        return true;
    }
    // A table still loading keeps its view; only the texts move on.
    if (online_records->page_ready && !online_records->page_pending) {
        // The new view has to be set before the page is requested. From kAroundPlayer, for
        // instance, the view becomes kTopScores, its page is requested, and the title and hint of
        // kTopScores follow.
        online_records->view = texts->next;
        online_records->RequestPage();
    }
    ShowViewTexts(texts->next);
    return true;
}

bool qcOnlineTrackRecordScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    switch (direction) {
    case qcGUI::kUp:
        return online_records != nullptr && online_records->PreviousPage();
    case qcGUI::kDown:
        return online_records != nullptr && online_records->NextPage();
    case qcGUI::kLeft:
    case qcGUI::kRight: {
        qcTapeMenuWidget* tape = Tape();
        if (tape == nullptr) {
            return false;
        }
        const u32 before = tape->selected;
        const bool taken = tape->OnDirection(direction, controller, AcceptState(record));
        // The tape can take a direction without changing its selection, and then the table keeps
        // its rows and page instead of being set to the same track again.
        if (taken && tape->selected != before) {
            FollowSelectedTrack();
        }
        return taken;
    }
    // The triggers are reported as handled but do nothing here.
    case qcGUI::kLeftTrigger:
    case qcGUI::kRightTrigger:
        return true;
    default:
        return false;
    }
}

bool qcOnlineTrackRecordScreen::OnBack(int, qsLocalPlayer*)
{
    if (qcTapeMenuWidget* tape = Tape()) {
        // Saved before the pop, so that the next BuildTrackList can restore the same place on the
        // tape.
        track_menu_memory.Save(*tape);
    }
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

void qcOnlineTrackRecordScreen::Update(float dt, int state, float fade)
{
    // At 2 per second the table reaches full strength half a second after the list was built: a
    // frame of 0.1 s adds 0.2, and the sum is held within 0 and 1. Only BuildTrackList sets it
    // back to 0, so moving along the tape doesn't fade the table in again.
    const float alpha = records_alpha + kRecordsFadeRate * dt;
    records_alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    qiScreen::Update(dt, state, fade);
    if (online_records != nullptr) {
        online_records->Update(dt, state, kTableFade);
    }
    TraceShownRows();
}

void qcOnlineTrackRecordScreen::TraceShownRows()
{
    u32 track = 0;
    std::string name;
    if (online_records == nullptr || !showing_records || !SelectedBoard(Tape(), track, name)) {
        // No table: the next one shown is told, even when it is the last
        // one's again.
        traced_rows.clear();
        return;
    }
    // While a page loads, the rows told last are kept, so a reload that brings the same rows is
    // not traced twice.
    if (!online_records->page_ready || online_records->page_pending) {
        return;
    }
    const u32 shown = online_records->GetShownRowCount();
    std::vector<std::string> lines;
    lines.push_back("records " + name + " rows " + std::to_string(shown));
    for (u32 i = 0; i < shown; ++i) {
        const qsLeaderboardRow& row = online_records->GetPageRows()[i];
        lines.push_back("records row " + std::to_string(row.rank) + " " + row.player.name.GetChars());
    }
    // This runs on each update, so the lines are joined into one text and compared with the last
    // one told. A changed rank, name, count or track name makes the whole block be traced again; a
    // board without rows still gives its "rows 0" line.
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    if (all == traced_rows) {
        return;
    }
    traced_rows = all;
    for (const std::string& line : lines) {
        qcGuiTrace::Note(line);
    }
}

void qcOnlineTrackRecordScreen::Render(float dt, int state, float fade)
{
    qiScreen::Render(dt, state, fade);
    // No table under a track with no board: it would be the last one's.
    if (online_records != nullptr && showing_records) {
        // The two fades multiply: a screen at 0.5 with the table halfway in draws it at 0.25.
        online_records->Render(dt, state, fade * records_alpha);
    }
}

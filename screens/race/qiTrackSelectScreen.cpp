/*
 * Lists the tracks on a tape, keeps a record table in step with the selected one, and either
 * starts the race or hands the track back to a lobby. OnEnter gathers the folder names and
 * BuildTrackList turns them into entries; each move along the tape then refreshes the records,
 * which decides whether Y has anything to show. A started race sets event_started, and a later
 * Update answers it by saving the profile before normal work goes on. The record widget is
 * supplied by a derived class and may be null, so it is tested before use.
 */
#include "screens/race/qiTrackSelectScreen.h"

#include "gui/FrontEndTrackTable.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qcProgressDatabase.h"
#include "screens/race/qcRaceSetupLink.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qiTrackRecordWidget.h"

FC_DEFINE_ABSTRACT_CLASS(qiTrackSelectScreen, qcScreenBase, GetGameModule) {}

namespace {

// Alpha per second: the records fade in or out fully in half a second.
constexpr float kRecordsFadeRate = 2.0f;

FcString Text(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

}  // namespace

qiTrackSelectScreen::qiTrackSelectScreen()
{
    // The tape goes in first and the title second; Tape() and Title() find them by these slots,
    // the reverse of the pilot screen's order.
    if (qcTapeMenuWidget* tape = qcTapeMenuWidget::Create()) {
        tape->hint_back = "gui_back";
        tape->hint_extra = "gui_show_records";
        AddWidget(tape);
    }
    if (qcTitleWidget* title = qcTitleWidget::Create()) {
        title->SetText(FcString("track_title"));
        AddWidget(title);
    }
    track_menu_memory.scroll = qcTapeMenuWidget::HomeX();
}

qiTrackSelectScreen::qiTrackSelectScreen(const qiTrackSelectScreen& other) = default;

qiTrackSelectScreen::~qiTrackSelectScreen()
{
    if (record_widget != nullptr) {
        record_widget->Destroy();
    }
}

qcTapeMenuWidget* qiTrackSelectScreen::Tape() const
{
    return widgets.count > 0 ? CastObject<qcTapeMenuWidget>(widgets[0]) : nullptr;
}

qcTitleWidget* qiTrackSelectScreen::Title() const
{
    return widgets.count > 1 ? CastObject<qcTitleWidget>(widgets[1]) : nullptr;
}

bool qiTrackSelectScreen::IsOnline() const
{
    return p_gui != nullptr && p_gui->IsOnlineGame();
}

void qiTrackSelectScreen::OnEnter(qcGUIVideoQueue*)
{
    // Back from the race this screen started: its own save takes the new
    // records with it, so the front end's save of changed records is not
    // made a second time.
    if (event_started) {
        qcProgressDatabase::Instance().TakeRecordsChanged();
    }
    // Starts from an empty array so that names from an earlier visit do not remain.
    track_names = FcArray<FcString>();
    qcProgress::ListTrackFolders(track_names);
    BuildTrackList(Title(), Tape());
}

void qiTrackSelectScreen::BuildTrackList(qcTitleWidget* title, qcTapeMenuWidget* tape)
{
    if (tape == nullptr) {
        return;
    }
    tape->hint_accept = "gui_select";
    tape->hint_back = "gui_back";
    tape->hint_extra = IsOnline() ? FcString() : FcString("gui_show_records");
    tape->Clear();
    if (record_widget != nullptr) {
        record_widget->ResetView();
    }
    // Alpha is cleared along with the flag, so the records vanish at once rather than fading over
    // the new list.
    records_alpha = 0.0f;
    showing_records = false;
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const FcString hiddenHint = Text("track_hidden_unlock_hint");
    for (const FcString& folder : track_names) {
        FcString lower = folder;
        // The lower-case copy serves only this match; the entry's key and video path keep the
        // folder's own spelling.
        lower.ToLower();
        if (lower.Find("strip") >= 0) {
            continue;  // the challenge strips are never offered here
        }
        const FcString video = FcString("videos/") + folder;
        if (const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(folder)) {
            // A locked track stays on the tape as a hidden entry, with the unlock hint in place of
            // its slogan, and OnAccept turns it down.
            const bool shown =
                (p_gui != nullptr && p_gui->unlock_all) || qcProgress::IsTrackAvailable(record, info->track_number);
            AddTapeMenuItem(*tape, info->icon, nullptr, info->name_key.GetChars(),
                            shown ? info->slogan_key.GetChars() : hiddenHint.GetChars(), folder.GetChars(),
                            video.GetChars(), shown ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kHidden);
        } else if (FcString nameKey, sloganKey; qcDisplayMaps::FindNamedTrack(folder, nameKey, sloganKey)) {
            // Tracks known by name only, and unknown folders below, have no track number to test
            // against the progress, so they are always open.
            AddTapeMenuItem(*tape, qcDisplayMaps::kGenericTrackIcon, nullptr, nameKey.GetChars(), sloganKey.GetChars(),
                            folder.GetChars(), video.GetChars(), qsTapeMenuEntry::kPlain);
        } else {
            AddTapeMenuItem(*tape, qcDisplayMaps::kGenericTrackIcon, nullptr, folder.GetChars(), kUnknownTrack,
                            folder.GetChars(), video.GetChars(), qsTapeMenuEntry::kPlain);
        }
    }
    tape->Sort(1);
    if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
        tape->text = entry->title;
        tape->sub_text = entry->sub_title;
    }
    track_menu_memory.Restore(*tape);
    if (title != nullptr) {
        title->SetText(FcString("track_title"));
    }
    // Runs after Restore, which may change the selected entry; earlier, the records could belong
    // to another track.
    ShowRecordsOfSelected();
}

void qiTrackSelectScreen::ShowRecordsOfSelected()
{
    if (record_widget == nullptr) {
        return;
    }
    // The selected track's own tables: a game track's by its display
    // record, another by its folder name in the front end's track table (the
    // generated tracks that are a game track's road). A track without tables
    // shows none, never the tables of the track shown before it.
    const qcTapeMenuWidget* tape = Tape();
    const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    FcString name = entry != nullptr ? TapeEntryKeyText(*entry) : FcString();
    // kTrackCount lies one past the last valid track and stands for "no tables". The range test
    // below decides, whichever lookup supplied the number.
    u32 track = qcProgress::kTrackCount;
    if (const qsTrackDisplayInfo* info = entry != nullptr ? qcDisplayMaps::FindTrack(name) : nullptr) {
        track = info->track_number;
    } else if (entry != nullptr) {
        name.ToLower();
        FrontEndTrackTable::Get().FindRecordTables(name, track);
    }
    if (track < qcProgress::kTrackCount) {
        record_widget->SetTrack(track);
        has_records = true;
    } else {
        record_widget->ResetView();
        // Only the flag is cleared here, so records on screen fade out through Update. With
        // has_records false, Y does nothing on this track.
        showing_records = false;
        has_records = false;
    }
}

void qiTrackSelectScreen::Update(float dt, int state, float fade)
{
    if (event_started && dialog_state != qcRaceProfileSave::kDialogSaving && p_gui != nullptr &&
        p_gui->race_settings.online == 0) {
        // Cleared before the save starts, so one race leads to one save. Online games do not get
        // here and keep the flag.
        event_started = false;
        profile_save.Start(*this);
        return;
    }
    // While the save dialog is up only the save and the base screen advance; the records keep
    // their alpha until it closes.
    if (dialog_state == qcRaceProfileSave::kDialogSaving) {
        profile_save.Pump(*this, dt);
        qiScreen::Update(dt, state, fade);
        return;
    }
    const float target = showing_records ? 1.0f : 0.0f;
    const float step = kRecordsFadeRate * dt;
    // Moves by at most one step and stops at the target: with dt 0.1 the step is 0.2, so 0.9 goes
    // to 1, not 1.1. Once there, the second branch holds the value.
    records_alpha = records_alpha < target ? (records_alpha + step > target ? target : records_alpha + step)
                                           : (records_alpha - step < target ? target : records_alpha - step);
    qiScreen::Update(dt, state, fade);
    if (record_widget != nullptr) {
        record_widget->Update(dt, state, records_alpha);
    }
}

void qiTrackSelectScreen::Render(float dt, int state, float fade)
{
    qiScreen::Render(dt, state, fade);
    if (record_widget != nullptr) {
        // The screen's fade and the records' own multiply, so 0.5 of each draws the table at 0.25.
        record_widget->Render(dt, state, fade * records_alpha);
    }
}

bool qiTrackSelectScreen::OnDirection(int direction, int controller, qsLocalPlayer*)
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return false;
    }
    const bool taken = tape->OnDirection(direction, controller, nullptr);
    ShowRecordsOfSelected();
    return taken;
}

int qiTrackSelectScreen::OnAccept(int controller, qsLocalPlayer*)
{
    controller_index = controller;
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr || p_gui == nullptr) {
        return 1;
    }
    track_menu_memory.Save(*tape);
    const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
    // Accepts plain and new entries only, which keeps locked tracks and an empty tape from
    // reaching the race settings.
    if (entry == nullptr || (entry->state != qsTapeMenuEntry::kPlain && entry->state != qsTapeMenuEntry::kNew)) {
        return 1;
    }
    FcString name = TapeEntryKeyText(*entry);
    name.ToLower();
    p_gui->race_settings.name = name;
    qcRaceSetupLink& link = qcRaceSetupLink::Get();
    // Every track the guests can name goes to their lobbies, the generated
    // roads (which the display map lacks) too.
    const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(name);
    // The 0 is only a starting value. It is sent on only if the display record gave the number or
    // FindLobbyIndex reported success, so an unknown track leaves the lobby as it was.
    u32 lobby = info != nullptr ? info->track_number : 0;
    if ((info != nullptr || FrontEndTrackTable::Get().FindLobbyIndex(name, lobby)) && link.HasRaceServer()) {
        link.SetLobbyTrack(lobby, 0);
    }
    // Opened from a lobby, the screen only picks the track: it returns there and does not start
    // the race itself.
    if (p_gui->IsInHistory(kScreenLobby)) {
        p_gui->PopScreen(false);
        return 0;
    }
    StartRace();
    return 0;
}

// Needs p_gui, which OnAccept has tested. The flag is set only after a successful start, so a
// track that fails to load shows the notice and causes no profile save.
bool qiTrackSelectScreen::StartRace()
{
    if (!qcRaceSetupLink::Get().StartRace(*p_gui, p_gui->race_settings)) {
        qcRaceSetupLink::ShowNotStartedNotice(*this, p_gui->race_settings.name);
        return false;
    }
    event_started = true;
    return true;
}

bool qiTrackSelectScreen::OnBack(int, qsLocalPlayer*)
{
    if (qcTapeMenuWidget* tape = Tape()) {
        track_menu_memory.Save(*tape);
    }
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qiTrackSelectScreen::OnButtonY(int, const FsInputControlState*)
{
    // Online games and tracks without tables have no records to open, so Y is left unhandled.
    if (IsOnline() || record_widget == nullptr || !has_records) {
        return false;
    }
    // The first press opens the records at their first view and later ones step through the views;
    // when CycleView returns false the table fades out and the next press starts over.
    if (!showing_records) {
        showing_records = true;
        record_widget->ResetView();
    } else {
        showing_records = record_widget->CycleView();
    }
    if (qcTapeMenuWidget* tape = Tape()) {
        tape->hint_back = "gui_back";
        // Read after the view has changed, so that the hint fits the view now showing.
        tape->hint_extra = record_widget->GetHint();
    }
    return true;
}

/*
 * Shows the championship as a tape menu at two levels, first the events and then the races of the
 * chosen one, with the options popup as a third level on top. The position in the list and the
 * number in each entry's key lead back to the championship table. StartSelectedRace writes the
 * choice to the progress record and sets event_in_progress; when the screen is entered again,
 * OnEnter finds that flag, enters the result and rebuilds the list. menu_level decides what each
 * button does.
 */
#include "screens/race/qcEventSelectScreen.h"

#include "client/menus/qsPopupMenu.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsLocalPlayer.h"
#include "gui/qcDisplayMaps.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qcProgressDatabase.h"
#include "screens/race/qcChampionshipOptionsPopup.h"
#include "screens/race/qcRaceSetupLink.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcEventInformationWidget.h"
#include "widgets/qiMenuAction.h"

#include <cstdio>
#include <cstdlib>
#include <new>

FC_DEFINE_CLASS(qcEventSelectScreen, qcScreenBase, GetGameModule) {}

namespace {

// Indexed by the event's type, so the order must follow the type values of qsChampionshipEvent.
constexpr u32 kTypeIcons[] = {58, 57, 60, 59, 62, 61};
// This many locked events are listed by name; those after them appear as hidden.
constexpr u32 kVisibleLocked = 2;

// Links a race entry on the tape to the screen. It holds no state, so the one instance below
// serves all entries, and on a screen of another class it does nothing.
class cStartRaceAction final : public qiMenuAction {
public:
    bool Invoke(qiScreen* screen) override
    {
        auto* events = CastObject<qcEventSelectScreen>(screen);
        return events != nullptr && events->StartSelectedRace();
    }
};

cStartRaceAction s_startRace;

FcString Text(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// Reads back the event index that BuildEventList printed into the key.
u32 KeyNumber(const FcString& text)
{
    return static_cast<u32>(std::strtoul(text.GetChars(), nullptr, 10));
}

// The track id of a race; null for a track past the table.
const char* TrackIdOf(const qsChampionshipRace& race)
{
    return race.track_id < qcProgress::kTrackCount ? qcProgress::TrackIdTable[race.track_id] : nullptr;
}

// The tape's video path is built from the track id; no id gives an empty path, meaning no video.
FcString VideoOf(const char* trackId)
{
    return trackId != nullptr ? FcString("videos\\") + trackId : FcString();
}

u32 RaceCount(const qsChampionshipEvent& e)
{
    return e.race_count < qsChampionshipEvent::kMaxRaces ? e.race_count : qsChampionshipEvent::kMaxRaces;
}

// The first race holding the lowest medal of the event.
u32 NextRace(const qsProgressDatabase& record, u32 event, const qsChampionshipEvent& e)
{
    // The strict comparison keeps the earliest of equals: gold, none, bronze, none gives race 1,
    // and four equal medals give race 0.
    u32 next = 0;
    for (u32 r = 1; r < RaceCount(e); ++r) {
        if (record.cup_medals[event][r] < record.cup_medals[event][next]) {
            next = r;
        }
    }
    return next;
}

}  // namespace

// The order of adding is fixed: title, panel, tape. Panel, Tape and the title updates find their
// widgets by the indices 0, 1 and 2.
qcEventSelectScreen::qcEventSelectScreen()
{
    if (qcTitleWidget* title = qcTitleWidget::Create()) {
        title->SetText(FcString("event_select_title"));
        AddWidget(title);
    }
    AddWidget(qcEventInformationWidget::Create());
    if (qcTapeMenuWidget* tape = qcTapeMenuWidget::Create()) {
        tape->hint_accept = "gui_select";
        tape->hint_back = "gui_back";
        tape->hint_extra = "champ_y_options";
        AddWidget(tape);
    }
    // May be null when memory is short, which is why each use tests the pointer.
    options_popup = new (std::nothrow) qsPopupMenu;
}

// The copy shares the queued boxes and the popup with the original. m_ownsPopup is false, so its
// destructor leaves them alone, and the original must outlive it.
qcEventSelectScreen::qcEventSelectScreen(const qcEventSelectScreen& other)
    : qcScreenBase(other), menu_level(other.menu_level), saved_menu_level(other.saved_menu_level),
      accept_player(other.accept_player), notice_queue(other.notice_queue), results_entered(other.results_entered),
      options_popup(other.options_popup), championship_was_incomplete(other.championship_was_incomplete),
      m_ownsPopup(false)
{
}

qcEventSelectScreen::~qcEventSelectScreen()
{
    if (m_ownsPopup) {
        // Only notices still waiting are in the queue; one that was shown has been taken out by
        // ShowNextNotice.
        for (qsQueuedNotice& notice : notice_queue) {
            if (notice.box != nullptr) {
                notice.box->Destroy();
            }
        }
        if (options_popup != nullptr) {
            // The menu goes first, because its pointer is read from the popup.
            delete options_popup->menu;
            delete options_popup;
        }
    }
}

qcTapeMenuWidget* qcEventSelectScreen::Tape() const
{
    return widgets.count > 2 ? CastObject<qcTapeMenuWidget>(widgets[2]) : nullptr;
}

qcEventInformationWidget* qcEventSelectScreen::Panel() const
{
    return widgets.count > 1 ? CastObject<qcEventInformationWidget>(widgets[1]) : nullptr;
}

// The tape counts from the newest entry, the tables from the first one added. With five entries,
// selected 4 is index 0 and selected 0 is index 4. An empty tape gives 0, as the subtraction would
// wrap around.
u32 qcEventSelectScreen::SelectedIndex() const
{
    const qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr || tape->GetCount() == 0) {
        return tape != nullptr ? tape->GetCount() : 0;
    }
    return tape->GetCount() - 1 - tape->selected;
}

u32 qcEventSelectScreen::EventTypeIcon(u32 type)
{
    return type < std::size(kTypeIcons) ? kTypeIcons[type] : kTypeIcons[0];
}

u32 qcEventSelectScreen::MedalState(u32 medal)
{
    switch (medal) {
    case kMedalGold:
        return qsTapeMenuEntry::kGold;
    case kMedalSilver:
        return qsTapeMenuEntry::kSilver;
    case kMedalBronze:
        return qsTapeMenuEntry::kBronze;
    default:
        return qsTapeMenuEntry::kPlain;
    }
}

// Lists all events in table order, so an entry's position equals its event index; OnAccept relies
// on that. The state is settled in steps: locked or open, then new, then hidden, and last the
// medal.
void qcEventSelectScreen::BuildEventList()
{
    qcTapeMenuWidget* tape = Tape();
    if (widgets.count > 0) {
        widgets[0]->SetText(FcString("event_select_title"));
    }
    if (tape == nullptr) {
        return;
    }
    tape->Clear();
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const FcString visibleHint = Text("event_visible_unlock_hint");
    const FcString hiddenHint = Text("event_hidden_unlock_hint");
    u32 locked = 0;
    s32 firstNew = -1;
    for (u32 e = 0; e < table.event_count; ++e) {
        const qsChampionshipEvent& event = table.events[e];
        char key[16];
        // The index travels with the entry as text; the race list takes the key over.
        std::snprintf(key, sizeof(key), "%u", e);
        const u32 races = RaceCount(event);
        // An event without races is never shown as locked.
        u32 state = races == 0 || qcProgress::IsUnlockSatisfied(record, event.unlock) ? qsTapeMenuEntry::kPlain
                                                                                      : qsTapeMenuEntry::kLocked;
        // Set before the medal step, which only touches plain entries, so an event not yet tried
        // shows as new.
        if (state == qsTapeMenuEntry::kPlain && !record.event_attempted[e]) {
            state = qsTapeMenuEntry::kNew;
        }
        FcString subTitle = event.flavour_text;
        if (state == qsTapeMenuEntry::kLocked) {
            // If events 3, 4 and 5 are locked, 3 and 4 keep their names with the visible hint,
            // while 5 becomes hidden.
            if (++locked > kVisibleLocked) {
                state = qsTapeMenuEntry::kHidden;
                subTitle = hiddenHint;
            } else {
                subTitle = visibleHint;
            }
        }
        if (state == qsTapeMenuEntry::kPlain && races != 0) {
            state = MedalState(qcProgress::LowestMedalInCategory(record, e));
        }
        if (state == qsTapeMenuEntry::kNew && firstNew < 0) {
            firstNew = static_cast<s32>(e);
        }
        const FcString video = races != 0 ? VideoOf(TrackIdOf(event.races[0])) : FcString();
        AddTapeMenuItem(*tape, EventTypeIcon(event.type), nullptr, event.name.GetChars(), subTitle.GetChars(), key,
                        video.GetChars(), state);
    }
    // The list opens on the first new event, or else on the event played last.
    tape->ScrollTo(firstNew >= 0 ? static_cast<u32>(firstNew) : record.current_cup);
    UpdateEventInfo();
}

// Fills the tape with the races of one event. current_cup must be set beforehand, since the title
// is taken from it.
void qcEventSelectScreen::BuildRaceList(u32 event)
{
    qcTapeMenuWidget* tape = Tape();
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    if (tape == nullptr || event >= table.event_count) {
        return;
    }
    const qsTapeMenuEntry* selected = tape->RingEntryFromNewest(tape->selected);
    // Read before Clear removes the entry. All race entries get this same key, which is how
    // StartSelectedRace knows their event.
    const FcString key = selected != nullptr ? TapeEntryKeyText(*selected) : FcString();
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    if (widgets.count > 0 && record.current_cup < table.event_count) {
        widgets[0]->SetText(table.events[record.current_cup].name);
    }
    tape->Clear();
    const qsChampionshipEvent& e = table.events[event];
    for (u32 r = 0; r < RaceCount(e); ++r) {
        const char* trackId = TrackIdOf(e.races[r]);
        const qsTrackDisplayInfo* info = trackId != nullptr ? qcDisplayMaps::FindTrack(FcString(trackId)) : nullptr;
        // A race on a track past the table keeps its place but cannot start.
        const u32 state = info != nullptr ? MedalState(record.cup_medals[event][r]) : qsTapeMenuEntry::kLocked;
        AddTapeMenuItem(*tape, info != nullptr ? info->icon : qcDisplayMaps::kGenericTrackIcon, &s_startRace,
                        info != nullptr ? info->name_key.GetChars() : "", info != nullptr ? info->slogan_key.GetChars() : "",
                        key.GetChars(), VideoOf(trackId).GetChars(), state);
    }
    // The tape is put back to its start position first, so the scroll to the next race does not
    // begin where the event list stood.
    tape->cursor = 0;
    tape->tape_x = tape->target_x = qcTapeMenuWidget::HomeX();
    // Selects the race most in need of a medal, and its video is queued below.
    tape->ScrollTo(NextRace(record, event, e));
    if (p_gui != nullptr && p_gui->video_queue != nullptr) {
        if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
            p_gui->video_queue->Enqueue(true, entry->video, 1, 1);
        }
    }
}

// Brings the panel in line with the selected entry. It has to be called after each change of
// selection or level; at the popup level it changes nothing.
void qcEventSelectScreen::UpdateEventInfo()
{
    qcTapeMenuWidget* tape = Tape();
    qcEventInformationWidget* panel = Panel();
    if (tape == nullptr || panel == nullptr) {
        return;
    }
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const qsBladeDisplayInfo* pilot = qcDisplayMaps::FindCharacter(record.current_player);
    if (menu_level == kEventList) {
        const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
        const u32 e = entry != nullptr ? KeyNumber(TapeEntryKeyText(*entry)) : 0;
        panel->icons = FcArray<u32>();
        const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
        // A hidden event gives nothing away: its panel gets no category and no icons.
        if (entry != nullptr && entry->state != qsTapeMenuEntry::kHidden && e < table.event_count) {
            const qsChampionshipEvent& event = table.events[e];
            panel->ShowCategory(e);
            panel->icons.Add(EventTypeIcon(event.type));
            if (RaceCount(event) != 0) {
                // The icon shows the track that would be raced next, not that of the event's first
                // race.
                const char* trackId = TrackIdOf(event.races[NextRace(record, e, event)]);
                if (const qsTrackDisplayInfo* info =
                        trackId != nullptr ? qcDisplayMaps::FindTrack(FcString(trackId)) : nullptr) {
                    panel->icons.Add(info->icon);
                }
            }
            if (pilot != nullptr) {
                panel->icons.Add(pilot->character_icon);
            }
        }
        tape->hint_accept = "gui_select";
        tape->hint_back = "gui_back";
        tape->hint_extra = "champ_y_options";
    } else if (menu_level == kRaceList) {
        if (pilot != nullptr && panel->icons.count != 0) {
            // The pilot's icon is added last in the event list, so replacing the last one is
            // enough after a change of blade.
            panel->icons[panel->icons.count - 1] = pilot->character_icon;
        }
        panel->ShowRace(SelectedIndex());
    }
}

void qcEventSelectScreen::OnEnter(qcGUIVideoQueue*)
{
    // The save dialog stays open across a re-entry; any other box is closed.
    if (dialog_state != qcRaceProfileSave::kDialogSaving) {
        CloseMessageBox();
    }
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // Must be read before the result is entered, or a championship completed by this very race
    // would already count as complete and the credits would not be shown.
    championship_was_incomplete = !qcProgress::IsChampionshipComplete(record);
    if (record.event_in_progress) {
        EnterResultOfRace();
    }
    // The result's own save takes the new records with it: the front end's
    // save of changed records is not made a second time.
    if (results_entered) {
        qcProgressDatabase::Instance().TakeRecordsChanged();
    }
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    if (menu_level == kEventList) {
        BuildEventList();
    } else {
        // A current event that is no event of the table (a new profile
        // stores no event) shows the event list.
        const u32 e = record.current_cup;
        bool allMedals = e >= table.event_count;
        if (!allMedals) {
            // Once every race of the event has a medal, the player returns to the event list,
            // where newly opened events are visible. Gold, bronze, none stays on the race list.
            allMedals = true;
            for (u32 r = 0; r < RaceCount(table.events[e]); ++r) {
                allMedals = allMedals && record.cup_medals[e][r] > kMedalNone;
            }
        }
        if (allMedals) {
            menu_level = kEventList;
            BuildEventList();
        } else {
            BuildRaceList(e);
        }
    }
    if (options_popup != nullptr) {
        qcChampionshipOptionsPopup::ShowChampionshipOptionsMenu(false, *options_popup);
    }
    UpdateEventInfo();
}

// Returns 0 when the press led to something and 1 when it did not.
int qcEventSelectScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    // Kept for StartSelectedRace, which gives this player the chosen character.
    accept_player = qcRaceSetupLink::Get().PlayerOf(record);
    qcTapeMenuWidget* tape = Tape();
    const bool popupShown = options_popup != nullptr && qcChampionshipOptionsPopup::IsVisible(*options_popup);
    // Presses are ignored while the popup, a dialog or a waiting notice has priority.
    if (tape == nullptr || popupShown || dialog_state != 0 || notice_queue.count != 0) {
        return 1;
    }
    if (menu_level == kEventList) {
        const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
        if (entry == nullptr || entry->state == qsTapeMenuEntry::kHidden || entry->state == qsTapeMenuEntry::kLocked) {
            return 1;
        }
        // An event whose definition lists no track opens onto nothing: the
        // player is told so and stays on the event list.
        const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
        const u32 e = KeyNumber(TapeEntryKeyText(*entry));
        if (e < table.event_count && RaceCount(table.events[e]) == 0) {
            qcRaceSetupLink::ShowNoRaceNotice(*this, table.events[e].name);
            return 1;
        }
        menu_level = kRaceList;
        // Stored before the race list is built, which shows this event's name as title.
        qcProgress::GetProgressDatabase().current_cup = SelectedIndex();
        BuildRaceList(SelectedIndex());
        UpdateEventInfo();
        return 0;
    }
    if (menu_level == kRaceList) {
        // cup_track is set before the tape runs the entry's action, which leads through
        // cStartRaceAction to StartSelectedRace.
        qcProgress::GetProgressDatabase().cup_track = SelectedIndex();
        return tape->OnAccept(controller, nullptr) ? 0 : 1;
    }
    return 1;
}

// Goes up one level: popup to the list beneath it, races to events, events to the main menu.
bool qcEventSelectScreen::OnBack(int, qsLocalPlayer*)
{
    const bool popupShown = options_popup != nullptr && qcChampionshipOptionsPopup::IsVisible(*options_popup);
    if (Tape() != nullptr && !popupShown) {
        if (menu_level == kEventList) {
            if (p_gui != nullptr) {
                p_gui->BackToScreen(kScreenMainMenu, false);
            }
            return true;
        }
        if (menu_level == kRaceList) {
            menu_level = kEventList;
            BuildEventList();
            UpdateEventInfo();
            return true;
        }
        return false;
    }
    if (menu_level == kPopup) {
        if (options_popup != nullptr) {
            qcChampionshipOptionsPopup::ShowChampionshipOptionsMenu(false, *options_popup);
        }
        // Returns to the level that OnButtonY saved, which may be either list.
        menu_level = saved_menu_level;
        return true;
    }
    return false;
}

bool qcEventSelectScreen::OnDirection(int direction, int controller, qsLocalPlayer*)
{
    if (menu_level == kPopup) {
        return true;  // the popup reads the controllers itself
    }
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return false;
    }
    // The tape moves first, so the panel below is updated for the new selection.
    const bool taken = tape->OnDirection(direction, controller, nullptr);
    UpdateEventInfo();
    return taken;
}

bool qcEventSelectScreen::OnButtonY(int, const FsInputControlState*)
{
    // Refusing while the popup is open also protects saved_menu_level: saving the popup level
    // there would leave OnBack no list to return to.
    if (dialog_state != 0 || menu_level == kPopup || options_popup == nullptr) {
        return false;
    }
    saved_menu_level = menu_level;
    menu_level = kPopup;
    qcChampionshipOptionsPopup::ShowChampionshipOptionsMenu(true, *options_popup);
    return true;
}

// Sets up the race from the selected entry and starts it. False means that no race was started.
bool qcEventSelectScreen::StartSelectedRace()
{
    qcTapeMenuWidget* tape = Tape();
    const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    if (entry == nullptr || p_gui == nullptr) {
        return false;
    }
    // Locked entries stop here, among them races whose track has no display data.
    switch (entry->state) {
    case qsTapeMenuEntry::kNew:
    case qsTapeMenuEntry::kPlain:
    case qsTapeMenuEntry::kGold:
    case qsTapeMenuEntry::kSilver:
    case qsTapeMenuEntry::kBronze:
        break;
    default:
        return false;
    }
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    // The event comes from the key and the race from the position, and both are checked against
    // the table before use.
    const u32 e = KeyNumber(TapeEntryKeyText(*entry));
    const u32 r = SelectedIndex();
    if (e >= table.event_count || r >= RaceCount(table.events[e])) {
        return false;
    }
    const qsChampionshipEvent& event = table.events[e];
    const qsChampionshipRace& race = event.races[r];
    const char* trackId = TrackIdOf(race);
    if (trackId == nullptr) {
        return false;
    }
    // The result is entered through these two fields after the race, so they have to name this
    // race before it starts.
    record.current_cup = e;
    record.cup_track = r;
    qsRaceSettings& settings = p_gui->race_settings;
    settings.ai_skill = race.ai_skill + 0.5f;
    for (u32 c = 0; c < qsChampionshipEvent::kPilots; ++c) {
        // Each offset step changes a pilot's factor by a tenth: an offset of 2 gives 1.2, and 0
        // leaves it at 1.
        settings.character_factors[c] = 1.0f + 0.1f * event.ai_skill_offsets[c];
    }
    settings.fill_with_ai = 1;
    settings.wanted_players = event.racers;
    settings.lap_count = race.laps;
    settings.race_length = 0;
    settings.name = trackId;
    p_gui->SetEventKind(static_cast<int>(event.type));
    // Set before the start, because OnEnter enters a result only with this flag; it is taken back
    // below if the race does not start.
    record.event_in_progress = true;
    qcRaceSetupLink& link = qcRaceSetupLink::Get();
    link.SetCharacter(accept_player, record.current_player);
    if (!link.StartRace(*p_gui, settings)) {
        // Nothing ran: nothing is entered, the screen says why.
        record.event_in_progress = false;
        qcRaceSetupLink::ShowNotStartedNotice(*this, FcString(trackId));
        return false;
    }
    return true;
}

// The event select screen after a championship race: the result entered as
// a medal, the unlock notices, the profile save and the end of the
// championship.
#include "client/menus/qsPopupMenu.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "gui/qcDisplayMaps.h"
#include "screens/progress/qcProgress.h"
#include "screens/race/qcChampionshipOptionsPopup.h"
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcRaceSetupLink.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/menus/qcTapeMenuWidget.h"

namespace {

FcString Text(const FcString& key)
{
    return GetLocalisedStringRegistry().Lookup(key);
}

}  // namespace

// Turns a hot lap time or a finishing place into a medal. An event outside the table gives none.
u32 qcEventSelectScreen::ResultValue(u32 event, bool hotLap, u32 place, float bestLap)
{
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    if (event >= table.event_count) {
        return kMedalNone;
    }
    const qsChampionshipEvent& e = table.events[event];
    if (hotLap) {
        u32 medal = kMedalNone;
        // Zero means no lap was set; it would otherwise pass the gold test.
        if (bestLap == 0.0f) {
            medal = kMedalNone;
        } else if (bestLap <= e.gold_time) {
            medal = kMedalGold;
        } else if (bestLap <= e.silver_time) {
            medal = kMedalSilver;
        } else if (bestLap <= e.bronze_time) {
            medal = kMedalBronze;
        }
        // A hot lap never reports less than the event already holds: with silver stored, a bronze
        // lap still returns silver.
        const u32 held = qcProgress::LowestMedalInCategory(qcProgress::GetProgressDatabase(), event);
        return medal > held ? medal : held;
    }
    if (place == 1) {
        return kMedalGold;
    }
    // Only the winner of an eliminator gets a medal; second and third place earn one in the other
    // types. Place 0 falls through to none.
    if (e.type == qsChampionshipEvent::kEliminator) {
        return kMedalNone;
    }
    return place == 2 ? kMedalSilver : (place == 3 ? kMedalBronze : kMedalNone);
}

void qcEventSelectScreen::EnterResultOfRace()
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // current_cup may hold the "no race" value, which must not index the table.
    if (record.current_cup < qsProgressDatabase::kEvents) {
        for (u8& competitor : record.competitors[record.current_cup]) {
            competitor = 0;
        }
    }
    const bool hotLap = p_gui != nullptr && p_gui->race_settings.hot_lap != 0;
    // A place of 0 means the player has no finishing position, so nothing is entered and the event
    // is just closed. A hot lap is judged by time and goes on without a place.
    if (qcRaceSetupLink::Get().PlayerResult(0).final_place != 0 || hotLap) {
        EnterRaceResult(hotLap);
        record.announcing_results = true;
    } else {
        record.event_in_progress = false;
    }
}

// Moves one finished race into the record, then queues the notices. It does so once per race,
// because event_in_progress is cleared before anything can return early.
void qcEventSelectScreen::EnterRaceResult(bool hotLap)
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    if (!record.event_in_progress) {
        return;
    }
    const u32 e = record.current_cup;
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    record.event_in_progress = false;
    if (e >= table.event_count) {
        return;  // no event of the table: nothing to enter
    }
    const qsRaceResult entry = qcRaceSetupLink::Get().PlayerResult(0);
    // The top speed is passed as 0, which EnterRecords skips, so only lap records come from here.
    const qsEventResult result{ResultValue(e, hotLap, entry.final_place, entry.best_lap), entry.best_lap, 0.0f};
    qsUnlockList list;
    // A cup keeps a medal for each race, in the slot named by cup_track; the other types keep a
    // single one.
    if (table.events[e].type == qsChampionshipEvent::kCup) {
        qcProgress::RecordCupRaceResult(record, result, list);
    } else {
        qcProgress::RecordEventResult(record, e, result, list);
    }
    QueueUnlockNotices(list);
    // Tells the next Update to start the profile save, which then includes the new medals and
    // records.
    results_entered = true;
}

// Makes one message box per unlocked thing. The list holds table indices, and each is checked or
// looked up first; an entry without display data gets no notice.
void qcEventSelectScreen::QueueUnlockNotices(const qsUnlockList& list)
{
    const qsGalleryTable& gallery = qcProgress::GetGalleryTable();
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    const FcString button = Text(FcString("gui_continue"));
    auto queue = [&](const char* title, const FcString& text, u32 picture, u32 icon, u32 preview) {
        qcMessageWidget* box = qcMessageWidget::Create();
        if (box == nullptr) {
            return;
        }
        box->ShowNotice(Text(FcString(title)), Text(text), button, picture, icon, preview, false);
        box->p_screen = this;
        // The queue holds the box until it is shown. If it could not be added, nothing else would
        // release it.
        if (notice_queue.Add(qsQueuedNotice{box, kDialogNotice}) == nullptr) {
            box->Destroy();
        }
    };
    for (u32 item : list.bonus_items) {
        if (item < gallery.item_count) {
            queue("unlocked_bonus", gallery.items[item].flavour_text, qcMessageWidget::kNoPicture, 0, 0);
        }
    }
    for (u32 category : list.categories) {
        if (category < gallery.category_count) {
            queue("unlocked_category", gallery.categories[category].name, qcMessageWidget::kNoPicture, 0, 0);
        }
    }
    for (u32 character : list.characters) {
        if (const qsBladeDisplayInfo* info = qcDisplayMaps::FindCharacter(character)) {
            queue("unlocked_character", info->player_name_key, qcMessageWidget::kPreviewPicture, 0,
                  info->pilot_preview);
        }
    }
    for (u32 event : list.events) {
        if (event < table.event_count) {
            queue("unlocked_event", table.events[event].name, qcMessageWidget::kNoPicture, 0, 0);
        }
    }
    for (u32 track : list.tracks) {
        const qsTrackDisplayInfo* info =
            track < qcProgress::kTrackCount ? qcDisplayMaps::FindTrack(FcString(qcProgress::TrackIdTable[track]))
                                            : nullptr;
        if (info != nullptr) {
            queue("unlocked_track", info->name_key, qcMessageWidget::kIconPicture, kTrackPictureBase + info->track_number,
                  0);
        }
    }
}

// Opens at most one box at a time; a dialog_state other than 0 means one is still up. Once the
// queue is empty it looks for the end of the championship.
void qcEventSelectScreen::ShowNextNotice()
{
    if (dialog_state != 0 || p_gui == nullptr) {
        return;
    }
    if (notice_queue.count != 0) {
        // The blade screen was pushed in this same frame, so the notice waits for a later one.
        if (m_pushedSelectScreen) {
            return;
        }
        // The last queued notice takes the place of the one shown.
        const qsQueuedNotice notice = notice_queue[0];
        // Removal is by swapping, so the order is not that of queueing: A, B, C, D are shown as A,
        // D, C, B.
        notice_queue[0] = notice_queue[notice_queue.count - 1];
        --notice_queue.count;
        p_gui->SetMessageBox(notice.box);
        dialog_state = notice.dialog_state;
        return;
    }
    // OnEnter set this flag before the result was entered, so the credits come only when that
    // result completed the championship. Clearing it first makes this a single test per visit.
    if (championship_was_incomplete) {
        championship_was_incomplete = false;
        if (qcProgress::IsChampionshipComplete(qcProgress::GetProgressDatabase())) {
            // The main menu is put underneath first, so that leaving the credits leads there and
            // not back to this screen.
            p_gui->BackToScreen(kScreenMainMenu, false);
            p_gui->PushScreen(kScreenCredits, false);
        }
    }
}

bool qcEventSelectScreen::OnMessageBoxContinue()
{
    // While the save dialog is up, the flags of the result are left alone; closing any other box
    // marks the results as announced.
    if (dialog_state != qcRaceProfileSave::kDialogSaving) {
        results_entered = false;
        qcProgress::GetProgressDatabase().announcing_results = false;
    }
    CloseMessageBox();
    return true;
}

// The save comes first: while it runs, the popup is not updated, and ShowNextNotice holds back as
// long as a dialog is set.
void qcEventSelectScreen::Update(float dt, int state, float fade)
{
    // Holds for one frame only; it is set again below when the blade screen is pushed.
    m_pushedSelectScreen = false;
    const bool online = p_gui != nullptr && p_gui->race_settings.online != 0;
    if (results_entered && dialog_state != qcRaceProfileSave::kDialogSaving && !online) {
        // Cleared before the start, so that one result starts one save. Online races do not get
        // here.
        results_entered = false;
        profile_save.Start(*this);
    } else if (dialog_state == qcRaceProfileSave::kDialogSaving) {
        profile_save.Pump(*this, dt);
        qiScreen::Update(dt, state, fade);
    } else {
        // The title and subtitle are copied each frame, so they follow the selection however it
        // was moved.
        if (qcTapeMenuWidget* tape = Tape()) {
            if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
                tape->text = entry->title;
                tape->sub_text = entry->sub_title;
            }
        }
        qiScreen::Update(dt, state, fade);
        if (options_popup != nullptr && options_popup->menu != nullptr && menu_level == kPopup && p_gui != nullptr) {
            const int answer = qcChampionshipOptionsPopup::UpdateChampionshipOptionsMenu(*options_popup, p_gui->GetInputRecord(0));
            // The popup's back answer is not handled here; OnBack closes it.
            if (answer == qcChampionshipOptionsPopup::kChangeBlade ||
                answer == qcChampionshipOptionsPopup::kChangeOptions) {
                const bool blade = answer == qcChampionshipOptionsPopup::kChangeBlade;
                p_gui->PushScreen(blade ? kScreenSingleplayer : kScreenOptions, false);
                m_pushedSelectScreen = blade;
                // The level is restored and the popup hidden before the pushed screen takes over,
                // so coming back finds the list that was open.
                menu_level = saved_menu_level;
                qcChampionshipOptionsPopup::ShowChampionshipOptionsMenu(false, *options_popup);
            }
        }
    }
    ShowNextNotice();
}

void qcEventSelectScreen::Darken()
{
    if (p_gui != nullptr) {
        p_gui->DarkenPass();
    }
}

// Drawing order matters: the lists first, then the dark layer, then the popup above it.
void qcEventSelectScreen::Render(float dt, int state, float fade)
{
    qiScreen::Render(dt, state, fade);
    if (options_popup != nullptr && options_popup->menu != nullptr && menu_level == kPopup) {
        Darken();
        qcChampionshipOptionsPopup::DrawChampionshipOptionsMenu(*options_popup);
    }
    // Also covers the frames in which a notice or the save is due but no box is open yet.
    if (dialog_state == 0 && (notice_queue.count != 0 || results_entered)) {
        Darken();
    }
}

/*
 * Lists the replay saves on a tape and plays or deletes the selected one. RebuildList turns each
 * save into an entry whose tag is the save's name, and accepting, deleting and the message texts
 * work from that tag. A delete runs from Update, which opens the question, through
 * OnMessageBoxConfirm, which removes the save and rebuilds the list. dialog_state tells which box
 * is open, and remembered_index carries the tape position across rebuilds and visits.
 */
#include "screens/gallery/qcReplaySelectScreen.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "client/session/qsReplayRequest.h"
#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/ScreenInput.h"
#include "screens/gallery/GallerySupport.h"
#include "screens/gallery/qsReplayInfo.h"
#include "services/storage/FiStorageDevice.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_CLASS(qcReplaySelectScreen, qcScreenBase, GetGameModule) {}

using namespace GallerySupport;

qcReplaySelectScreen::qcReplaySelectScreen()
{
    AddTitleAndTape(*this, "gui_gallery_replay", title_widget, tape_widget);
}

// Reads the saves afresh each time, so the tape follows what is on the device. Without a storage
// device the list is empty and the tape shows the same texts as for no replays.
void qcReplaySelectScreen::RebuildList()
{
    if (tape_widget == nullptr) {
        return;
    }
    qcTapeMenuWidget& tape = *tape_widget;
    tape.Clear();
    const u32 region = GetGameRegion();
    for (const qsListedReplay& save : ListReplaySaves(p_gui != nullptr ? p_gui->GetStorage() : nullptr)) {
        if (save.readable) {
            AddReplayEntry(tape, save.name, ReplayEntryText(save.info, region), ReplayFilm(save.info),
                           qsTapeMenuEntry::kPlain);
        } else {
            // The shaded state is what makes OnAccept refuse the entry; the delete path does not
            // look at it.
            AddReplayEntry(tape, save.name, TextNaming("unable_to_load_file", '<', '>', save.name), FcString(),
                           qsTapeMenuEntry::kShaded);
        }
    }
    tape.hint_accept = FcString("gui_select");
    tape.hint_back = FcString("gui_back");
    // This branch must return, because the code at the end reads the selected entry without a null
    // test.
    if (tape.GetCount() == 0) {
        tape.hint_extra = FcString();
        tape.text = Wide(Localised("no_replays"));
        tape.sub_text = Wide(Localised("no_replays_sub"));
        return;
    }
    tape.hint_extra = FcString("gui_delete_x");
    tape.Sort(0);
    // The index may be out of date after a delete: with three entries and index 2 remembered, two
    // remain, 2 < 2 fails and no scroll is made.
    if (remembered_index < tape.GetCount()) {
        tape.ScrollTo(remembered_index);
    }
    const qsTapeMenuEntry* selected = tape.RingEntryFromNewest(tape.selected);
    // The caption is copied from the entry here because the scroll above may have been skipped.
    tape.text = selected->title;
    tape.sub_text = selected->sub_title;
}

void qcReplaySelectScreen::OnEnter(qcGUIVideoQueue* videos)
{
    RebuildList();
}

bool qcReplaySelectScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    return tape_widget != nullptr && tape_widget->OnDirection(direction, controller, AcceptState(record));
}

FcString qcReplaySelectScreen::SelectedName() const
{
    const qsTapeMenuEntry* entry = tape_widget != nullptr ? tape_widget->RingEntryFromNewest(tape_widget->selected) : nullptr;
    // The tag is a wide string; an empty name is returned when nothing is selected.
    return entry != nullptr ? Narrow(entry->tag, 1024) : FcString();
}

int qcReplaySelectScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    if (tape_widget == nullptr || tape_widget->GetCount() == 0) {
        return 1;
    }
    const qsTapeMenuEntry* entry = tape_widget->RingEntryFromNewest(tape_widget->selected);
    // Unreadable saves are refused before a request is built.
    if (entry->state == qsTapeMenuEntry::kShaded) {
        return 2;
    }
    // Stored before playback starts, so that the next RebuildList can scroll back to this replay.
    remembered_index = SelectedIndex(*tape_widget);
    qsReplayRequest request;
    request.name = entry->tag;
    request.from_file = 0;
    request.attract = 0;
    request.port = p_gui != nullptr ? p_gui->locked_port : -1;
    qcClientApp* app = GetClientApp();
    qcClient* client = app != nullptr ? app->GetClient() : nullptr;
    // The front end is left only after the client has taken the request. On failure the screen
    // stays and shows a notice naming the save.
    if (client == nullptr || !client->PlayReplay(request)) {
        ShowLoadFailedMessage(Narrow(entry->tag, 1024));
        return 2;
    }
    LeaveFrontEndForRace(p_gui);
    return 2;
}

void qcReplaySelectScreen::ShowLoadFailedMessage(const FcString& name)
{
    // A box that is still open is closed before the new one takes its place.
    CloseMessageBox();
    if (p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    box->ShowNotice(Localised("gui_load_failed"), TextNaming("unable_to_load_file", '<', '>', name),
                    Localised("gui_continue"), qcMessageWidget::kNoPicture, 0, 0, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    dialog_state = kLoadFailedNotice;
}

// Needs p_gui to be set; Update, its caller, checks that along with the tape and its count.
void qcReplaySelectScreen::OpenDeleteQuestion()
{
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    box->ShowQuestion(Localised("are_you_sure"), TextNaming("gui_delete_content", '{', '}', SelectedName()),
                      Localised("gui_confirm"), Localised("gui_cancel"), qcMessageWidget::kNoPicture, 0, 15, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    // Set so that OnMessageBoxConfirm can tell this question from the load failure notice.
    dialog_state = kDeleteQuestion;
}

void qcReplaySelectScreen::Update(float dt, int state, float fade)
{
    if (p_gui != nullptr && tape_widget != nullptr) {
        for (u32 i = 0; i < qcGUI::kLocalRecords; ++i) {
            const qsLocalPlayer* record = p_gui->GetInputRecord(i);
            if (record == nullptr || record->controller == nullptr) {
                continue;
            }
            const FsInputControlState& x = record->yoke.menu_x;
            // Both tests are needed: pressed alone would hold for as long as the button is down
            // and open the question again on each update.
            if (x.changed != 0 && x.pressed == 1 && tape_widget->GetCount() != 0) {
                OpenDeleteQuestion();
            }
        }
    }
    qiScreen::Update(dt, state, fade);
}

bool qcReplaySelectScreen::OnMessageBoxConfirm()
{
    // Confirming any other box, such as the load failure notice, just closes it and must not reach
    // the delete.
    if (dialog_state != kDeleteQuestion) {
        CloseMessageBox();
        return true;
    }
    CloseMessageBox();
    FiStorageDevice* storage = p_gui != nullptr ? p_gui->GetStorage() : nullptr;
    if (tape_widget == nullptr || storage == nullptr || tape_widget->GetCount() == 0) {
        return false;
    }
    // Taken before the rebuild clears the tape, so the list reopens near the deleted entry.
    remembered_index = SelectedIndex(*tape_widget);
    storage->DeleteSave(FiStorageDevice::kUserVolume, tape_widget->RingEntryFromNewest(tape_widget->selected)->tag);
    RebuildList();
    return true;
}

bool qcReplaySelectScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (tape_widget != nullptr) {
        // The screen may be entered again later, and OnEnter rebuilds the tape from nothing; the
        // index brings the selection back.
        remembered_index = SelectedIndex(*tape_widget);
    }
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

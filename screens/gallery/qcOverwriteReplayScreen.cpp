/*
 * Lets the player pick a saved replay to be overwritten by a pending replay save. The choice
 * leaves through p_gui: OnMessageBoxOverwrite stores the selected entry's tag there and clears
 * replay_save_started, while WithdrawRequest drops the request. Each message box opened here is
 * tied to this screen by p_screen, dialog_state records what it was opened for, and the
 * OnMessageBox methods act on the replies. An empty list offers nothing to choose, so dismissing
 * its notice withdraws the request and pops the screen.
 */
#include "screens/gallery/qcOverwriteReplayScreen.h"

#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "screens/base/ScreenInput.h"
#include "screens/gallery/GallerySupport.h"
#include "screens/gallery/qsReplayInfo.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_CLASS(qcOverwriteReplayScreen, qcScreenBase, GetGameModule) {}

using namespace GallerySupport;

qcOverwriteReplayScreen::qcOverwriteReplayScreen()
{
    AddTitleAndTape(*this, "gui_overwrite_replay", title_widget, tape_widget);
}

bool qcOverwriteReplayScreen::IsEmpty() const
{
    return tape_widget == nullptr || tape_widget->GetCount() == 0;
}

void qcOverwriteReplayScreen::RebuildList()
{
    if (tape_widget == nullptr) {
        return;
    }
    qcTapeMenuWidget& tape = *tape_widget;
    tape.Clear();
    const u32 region = GetGameRegion();
    for (const qsListedReplay& save : ListReplaySaves(p_gui != nullptr ? p_gui->GetStorage() : nullptr)) {
        // Unreadable saves are not offered, so the list can be empty even when saves exist.
        if (save.readable) {
            AddReplayEntry(tape, save.name, ReplayEntryText(save.info, region), ReplayFilm(save.info),
                           qsTapeMenuEntry::kPlain);
        }
    }
    tape.hint_accept = FcString("gui_overwrite");
    tape.hint_back = FcString("gui_cancel");
    tape.hint_extra = FcString();
    // Returning here keeps the lines below from reading a selected entry that does not exist.
    if (tape.GetCount() == 0) {
        tape.text = Wide(Localised("no_replays"));
        tape.sub_text = Wide(Localised("no_overwrite_replays_sub"));
        return;
    }
    tape.Sort(0);
    if (remembered_index < tape.GetCount()) {
        tape.ScrollTo(remembered_index);
    }
    // Read after Sort and ScrollTo, so the text belongs to the entry finally selected.
    const qsTapeMenuEntry* selected = tape.RingEntryFromNewest(tape.selected);
    tape.text = selected->title;
    tape.sub_text = selected->sub_title;
}

void qcOverwriteReplayScreen::OnEnter(qcGUIVideoQueue* videos)
{
    // The list comes first: IsEmpty picks the wording of the notice and, on dismissal, whether the
    // screen stays.
    RebuildList();
    if (p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    const bool empty = IsEmpty();
    box->ShowNotice(Localised(empty ? "gui_save_failed" : "gui_overwrite"),
                    Localised(empty ? "no_overwrite_replay_space" : "gui_overwrite_replays"),
                    Localised("gui_continue"), qcMessageWidget::kNoPicture, 0, 15, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    dialog_state = kExplainingNotice;
}

void qcOverwriteReplayScreen::WithdrawRequest()
{
    if (p_gui != nullptr) {
        p_gui->ClearReplaySaveRequest();
        p_gui->replay_to_overwrite = FcUnicodeString();
    }
}

bool qcOverwriteReplayScreen::OnMessageBoxDismiss()
{
    CloseMessageBox();
    if (IsEmpty()) {
        WithdrawRequest();
        if (p_gui != nullptr) {
            p_gui->PopScreen(false);
        }
    }
    return true;
}

// dialog_state changes only once a box has been handed to the GUI; without a GUI or a box the
// earlier state stands.
void qcOverwriteReplayScreen::OpenQuestion(const char* textKey, int state)
{
    if (p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    box->ShowQuestion(Localised("are_you_sure"), Localised(textKey), Localised("gui_confirm"),
                      Localised("gui_cancel"), qcMessageWidget::kNoPicture, 0, 15, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    dialog_state = state;
}

int qcOverwriteReplayScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    if (IsEmpty()) {
        return 1;
    }
    // Kept so that a later RebuildList returns to the same place, provided the list is still long
    // enough.
    remembered_index = SelectedIndex(*tape_widget);
    OpenQuestion("gui_confirm_overwrite_replay", kOverwriteQuestion);
    return 2;
}

bool qcOverwriteReplayScreen::OnMessageBoxOverwrite()
{
    if (IsEmpty() || p_gui == nullptr) {
        return false;
    }
    // The question stays open: the GUI's replay save finds the name on its
    // next update and puts its own box in place of this one.
    p_gui->replay_to_overwrite = tape_widget->RingEntryFromNewest(tape_widget->selected)->tag;
    p_gui->replay_save_started = false;
    return true;
}

bool qcOverwriteReplayScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (tape_widget != nullptr) {
        remembered_index = SelectedIndex(*tape_widget);
    }
    OpenQuestion("gui_cancel_overwrite_replay", kCancelQuestion);
    return true;
}

// Only the cancel question leads out: the screen is popped, and the request and the chosen name
// are dropped. In any other state the box just closes and the request stands; handing over a name
// to overwrite is left to OnMessageBoxOverwrite.
bool qcOverwriteReplayScreen::OnMessageBoxConfirm()
{
    if (dialog_state == kCancelQuestion) {
        if (p_gui != nullptr) {
            p_gui->PopScreen(false);
        }
        WithdrawRequest();
        CloseMessageBox();
        return true;
    }
    CloseMessageBox();
    return false;
}

bool qcOverwriteReplayScreen::OnMessageBoxKeep()
{
    CloseMessageBox();
    return true;
}

bool qcOverwriteReplayScreen::OnMessageBoxDecline()
{
    CloseMessageBox();
    return true;
}

// Leaves the screen but, unlike the confirmed cancel, does not withdraw the request.
bool qcOverwriteReplayScreen::OnMessageBoxContinue()
{
    CloseMessageBox();
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qcOverwriteReplayScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    return tape_widget != nullptr && tape_widget->OnDirection(direction, controller, AcceptState(record));
}

void qcOverwriteReplayScreen::Update(float dt, int state, float fade)
{
    // The poll runs only while a save is under way, as the left test short-circuits; a false
    // result then brings up the failure message.
    if (dialog_state == qcGUI::kDialogSaving && !PollSaveProgress()) {
        ShowSaveFailedMessage();
    }
    qiScreen::Update(dt, state, fade);
}

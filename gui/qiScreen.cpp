/*
 * Drives the widgets a screen owns and carries out the answers to its message boxes. The order in
 * which AddWidget fills the list is also the order of updating, drawing and button calls. The open
 * box is held by the GUI while dialog_state records which one this screen put up, so
 * CloseMessageBox resets both together. PollSaveProgress tells the caller how a save is going, and
 * ShowSaveFailedMessage puts up the question that follows a failure.
 */
#include "gui/qiScreen.h"

#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcStatusBarWidget.h"
#include "gui/qiWidget.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/storage/FiStorageDevice.h"

#include <cstdio>
#include <cstring>

FC_DEFINE_ABSTRACT_CLASS(qiScreen, FiObject, GetGameModule) {}

qiScreen::~qiScreen()
{
    // The array holds bare pointers, so each widget has to be destroyed here; dropping the array
    // alone would leave them alive.
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Destroy();
        }
    }
}

void qiScreen::Update(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        widget->Update(dt, state, fade);
    }
}

void qiScreen::PreRender(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        widget->PreRender(dt, state, fade);
    }
}

void qiScreen::Render(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        widget->Render(dt, state, fade);
    }
}

bool qiScreen::OnButtonY(int controller, const FsInputControlState* record)
{
    bool answer = false;
    // The loop does not stop at a widget that takes the press: answers of true, then false, give
    // false.
    for (qiWidget* widget : widgets) {
        answer = widget->OnButtonY(controller, record);
    }
    return answer;
}

bool qiScreen::OnButtonX(int controller, const FsInputControlState* record)
{
    bool answer = false;
    for (qiWidget* widget : widgets) {
        answer = widget->OnButtonX(controller, record);
    }
    return answer;
}

bool qiScreen::AddWidget(qiWidget* widget)
{
    // Null is refused before Add, so the loops over widgets can call each entry unchecked. On
    // failure p_screen stays untouched.
    if (widget == nullptr || widgets.Add(widget) == nullptr) {
        return false;
    }
    widget->p_screen = this;
    return true;
}

void qiScreen::CloseMessageBox()
{
    if (p_gui != nullptr) {
        p_gui->SetMessageBox(nullptr);
    }
    dialog_state = 0;
}

bool qiScreen::OnMessageBoxContinue()
{
    CloseMessageBox();
    return true;
}

bool qiScreen::OnMessageBoxKeep()
{
    CloseMessageBox();
    RemoveRefusedPlayers();
    return true;
}

bool qiScreen::OnMessageBoxDismiss()
{
    FiStorageDevice* storage = p_gui != nullptr ? p_gui->GetStorage() : nullptr;
    // dialog_state must be tested before CloseMessageBox sets it to 0. A non-null storage implies
    // a non-null p_gui, so blocks_short can be read directly.
    if (dialog_state == qcGUI::kDialogSpaceWarning && storage != nullptr) {
        storage->OpenStorageManager(p_gui->blocks_short);
    }
    CloseMessageBox();
    return false;
}

bool qiScreen::OnMessageBoxUnrouted()
{
    CloseMessageBox();
    return false;
}

bool qiScreen::OnMessageBoxConfirm()
{
    CloseMessageBox();
    return false;
}

bool qiScreen::OnMessageBoxDecline()
{
    CloseMessageBox();
    return false;
}

namespace {

// The free-blocks text with 219 in place of its "0": the text before the
// first "0", the number, the text after the last "0".
FcString NoFreeBlocksText()
{
    const FcString text = GetLocalisedStringRegistry().Lookup(FcString("xbox_no_free_blocks"));
    const char* chars = text.GetChars();
    const char* first = std::strchr(chars, '0');
    // Without a "0" the text is returned unchanged. Otherwise everything from the first to the
    // last "0" is replaced: "000 free" becomes "219 free", and "10 of 20" would become "1219".
    if (first == nullptr) {
        return text;
    }
    const char* last = std::strrchr(chars, '0');
    char number[16];
    std::snprintf(number, sizeof number, "%d", 219);
    return text.Left(static_cast<u32>(first - chars)) + number + FcString(last + 1);
}

}  // namespace

bool qiScreen::ShowSaveFailedMessage()
{
    CloseMessageBox();
    qcMessageWidget* box = qcMessageWidget::Create();
    // Without a GUI nobody would take the new box over, so it is destroyed here. dialog_state is
    // already 0 from the close above.
    if (box == nullptr || p_gui == nullptr) {
        if (box != nullptr) {
            box->Destroy();
        }
        return false;
    }
    const FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
    box->ShowQuestion(text.Lookup(FcString("gui_save_failed")), NoFreeBlocksText(),
                      text.Lookup(FcString("continue_no_save")), text.Lookup(FcString("xbox_free_more_blocks")),
                      qcMessageWidget::kNoPicture, 0, 15, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    // Set last, because the close at the start cleared it. Both outcomes return false, so only
    // dialog_state tells whether the question opened.
    dialog_state = qcGUI::kDialogSaveFailed;
    return false;
}

bool qiScreen::PollSaveProgress()
{
    FiStorageDevice* storage = p_gui != nullptr ? p_gui->GetStorage() : nullptr;
    if (storage == nullptr) {
        dialog_state = 0;
        return false;
    }
    // The bar is optional: without a box, or with a box that has no bar, a replay save still
    // advances and only the display is skipped.
    qcStatusBarWidget* bar = p_gui->message_box != nullptr ? p_gui->message_box->bar : nullptr;
    // With a replay object this poll itself moves the save on by calling ContinueSave; without one
    // it only reads the bar.
    if (p_gui->replay_object != nullptr) {
        float progress = 0.0f;
        const u32 status = storage->ContinueSave(progress);
        switch (status) {
        case FiStorageDevice::kSaveDone:
            if (bar != nullptr) {
                bar->progress = progress;
            }
            p_gui->ClearReplaySaveRequest();
            return true;
        case FiStorageDevice::kSaveInProgress:
            if (bar != nullptr) {
                bar->progress = progress;
            }
            return true;
        case FiStorageDevice::kSaveFailed:
            p_gui->ClearReplaySaveRequest();
            return false;
        // An unlisted status also answers false, but unlike kSaveFailed it leaves the replay save
        // request in place.
        default:
            return false;
        }
    }
    return bar != nullptr && bar->progress == 1.0f;
}

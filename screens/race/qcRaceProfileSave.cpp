#include "screens/race/qcRaceProfileSave.h"

#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcStatusBarWidget.h"
#include "gui/qiScreen.h"
#include "screens/progress/qcProgress.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/storage/FiStorageDevice.h"

namespace {

FcString Text(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

void OpenBox(qiScreen& screen, qcMessageWidget* box, int state)
{
    box->p_screen = &screen;
    screen.p_gui->SetMessageBox(box);
    screen.dialog_state = state;
}

}  // namespace

void qcRaceProfileSave::Start(qiScreen& screen)
{
    FiStorageDevice* storage = screen.p_gui != nullptr ? screen.p_gui->GetStorage() : nullptr;
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    if (storage == nullptr || record.no_profile) {
        return;
    }
    ++started;
    m_running = false;
    float progress = 0.0f;
    const u32 status = qcProfileWrapper::BeginProfileSave(storage, record, m_wrapper, m_extra)
                           ? storage->ContinueSave(progress)
                           : FiStorageDevice::kSaveFailed;
    if (status == FiStorageDevice::kSaveDone) {
        if (qcMessageWidget* open = screen.p_gui->message_box; open != nullptr && open->bar != nullptr) {
            open->bar->progress = progress;
        }
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    if (status == FiStorageDevice::kSaveInProgress) {
        // Still writing: the saving box shows how far it is until it ends.
        box->ShowProgress(Text("gui_saving"), Text("gui_saving_profile"), true, qcMessageWidget::kNoPicture, 0, 0);
        if (box->bar != nullptr) {
            box->bar->progress = progress;
        }
        OpenBox(screen, box, kDialogSaving);
        m_running = true;
        m_elapsed = 0.0f;
        return;
    }
    box->ShowProgress(Text("gui_save_failed"), Text("continue_no_save"), false, qcMessageWidget::kNoPicture, 0, 0);
    OpenBox(screen, box, kDialogSaveFailed);
}

void qcRaceProfileSave::Pump(qiScreen& screen, float dt)
{
    if (!m_running) {
        // Nothing of ours runs: the GUI's own request (a replay), if any.
        if (!screen.PollSaveProgress()) {
            screen.ShowSaveFailedMessage();
        }
        return;
    }
    FiStorageDevice* storage = screen.p_gui != nullptr ? screen.p_gui->GetStorage() : nullptr;
    if (storage == nullptr) {
        Fail(screen);
        return;
    }
    float progress = 0.0f;
    const u32 status = storage->ContinueSave(progress);
    qcStatusBarWidget* bar = screen.p_gui->message_box != nullptr ? screen.p_gui->message_box->bar : nullptr;
    if (status == FiStorageDevice::kSaveDone) {
        m_running = false;
        // A full bar answers A by itself, which closes the box.
        if (bar != nullptr) {
            bar->progress = 1.0f;
        }
        return;
    }
    m_elapsed += dt;
    if (status != FiStorageDevice::kSaveInProgress || m_elapsed > kTimeLimit) {
        Fail(screen);
        return;
    }
    if (bar != nullptr) {
        bar->progress = progress < 0.99f ? progress : 0.99f;
    }
}

void qcRaceProfileSave::Fail(qiScreen& screen)
{
    m_running = false;
    screen.ShowSaveFailedMessage();
}

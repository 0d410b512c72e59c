// The GUI manager's storage checks, replay save and player names.
#include "gui/qcGUI.h"

#include "core/containers/FcList.h"
#include "gui/qcMessageWidget.h"
#include "gui/qiScreen.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiProgressDatabase.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/storage/FiStorageDevice.h"

#include <cstdio>

namespace {

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

} // namespace

// A device set on this GUI wins over the application's; the result can be null, so callers test
// it.
FiStorageDevice* qcGUI::GetStorage() const
{
    return storage_device != nullptr ? storage_device : GetApplicationStorageDevice();
}

// blocks is filled in even when the answer is false. The history count is tested before count - 1
// serves as an index.
bool qcGUI::NeedsSpaceWarning(const qiScreen* screen, u32& blocks) const
{
    blocks = qcGUIStorage::kProfileBlocks;
    return screen != nullptr && screen->dialog_state == 0 && history.count != 0 &&
           history[history.count - 1] == kScreenProfile && space_warning_switch;
}

// Measures the room during a fade-in and raises the space question if it is due. Outside the fade,
// with event results pending or without a device, blocks_short and memory_unit_has_room keep their
// former values.
void qcGUI::CheckMemoryUnitSpace()
{
    u32 blocks = 0;
    const bool warn = NeedsSpaceWarning(current_screen, blocks);
    if (transition != kFadingIn) {
        return;
    }
    const qiProgressDatabase* progress = GetProgressDatabase();
    if (progress != nullptr && progress->AreEventResultsPending()) {
        return;
    }
    FiStorageDevice* storage = GetStorage();
    if (storage == nullptr) {
        return;
    }
    blocks_short = qcGUIStorage::GetBlocksShort(*storage);
    if (blocks_short == 0) {
        memory_unit_has_room = true;
        return;
    }
    // The measurement above is made for any screen; just the question depends on warn. The shown
    // flag is set only once a box exists, so a failed Create is tried again on a later call.
    // current_screen needs no test here because warn is false without one.
    if (warn && !space_warning_shown) {
        qcMessageWidget* box = qcMessageWidget::Create();
        if (box != nullptr) {
            box->ShowQuestion(Localised("xbox_free_more_blocks"), qcGUIStorage::FormatSpaceWarning(blocks_short),
                              Localised("continue_no_save"), Localised("xbox_free_more_blocks"),
                              qcMessageWidget::kNoPicture, 0, 0, false);
            box->p_screen = current_screen;
            SetMessageBox(box);
            current_screen->dialog_state = kDialogSpaceWarning;
            space_warning_shown = true;
        }
    }
    memory_unit_has_room = false;
}

void qcGUI::SaveReplay()
{
    FiStorageDevice* storage = GetStorage();
    if (storage == nullptr) {
        return;
    }
    // A replay picked for overwriting skips the room test, which could otherwise lead back to the
    // overwrite screen. The request is left in place on this path, so SaveReplay can be called
    // again once a name is set.
    if (replay_to_overwrite.IsEmpty() &&
        !storage->HasFreeSpace(FiStorageDevice::kUserVolume, qcGUIStorage::kReplayBlocks)) {
        PushScreen(kScreenOverwriteReplay, false);
        return;
    }
    if (current_screen == nullptr) {
        return;
    }
    FcUnicodeString used;
    replay_save_started = qcGUIStorage::BeginReplaySave(*storage, replay_to_overwrite, replay_object, replay_header,
                                                        replay_header_stream, used);
    qcMessageWidget* box = qcMessageWidget::Create();
    if (replay_save_started) {
        if (box != nullptr) {
            box->ShowProgress(qcGUIStorage::FormatSavingTitle(), Localised("xbox_dont_turn_off"), true,
                              qcMessageWidget::kNoPicture, 0, 0);
        }
        current_screen->dialog_state = kDialogSaving;
    } else {
        if (box != nullptr) {
            box->ShowNotice(Localised("gui_save_failed"), Localised("xbox_replay_save_failed"),
                            Localised("continue_no_save"), qcMessageWidget::kNoPicture, 0, 0, false);
        }
        current_screen->dialog_state = kDialogSaveFailed;
        // A failed start gives up the whole request, so another try needs RequestReplaySave first.
        // After a successful start the replay is kept, as the device has been handed it.
        ClearReplaySaveRequest();
    }
    if (box != nullptr) {
        box->p_screen = current_screen;
        SetMessageBox(box);
    }
}

// Clearing comes first and also empties replay_to_overwrite, so a name to overwrite must be set
// after this call. The replay must not be the one still held, since clearing destroys that one
// when this GUI owns it.
void qcGUI::RequestReplaySave(FiObject* replay, const qcGUIStorage::qsReplayHeader& header)
{
    ClearReplaySaveRequest();
    replay_object = replay;
    replay_header = header;
}

void qcGUI::ClearReplaySaveRequest()
{
    // A copy of the GUI shares the request without owning it.
    if (replay_object != nullptr && m_ownsShared) {
        replay_object->Destroy();
    }
    // The pointer is dropped whether or not it was owned, so a second call destroys nothing.
    replay_object = nullptr;
    replay_to_overwrite = FcUnicodeString();
    // The next request starts a save of its own.
    replay_save_started = false;
}

int qcGUI::ReadSaveHeader(const FcUnicodeString& name) const
{
    return qcGUIStorage::ReadSaveHeader(GetStorage(), name);
}

bool qcGUI::ListSavedProfiles(FcArray<FcUnicodeString>& names, FcUnicodeString& damaged) const
{
    return qcGUIStorage::ListSavedProfiles(GetStorage(), names, damaged);
}

// Online names are matched on both user and port; system link uses the local profile instead and
// ignores both arguments. If neither applies, out ends up empty.
FcString& qcGUI::GetPlayerDisplayName(FcString& out, u32 port, u64 userId) const
{
    FcString name;
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (race_settings.online != 0 && online != nullptr && !system_link && online->IsLoggedOn()) {
        for (const qsOnlinePlayerInfo& player : *online->GetLoggedOnPlayers()) {
            if (player.user_id == userId && player.port == port) {
                name = qcGUIStorage::FormatOnlineName(player.name, player.guest);
            }
        }
    }
    if (system_link) {
        // The loaded profile's name (none while it is unnamed), at most 50
        // characters.
        const qiProgressDatabase* progress = GetProgressDatabase();
        const char* profile = progress != nullptr ? progress->GetProfileName() : nullptr;
        name = FcString(profile != nullptr ? profile : "");
        if (name.GetLength() > 50) {
            name = name.Left(50);
        }
        const u32 joined = GetJoinedLocalPlayers();
        if (joined != 0) {
            // The number is added after the cut to 50 characters, so the result can be longer.
            // "Ann" with one joined player becomes "Ann2".
            char number[16];
            std::snprintf(number, sizeof number, "%u", joined + 1);
            name += number;
        }
    }
    out = name;
    return out;
}

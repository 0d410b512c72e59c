/*
 * Runs the options menu: a tape of rows, with the widgets of the selected row beside it. Edits go
 * into working_settings, a copy of the stored settings; a second A stores it in the progress
 * database, while B reloads it. RefreshRow builds the widgets through OnSelect, and Update copies
 * their values back through OnSync each frame, so the widgets must belong to the selected row.
 * Leaving with a profile starts a save that runs on while the screen fades out, and FinishSave
 * ends it before the screen goes.
 */
#include "screens/frontend/qcOptionsMenuScreen.h"

#include "gui/qcGUI.h"
#include "gui/qcGUIStorage.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcStatusBarWidget.h"
#include "screens/base/ScreenInput.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgress.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FiSoundDevice.h"
#include "services/storage/FiStorageDevice.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/options/qcControllerConfigWidget.h"
#include "widgets/options/qcDefaultCameraWidget.h"
#include "widgets/options/qcHUDDetailWidget.h"
#include "widgets/options/qcLevelAdjustWidget.h"
#include "widgets/options/qcToggleWidget.h"

#include <string>

FC_DEFINE_CLASS(qcOptionsMenuScreen, qcScreenBase, GetGameModule) {}

// Indexed by the row constants that OnSelect and OnSync switch on, so the order must match them.
// The third column becomes current_value, which is the port on controller rows; the last is the
// picture, and kControllerPicture also tells StoreSettings which rows belong to one player.
const qcOptionsMenuScreen::qsOptionEntry qcOptionsMenuScreen::kOptions[kRows] = {
    {"options_rumble", "options_rumble_sub", 0, 49},
    {"options_audio_levels", "options_audio_levels_sub", 0, 51},
    {"options_controller_config", "options_controller_config_sub", 0, kControllerPicture},
    {"options_controller_config_1", "options_controller_config_sub_1", 1, kControllerPicture},
    {"options_controller_config_2", "options_controller_config_sub_2", 2, kControllerPicture},
    {"options_controller_config_3", "options_controller_config_sub_3", 3, kControllerPicture},
    {"options_camera_shake", "options_camera_shake_sub", 0, 52},
    {"options_default_camera", "options_default_camera_sub", 0, 53},
    {"options_hud_detail", "options_hud_detail_sub", 0, 54},
    {"options_reset", "options_reset_sub", 0, 63},
};

namespace {

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

qsProgressDatabase& Record()
{
    return qcProgress::GetProgressDatabase();
}

// Passes kPlayers instead of a single player's index, the same index StoreSettings uses for the
// rows that aren't about a controller.
qsPlayerSettings CurrentSettings()
{
    qsPlayerSettings settings;
    qcProgress::GetPlayerSettings(qsProgressDatabase::kPlayers, Record(), settings);
    return settings;
}

s32 StepsOf(float level)
{
    const s32 steps = static_cast<s32>(level * 20.0f);
    return steps < 0 ? 0 : (steps > qcLevelAdjustWidget::kSteps ? qcLevelAdjustWidget::kSteps : steps);
}

} // namespace

qcOptionsMenuScreen::qcOptionsMenuScreen()
{
    title = qcTitleWidget::Create();
    if (title != nullptr) {
        title->SetText(FcString("options_title"));
        // A widget the screen won't take is destroyed here and its pointer cleared, because the
        // other methods take a non-null pointer as usable.
        if (!AddWidget(title)) {
            title->Destroy();
            title = nullptr;
        }
    }
    tape = qcTapeMenuWidget::Create();
    if (tape != nullptr) {
        SetHints(false);
        if (!AddWidget(tape)) {
            tape->Destroy();
            tape = nullptr;
        }
    }
    option_widgets.SetCapacity(20);
    profile_record = qcProfileWrapper::Create();
}

qcOptionsMenuScreen::~qcOptionsMenuScreen()
{
    DestroyOptionWidgets();
    if (profile_record != nullptr) {
        profile_record->Destroy();
    }
}

// The same two buttons mean confirm and cancel while a row is edited, select and back otherwise.
// Each change of editing has to be followed by this call, or the hints name the wrong action.
void qcOptionsMenuScreen::SetHints(bool whileEditing)
{
    if (tape == nullptr) {
        return;
    }
    // B's hint in B's place, after its button: in the middle it named no
    // key.
    tape->hint_accept = FcString(whileEditing ? "gui_confirm" : "gui_select");
    tape->hint_back = FcString(whileEditing ? "gui_cancel" : "gui_back");
    tape->hint_extra = FcString();
}

// Takes each widget off the list before destroying it, so the list doesn't hold a pointer to a
// destroyed one. Null entries are just dropped.
void qcOptionsMenuScreen::DestroyOptionWidgets()
{
    while (option_widgets.count != 0) {
        qiWidget* widget = option_widgets[option_widgets.count - 1];
        --option_widgets.count;
        if (widget != nullptr) {
            widget->Destroy();
        }
    }
}

// Gives the selected row as an index into kOptions, or 0 when there is no tape or it is empty.
u32 qcOptionsMenuScreen::SelectedRow() const
{
    if (tape == nullptr || tape->GetCount() == 0) {
        return 0;
    }
    // The tape counts its selection from the newest entry.
    const u32 fromFirst = tape->GetCount() - 1 - tape->selected;
    // With ten entries, selected 9 is row 0 and selected 0 is row 9. The subtraction is unsigned,
    // so a selection past the count wraps to a huge number and ends up as row 0 too.
    return fromFirst < kRows ? fromFirst : 0;
}

// True when the controller on this port is the one the GUI is locked to, found by comparing record
// pointers. An empty port or a GUI with no locked record gives false.
bool qcOptionsMenuScreen::IsMenuControllerPort(s32 port) const
{
    const s32 record = ControllerRecordForPort(port);
    return record >= 0 && p_gui != nullptr && p_gui->locked_record != nullptr &&
           p_gui->GetInputRecord(static_cast<u32>(record)) == p_gui->locked_record;
}

// Searches the local records for the one on this port and returns its index, or -1 if there is
// none. Port and record index are separate numbers, so one can't stand in for the other.
s32 qcOptionsMenuScreen::ControllerRecordForPort(s32 port) const
{
    for (u32 i = 0; i < qcGUI::kLocalRecords; ++i) {
        const qsLocalPlayer* record = p_gui != nullptr ? p_gui->GetInputRecord(i) : nullptr;
        if (RecordPort(record) == port) {
            return static_cast<s32>(i);
        }
    }
    return -1;
}

// Plays the working levels at once, before they are stored, so an edit can be heard. Cancelling
// therefore has to call this again after reloading the settings.
void qcOptionsMenuScreen::ApplyVolumes() const
{
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->SetVolume(0, working_settings.audio_levels_effects);
        sound->SetVolume(2, working_settings.audio_levels_music);
        sound->SetVolume(1, working_settings.audio_levels_speech);
    }
}

// Does two jobs, chosen by building. When it is false, the call only tells whether the row can be
// used, which is cheap enough for every row each frame; when it is true, the option widgets are
// also replaced by those of this row. The port is read from current_value, not from the row, so
// callers must set that first.
bool qcOptionsMenuScreen::OnSelect(u32 row)
{
    const bool controllerRow = row >= kFirstController && row <= kLastController;
    const bool available = !controllerRow || ControllerRecordForPort(current_value) >= 0;
    if (!building) {
        return available;
    }
    DestroyOptionWidgets();
    // Hands the widget to option_widgets, which owns it from then on. A null widget is ignored,
    // and one the list can't take is destroyed at once so that it doesn't leak.
    auto add = [this](qiWidget* widget) {
        if (widget == nullptr) {
            return;
        }
        widget->p_screen = this;
        if (option_widgets.Add(widget) == nullptr) {
            widget->Destroy();
        }
    };
    auto toggle = [&](const char* label, bool value) {
        qcToggleWidget* w = qcToggleWidget::Create();
        if (w != nullptr) {
            w->SetText(FcString(label));
            w->value = value;
        }
        add(w);
    };
    switch (row) {
    case kRumble:
        toggle("options_rumble", working_settings.vibration);
        break;
    case kAudioLevels: {
        struct sSlider {
            const char* label;
            float level;
            const char* cue;
            float interval;
        };
        const sSlider sliders[] = {
            {"options_adjust_audio_effects", working_settings.audio_levels_effects, "example_effect", 0.4f},
            {"options_adjust_audio_music", working_settings.audio_levels_music, nullptr, 0.0f},
            {"options_adjust_audio_speech", working_settings.audio_levels_speech, "example_speech", 1.6f},
        };
        FiSoundDevice* sound = GetSoundDevice();
        for (const sSlider& s : sliders) {
            qcLevelAdjustWidget* w = qcLevelAdjustWidget::Create();
            if (w != nullptr) {
                w->SetText(FcString(s.label));
                // The slider works in whole steps, and level_value is worked out from the rounded
                // step so that the two agree: 0.33 shows as step 6 and 0.30.
                w->level = StepsOf(s.level);
                w->level_value = static_cast<float>(w->level) * 0.05f;
                // A slider without a cue, such as music, or a missing sound device gives -1 in
                // place of a sound.
                w->cue = s.cue != nullptr && sound != nullptr
                             ? static_cast<s32>(sound->FindSound(FcString("audio/gui"), FcString(s.cue)))
                             : -1;
                w->cue_interval = s.interval;
            }
            add(w);
        }
        ApplyVolumes();
        break;
    }
    case kCameraShake:
        toggle("options_camera_shake", working_settings.camera_shake);
        break;
    case kDefaultCamera:
        if (qcDefaultCameraWidget* w = qcDefaultCameraWidget::Create()) {
            w->value = static_cast<s32>(working_settings.default_camera);
            add(w);
        }
        break;
    case kHudDetail:
        if (qcHUDDetailWidget* w = qcHUDDetailWidget::Create()) {
            w->value = static_cast<s32>(working_settings.hud_detail);
            add(w);
        }
        break;
    // No widgets here: OnSync opens the question once the row is being edited.
    case kReset:
        break;
    default:
        if (controllerRow) {
            if (qcControllerConfigWidget* w = qcControllerConfigWidget::Create()) {
                const s32 record = ControllerRecordForPort(current_value);
                qsPlayerSettings shown;
                // With no controller on the port, the widget shows the settings of player 0. The
                // row is still reported as unavailable.
                qcProgress::GetPlayerSettings(record >= 0 ? static_cast<u32>(record) : 0, Record(), shown);
                w->configuration = static_cast<s32>(shown.controller_config);
                w->port = static_cast<u32>(current_value);
                w->menu_controller = IsMenuControllerPort(current_value);
                add(w);
            }
        }
        break;
    }
    return available;
}

// Copies the values of the row's widgets into working_settings and sets their focus from editing.
// The casts are unchecked, so option_widgets must hold what OnSelect built for this same row; that
// is why a change of selection calls RefreshRow at once.
void qcOptionsMenuScreen::OnSync(u32 row)
{
    auto toggleValue = [this](bool& field) {
        if (option_widgets.count != 0) {
            auto* w = static_cast<qcToggleWidget*>(option_widgets[0]);
            field = w->value;
            w->focused = editing;
        }
    };
    switch (row) {
    case kRumble:
        toggleValue(working_settings.vibration);
        break;
    case kCameraShake:
        toggleValue(working_settings.camera_shake);
        break;
    case kAudioLevels:
        for (u32 i = 0; i < option_widgets.count; ++i) {
            auto* w = static_cast<qcLevelAdjustWidget*>(option_widgets[i]);
            w->focused = editing && static_cast<s32>(i) == focus_index;
        }
        // Levels are copied only while editing, because the sliders round: merely resting on this
        // row would otherwise turn a stored 0.33 into 0.30. The count guards the three fixed
        // indexes if a slider couldn't be made.
        if (editing && option_widgets.count == 3) {
            float* levels[3] = {&working_settings.audio_levels_effects, &working_settings.audio_levels_music,
                                &working_settings.audio_levels_speech};
            for (u32 i = 0; i < 3; ++i) {
                *levels[i] = static_cast<float>(static_cast<qcLevelAdjustWidget*>(option_widgets[i])->level) * 0.05f;
            }
            ApplyVolumes();
        }
        break;
    case kDefaultCamera:
    case kHudDetail:
        if (option_widgets.count != 0) {
            // Both choosers are handled through their common base, since only the value and the
            // focus are needed; the row decides which setting receives it.
            auto* w = static_cast<qiPictureChooserWidget*>(option_widgets[0]);
            (row == kDefaultCamera ? working_settings.default_camera : working_settings.hud_detail) =
                static_cast<u32>(w->value);
            w->focused = editing;
        }
        break;
    case kReset:
        if (!editing) {
            break;
        }
        // The first sync while editing opens the question and stops there; later ones poll it for
        // an answer.
        if (option_widgets.count == 0) {
            qcMessageWidget* question = qcMessageWidget::Create();
            if (question != nullptr) {
                question->ShowQuestion(Localised("are_you_sure"), Localised("options_reset_sub"),
                                       Localised("options_reset"), Localised("gui_cancel"),
                                       qcMessageWidget::kNoPicture, 0, 15, false);
                question->p_screen = this;
                if (option_widgets.Add(question) == nullptr) {
                    question->Destroy();
                }
            }
            break;
        }
        // Any connected controller may answer. The count is tested again on each pass because an
        // answer destroys the question, and the next controller would then read a widget that is
        // gone.
        for (u32 i = 0; i < qcGUI::kLocalRecords; ++i) {
            const qsLocalPlayer* record = p_gui != nullptr ? p_gui->GetInputRecord(i) : nullptr;
            if (record == nullptr || record->controller == nullptr || option_widgets.count == 0) {
                continue;
            }
            const int answer = static_cast<qcMessageWidget*>(option_widgets[0])->PollAnswer(record->yoke);
            if (answer == qcMessageWidget::kFirstButton) {
                qcProgress::ResetPlayerSettings(Record());
                // The working copy is reloaded after the reset, or it would still hold the old
                // values and the volumes applied below would be the old ones.
                working_settings = CurrentSettings();
                DestroyOptionWidgets();
                ApplyVolumes();
            } else if (answer == qcMessageWidget::kSecondButton) {
                DestroyOptionWidgets();
            }
        }
        break;
    default:
        if (row >= kFirstController && row <= kLastController && option_widgets.count != 0) {
            auto* w = static_cast<qcControllerConfigWidget*>(option_widgets[0]);
            working_settings.controller_config = static_cast<u32>(w->configuration);
            w->focused = editing;
            // A controller unplugged during its own edit ends the edit, so that the player isn't
            // left in a row that can no longer be used.
            if (editing && ControllerRecordForPort(static_cast<s32>(w->port)) < 0) {
                editing = false;
                w->focused = false;
                SetHints(false);
            }
            // Renewed on each sync, because the locked controller can change while the row is
            // selected: its row gets a title of its own, the others keep theirs from kOptions.
            if (tape != nullptr) {
                const bool menuController = IsMenuControllerPort(static_cast<s32>(w->port));
                w->menu_controller = menuController;
                tape->SetText(FcString(menuController ? "controller_config_current_player_one" : kOptions[row].title_key));
            }
        }
        break;
    }
}

// Rebuilds the widgets for the selected row. building is true for this one call only; left on, the
// availability pass in Update would destroy and rebuild widgets for every row each frame.
void qcOptionsMenuScreen::RefreshRow()
{
    const u32 row = SelectedRow();
    current_value = kOptions[row].value;
    building = true;
    const bool available = OnSelect(row);
    building = false;
    if (!available && tape != nullptr) {
        if (qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
            entry->state = qsTapeMenuEntry::kShaded;
        }
    }
}

// Fills the tape from kOptions in row order, so the first row is the oldest entry, which
// SelectedRow and Update rely on when they count from the newest.
void qcOptionsMenuScreen::OnEnter(qcGUIVideoQueue* videos)
{
    building = false;
    // The clip is queued only while the queue holds five or fewer.
    if (videos != nullptr && videos->count <= 5) {
        videos->Enqueue(false, FcString("videos/options"), 1, 1);
    }
    editing = false;
    SetHints(false);
    if (tape != nullptr) {
        tape->Clear();
        for (u32 row = 0; row < kRows; ++row) {
            current_value = kOptions[row].value;
            const u32 state = OnSelect(row) ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kShaded;
            AddTapeMenuItem(*tape, kOptions[row].picture, nullptr, kOptions[row].title_key, kOptions[row].sub_key, "",
                            "", state);
        }
        tape->ScrollTo(0);
    }
    // Must come before RefreshRow, which sets up the new widgets from these settings.
    working_settings = CurrentSettings();
    RefreshRow();
}

// Puts the stored controller configurations into effect on the connected controllers. It reads the
// database, not working_settings, so a cancelled edit has no effect here.
void qcOptionsMenuScreen::OnLeave(qcGUIVideoQueue* videos)
{
    const qsProgressDatabase& record = Record();
    for (u32 i = 0; i < qcGUI::kLocalRecords; ++i) {
        qsLocalPlayer* local = p_gui != nullptr ? p_gui->GetInputRecord(i) : nullptr;
        if (local != nullptr && local->controller != nullptr) {
            local->controller->SelectConfiguration(record.player_settings[i].controller_config);
        }
    }
}

void qcOptionsMenuScreen::Update(float dt, int state, float fade)
{
    qiScreen::Update(dt, state, fade);
    // The option widgets are kept outside the screen's own widget list, so Update and Render have
    // to pass the calls on themselves.
    for (qiWidget* widget : option_widgets) {
        if (widget != nullptr) {
            widget->Update(dt, state, fade);
        }
    }
    // Shades or clears every row each frame, so plugging in or removing a controller shows at
    // once. building is false here, so OnSelect only answers. Row 0 of ten is entry 9 from the
    // newest.
    if (tape != nullptr && tape->GetCount() == kRows) {
        // The loop overwrites current_value for each row; the old value is put back once the
        // selected row is synced.
        const s32 kept = current_value;
        for (u32 row = 0; row < kRows; ++row) {
            current_value = kOptions[row].value;
            if (qsTapeMenuEntry* entry = tape->RingEntryFromNewest(kRows - 1 - row)) {
                entry->state = OnSelect(row) ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kShaded;
            }
        }
        const u32 selected = SelectedRow();
        current_value = kOptions[selected].value;
        OnSync(selected);
        current_value = kept;
    }
    // Moves a save begun by OnBack forward by one step each frame, while the screen is fading out.
    if (save_pending) {
        FiStorageDevice* storage = p_gui != nullptr ? p_gui->GetStorage() : nullptr;
        if (storage == nullptr) {
            // Nothing is left to wait for without a storage device.
            save_pending = false;
        } else if (state == static_cast<int>(qcGUI::kFadingOut) && fade <= 0.0f) {
            // The fade is over and this screen gets no more time, so the rest of the save is run
            // to its end in one go.
            FinishSave();
        } else {
            float progress = 0.0f;
            const u32 status = storage->ContinueSave(progress);
            qcMessageWidget* box = p_gui->message_box;
            if (box != nullptr && box->bar != nullptr &&
                (status == FiStorageDevice::kSaveDone || status == FiStorageDevice::kSaveInProgress)) {
                box->bar->progress = progress;
            }
            if (status == FiStorageDevice::kSaveDone) {
                save_pending = false;
            } else if (status == FiStorageDevice::kSaveFailed) {
                // With save_pending already cleared, FinishSave skips its polling, keeps its
                // initial failed status and goes straight to the notice.
                save_pending = false;
                FinishSave();
            }
        }
    }
}

// Ends a running save and reports anything but success on the screen that is shown next. Called
// with no save pending, it counts as failed, which Update uses to report a failure.
void qcOptionsMenuScreen::FinishSave()
{
    FiStorageDevice* storage = p_gui != nullptr ? p_gui->GetStorage() : nullptr;
    u32 status = FiStorageDevice::kSaveFailed;
    if (storage != nullptr && save_pending) {
        // The screen goes once it has faded out: the save must end first.
        constexpr u32 kMostPolls = 100000;
        float progress = 0.0f;
        // The limit keeps a save that doesn't end from hanging the game; one still in progress
        // after the last poll is reported as failed.
        for (u32 polls = 0; polls < kMostPolls; ++polls) {
            status = storage->ContinueSave(progress);
            if (status != FiStorageDevice::kSaveInProgress) {
                break;
            }
        }
    }
    save_pending = false;
    if (status == FiStorageDevice::kSaveDone || p_gui == nullptr) {
        return;
    }
    // The screen below is the one shown next: it carries the notice (a
    // one-button box every screen closes with A).
    const u32 below = p_gui->history.count != 0 ? p_gui->history[p_gui->history.count - 1] : qcGUI::kScreenMainMenu;
    qiScreen* screen = p_gui->GetScreen(below);
    qcMessageWidget* box = qcMessageWidget::Create();
    // If there is no screen to carry it, the box has no owner yet and must be destroyed here.
    if (screen == nullptr || box == nullptr) {
        if (box != nullptr) {
            box->Destroy();
        }
        return;
    }
    box->ShowNotice(Localised("gui_save_failed"),
                    qcGUIStorage::SpliceMarkers(Localised("xbox_no_free_blocks"), '0', '0',
                                                FcString(std::to_string(kLeaveSaveBlocks).c_str())),
                    Localised("gui_continue"), qcMessageWidget::kNoPicture, 0, 15, false);
    // Both the box and the dialog state go to the screen below, as this one is on its way out and
    // can't handle the answer.
    box->p_screen = screen;
    p_gui->SetMessageBox(box);
    screen->dialog_state = 14;
}

void qcOptionsMenuScreen::Render(float dt, int state, float fade)
{
    qiScreen::Render(dt, state, fade);
    for (qiWidget* widget : option_widgets) {
        if (widget != nullptr) {
            widget->Render(dt, state, fade);
        }
    }
}

// While editing, up and down move the focus between the row's widgets and other directions go to
// the focused widget. Otherwise the direction moves the tape.
bool qcOptionsMenuScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    if (editing) {
        if (direction == qcGUI::kUp || direction == qcGUI::kDown) {
            if (option_widgets.count < 2) {
                return false;
            }
            const s32 before = focus_index;
            focus_index += direction == qcGUI::kUp ? -1 : 1;
            const s32 last = static_cast<s32>(option_widgets.count) - 1;
            // Clamped, not wrapped: with three sliders, down from 2 gives 3, which is cut back to
            // 2, and the unchanged focus returns false.
            focus_index = focus_index < 0 ? 0 : (focus_index > last ? last : focus_index);
            return focus_index != before;
        }
        if (focus_index >= 0 && focus_index < static_cast<s32>(option_widgets.count)) {
            option_widgets[static_cast<u32>(focus_index)]->OnDirection(direction, controller, AcceptState(record));
        }
        return false;
    }
    if (tape == nullptr) {
        return false;
    }
    const u32 before = tape->selected;
    const bool moved = tape->OnDirection(direction, controller, AcceptState(record));
    // Rebuilt only when the selection really changed, so that a press at the end of the tape
    // leaves the widgets alone.
    if (tape->selected != before) {
        RefreshRow();
    }
    return moved;
}

// The first A starts editing the row, the second stores it. Returns 1 when the row is shaded or
// there is no entry, and 0 otherwise.
int qcOptionsMenuScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    const u32 row = SelectedRow();
    if (!editing) {
        const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
        if (entry == nullptr || entry->state != qsTapeMenuEntry::kPlain) {
            return 1;
        }
        editing = true;
        focus_index = 0;
        SetHints(true);
        return 0;
    }
    // Cleared before OnSync so that the widgets lose their focus. Slider levels aren't copied by
    // that call, so the ones stored are those from the last Update during the edit.
    editing = false;
    SetHints(false);
    current_value = kOptions[row].value;
    OnSync(row);
    StoreSettings(row);
    return 0;
}

// Passes the whole working copy to the database, under the row's own value for a controller row
// and under kPlayers for the rest. This changes memory only; the profile is saved when the screen
// is left.
void qcOptionsMenuScreen::StoreSettings(u32 row)
{
    if (kOptions[row].picture == kControllerPicture) {
        qcProgress::SetPlayerSettings(static_cast<u32>(kOptions[row].value), Record(), working_settings);
    } else {
        qcProgress::SetPlayerSettings(qsProgressDatabase::kPlayers, Record(), working_settings);
    }
}

// While editing, B drops the edit and stays on the screen. Otherwise it leaves, saving the profile
// first if there is one and a device to save it to.
bool qcOptionsMenuScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (editing) {
        editing = false;
        SetHints(false);
        const u32 row = SelectedRow();
        current_value = kOptions[row].value;
        OnSync(row);
        // Must follow OnSync, which has just copied the unwanted widget values into
        // working_settings. Reloading discards them, then the volumes and the widgets are brought
        // back in line.
        working_settings = CurrentSettings();
        ApplyVolumes();
        RefreshRow();
        return true;
    }
    FiStorageDevice* storage = p_gui != nullptr ? p_gui->GetStorage() : nullptr;
    const qsProgressDatabase& database = Record();
    // Without storage, a profile or the wrapper there is nothing to save, so the screen just
    // closes.
    if (storage == nullptr || database.no_profile || profile_record == nullptr) {
        if (p_gui != nullptr) {
            p_gui->PopScreen(false);
        }
        return true;
    }
    profile_record->CaptureFromDatabase(database);
    extra_stream.Clear();
    extra_stream.Nat32(qcProfileWrapper::kProfileMarker);
    if (storage->BeginSave(qcProfileWrapper::kVolume, database.profile_name, FcString("icon/championship.ico"),
                           FiStorageDevice::kKindGame, profile_record, extra_stream.Data(), extra_stream.Size())) {
        // Set before the screen is popped, because Update and FinishSave carry the save on only
        // while this is true.
        save_pending = true;
        OnMessageBoxContinue();
    } else {
        // The save couldn't even start, so the screen stays and asks what to do.
        OpenSaveFailed(kLeaveSaveBlocks);
    }
    return true;
}

// Replaces any open box with a question: go on without saving, or free some blocks. dialog_state
// is what lets OnMessageBoxConfirm and OnMessageBoxDismiss recognise it, so it must be set along
// with the box.
void qcOptionsMenuScreen::OpenSaveFailed(u32 blocks)
{
    CloseMessageBox();
    if (p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    box->ShowQuestion(Localised("gui_save_failed"), qcGUIStorage::FormatSaveFailure(p_gui->GetStorage(), blocks),
                      Localised("continue_no_save"), Localised("xbox_free_more_blocks"), qcMessageWidget::kNoPicture,
                      0, 15, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    dialog_state = qcGUI::kDialogSaveFailed;
}

// Asks the same question as a failed start in OnBack, but with kSaveFailedBlocks as the number of
// blocks.
bool qcOptionsMenuScreen::ShowSaveFailedMessage()
{
    OpenSaveFailed(kSaveFailedBlocks);
    return false;
}

// Closes the box and leaves the screen. OnBack also calls this directly once its save has started,
// so it must not depend on a box being open.
bool qcOptionsMenuScreen::OnMessageBoxContinue()
{
    CloseMessageBox();
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

// Goes on without saving: the settings stay changed in memory and the screen closes. In any other
// dialog state the answer is left unhandled.
bool qcOptionsMenuScreen::OnMessageBoxConfirm()
{
    if (dialog_state != qcGUI::kDialogSaveFailed) {
        return false;
    }
    CloseMessageBox();
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

// Opens the storage manager to free blocks and doesn't pop the screen, so the player can press B
// again to retry the save.
bool qcOptionsMenuScreen::OnMessageBoxDismiss()
{
    if (dialog_state != qcGUI::kDialogSaveFailed) {
        return false;
    }
    CloseMessageBox();
    if (FiStorageDevice* storage = p_gui != nullptr ? p_gui->GetStorage() : nullptr) {
        storage->OpenStorageManager(kSaveFailedBlocks);
    }
    return false;
}

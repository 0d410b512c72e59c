/*
 * Runs the menu in which a player creates, loads or deletes a saved profile, or goes on without
 * one. A single tape shows either the top menu or the list of saves, and an on-screen keyboard
 * comes up over it to take a new name. Loads and saves are only started by the button handlers;
 * Update polls the storage device until they end, then applies the loaded data or reports the
 * failure. Message boxes share dialog_state, which tells the button handlers which question is
 * being answered. The global progress database is reset on entry and filled again by a new or
 * loaded profile.
 */
#include "screens/frontend/qcProfileScreen.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "core/archive/FcMemoryInputArchive.h"
#include "core/time/FsFileTime.h"
#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIStorage.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcStatusBarWidget.h"
#include "screens/base/ScreenInput.h"
#include "screens/base/tcScreenAction.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgress.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FiSoundDevice.h"
#include "services/storage/FiStorageDevice.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/entry/qcEuropeanKeyboardWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <cstdio>

FC_DEFINE_CLASS(qcProfileScreen, qcScreenBase, GetGameModule) {}

namespace {

// The addresses of these objects also serve as row types: OnBack and OnAccept compare an entry's
// action with &sProfileSelected to tell a row of the save list from a row of the top menu.
tcScreenAction<qcProfileScreen, &qcProfileScreen::OnLoadGame> sLoadGame;
tcScreenAction<qcProfileScreen, &qcProfileScreen::OnCreateProfile> sCreateProfile;
tcScreenAction<qcProfileScreen, &qcProfileScreen::OnContinueWithoutProfile> sContinue;
tcScreenAction<qcProfileScreen, &qcProfileScreen::OnProfileSelected> sProfileSelected;
tcScreenAction<qcProfileScreen, &qcProfileScreen::OnNameEntered> sNameEntered;

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// The low byte of each character; one the fonts cannot show becomes 1.
FcString Narrow(const FcUnicodeString& text)
{
    std::string out;
    // Text past the first 100 characters is dropped, which also limits what UpperCase and
    // ContainsText see of a wide string.
    for (u32 i = 0; i < text.GetLength() && i < 100; ++i) {
        const u16 c = text.GetChars()[i];
        out.push_back(c > 0xFF ? '\1' : static_cast<char>(c));
    }
    return FcString(out.c_str());
}

// Only a to z change. An accented letter such as 0xE9 keeps its byte, so it still differs from its
// capital 0xC9.
FcString UpperCase(const FcString& text)
{
    std::string out(text.GetChars(), text.GetLength());
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return FcString(out.c_str());
}

// Going through Narrow makes this good for showing and comparing names but not for finding a save:
// a character above 0xFF is lost. Rows therefore keep the stored name in their tag.
FcUnicodeString UpperCase(const FcUnicodeString& text)
{
    return FcUnicodeString::FromString(UpperCase(Narrow(text)));
}

} // namespace

// A widget that AddWidget refuses is destroyed here and its pointer set to null, so the other
// methods test title and tape before using them.
qcProfileScreen::qcProfileScreen()
{
    title = qcTitleWidget::Create();
    if (title != nullptr && !AddWidget(title)) {
        title->Destroy();
        title = nullptr;
    }
    tape = qcTapeMenuWidget::Create();
    if (tape != nullptr) {
        tape->hint_accept = FcString("gui_select");
        tape->hint_back = FcString("gui_back");
        if (!AddWidget(tape)) {
            tape->Destroy();
            tape = nullptr;
        }
    }
}

// Only the two profile objects are released here. loaded_profile is the target of a load, and
// saving_profile is kept from one save to the next.
qcProfileScreen::~qcProfileScreen()
{
    if (loaded_profile != nullptr) {
        loaded_profile->Destroy();
    }
    if (saving_profile != nullptr) {
        saving_profile->Destroy();
    }
}

// Null when the screen has no GUI, so callers check the result before touching storage.
FiStorageDevice* qcProfileScreen::Storage() const
{
    return p_gui != nullptr ? p_gui->GetStorage() : nullptr;
}

bool qcProfileScreen::ContainsText(const FcUnicodeString& text, const char* part)
{
    return Narrow(text).Find(part) >= 0;
}

// Accepts 1 to kNameLimit characters without control codes. Spaces pass, so a name of nothing but
// spaces has to be caught by SaveNewProfile.
bool qcProfileScreen::IsAcceptableName(const FcString& name)
{
    if (name.GetLength() == 0 || name.GetLength() > kNameLimit) {
        return false;
    }
    for (u32 i = 0; i < name.GetLength(); ++i) {
        // The cast to u8 matters where char is signed: 0xE9 would otherwise be negative, fall
        // below 0x20 and be refused. As it is, 0xE9 passes while 0x85 is refused.
        const u8 c = static_cast<u8>(name.GetChars()[i]);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            return false;
        }
    }
    return true;
}

// Brings the controllers and the sound device in line with the progress database. It has to run
// after each reset or load of the database, since nothing else in this class passes those settings
// on.
void qcProfileScreen::ApplyPlayerSettings()
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    qcClientApp* app = GetClientApp();
    if (qcClient* client = app != nullptr ? app->GetClient() : nullptr) {
        for (u32 i = 0; i < qsProgressDatabase::kPlayers; ++i) {
            // A player slot without a controller is skipped, and its layout stays in the database
            // only.
            if (client->local_players[i].controller != nullptr) {
                client->local_players[i].controller->SelectConfiguration(record.player_settings[i].controller_config);
            }
        }
    }
    if (FiSoundDevice* sound = GetSoundDevice()) {
        qsPlayerSettings settings;
        qcProgress::GetPlayerSettings(qsProgressDatabase::kPlayers, record, settings);
        sound->SetVolume(0, settings.audio_levels_effects);
        sound->SetVolume(2, settings.audio_levels_music);
        sound->SetVolume(1, settings.audio_levels_speech);
    }
}

// dialog_state changes only once the box is really up. If there is no GUI or no box can be made,
// the state of the previous dialog stays.
void qcProfileScreen::OpenNotice(const FcString& titleText, const FcString& text, int state, u32 preview)
{
    if (p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    box->ShowNotice(titleText, text, Localised("gui_continue"), qcMessageWidget::kNoPicture, 0, preview, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    dialog_state = state;
}

// titleKey is looked up when given; otherwise titleText is used as it stands. The delete question
// needs the second form because its title has the profile's name spliced in.
void qcProfileScreen::OpenQuestion(const char* titleKey, const FcString& titleText, const FcString& text,
                                   const char* first, const char* second, int state)
{
    if (p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    box->ShowQuestion(titleKey != nullptr ? Localised(titleKey) : titleText, text, Localised(first),
                      Localised(second), qcMessageWidget::kNoPicture, 0, 15, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    dialog_state = state;
}

void qcProfileScreen::OnEnter(qcGUIVideoQueue* videos)
{
    CloseMessageBox();
    // Drops whatever an earlier visit was loading and clears load_pending with it, so PollStorage
    // cannot apply a stale object to the database that is reset below.
    if (loaded_profile != nullptr) {
        loaded_profile->Destroy();
    }
    loaded_profile = nullptr;
    load_pending = false;
    if (p_gui != nullptr) {
        p_gui->unlock_all = false;
    }
    if (videos != nullptr && videos->count <= 5) {
        videos->Enqueue(false, FcString("videos/Loop"), 1, 1);
    }
    if (tape != nullptr) {
        // The keyboard goes before the menu is built, so the screen starts on the top menu with
        // input going to the tape.
        keyboard_fade = 0.0f;
        keyboard_open = false;
        DestroyKeyboard();
        BuildTopMenu();
    }
    if (title != nullptr) {
        title->SetText(FcString("gui_profile_title"));
    }
    // The title bar's icon is the profile's own, not the last game mode's.
    if (p_gui != nullptr) {
        p_gui->game_type = kTitleIcon;
    }
    // Entering this screen discards the progress held in memory, so the settings are applied again
    // to put controllers and volumes back to the reset values.
    qcProgress::ResetProgressDatabase(qcProgress::GetProgressDatabase());
    ApplyPlayerSettings();
}

void qcProfileScreen::OnLeave(qcGUIVideoQueue* videos)
{
    if (p_gui != nullptr) {
        p_gui->space_warning_switch = false;
    }
}

// Rebuilds the tape from what storage holds now. The load row appears only if a saved profile was
// found, and the row for going on without saving only if the memory unit lacks room. Without
// storage it returns before clearing the tape, so the old rows stay.
void qcProfileScreen::BuildTopMenu()
{
    FiStorageDevice* storage = Storage();
    if (tape == nullptr || storage == nullptr) {
        return;
    }
    tape->Clear();
    storage->Refresh();
    // SaveNewProfile later checks a new name against this list, so it is refilled each time the
    // menu is built.
    profile_names = FcArray<FcUnicodeString>();
    FcUnicodeString damaged;
    qcGUIStorage::ListSavedProfiles(storage, profile_names, damaged);
    if (profile_names.count != 0) {
        AddTapeMenuItem(*tape, 32, &sLoadGame, "load_game", "load_game_from_mass_storage", "", "",
                        qsTapeMenuEntry::kPlain);
    }
    AddTapeMenuItem(*tape, 33, &sCreateProfile, "create_profile", "create_profile_sub", "default_text", "",
                    qsTapeMenuEntry::kPlain);
    if (p_gui != nullptr && !p_gui->memory_unit_has_room) {
        AddTapeMenuItem(*tape, 30, &sContinue, "continue_no_save", "continue_no_save_sub", "", "",
                        qsTapeMenuEntry::kPlain);
    }
    tape->ScrollTo(0);
    // B's hint stands in B's place, after its button: in the middle it
    // named no key.
    tape->hint_accept = FcString("gui_select");
    tape->hint_back = FcString("gui_back");
    tape->hint_extra = FcString();
    tape->SetText(FcString("no_entries"));
    tape->SetSubText(FcString("no_entries_sub"));
    list_shown = false;
}

// Makes one row per save, with damaged ones shaded rather than hidden, and scrolls to the latest
// readable one. It runs when the list is opened and again after a deletion. If no row results, the
// tape stays empty and the next Update brings the top menu back.
void qcProfileScreen::BuildProfileList()
{
    FiStorageDevice* storage = Storage();
    if (tape == nullptr || storage == nullptr) {
        return;
    }
    tape->Clear();
    profile_names = FcArray<FcUnicodeString>();
    storage->Refresh();
    FcList<FcUnicodeString> listed;
    storage->ListSaves(qcProfileWrapper::kVolume, FiStorageDevice::kKindGame, listed);
    const u32 region = GetGameRegion();
    FsFileTime latest{};
    bool haveLatest = false;
    u32 newest = 0;
    u32 added = 0;
    for (auto* node = listed.head; node != nullptr; node = node->Next()) {
        working_name = UpperCase(node->value);
        u8 extra[512];
        u32 blocks = 0;
        u32 extraSize = 0;
        FsFileTime time{};
        const u32 answer = storage->LoadSaveInfo(qcProfileWrapper::kVolume, node->value, FiStorageDevice::kKindGame,
                                                 blocks, time, extra, sizeof(extra), extraSize);
        u32 status = 0;
        bool readable = false;
        // The marker is the first four bytes of the save's extra data, where BeginProfileSave puts
        // it. Three bytes, or more than the 512 the buffer holds, leave readable false, and the
        // save is then shown as damaged.
        if (answer == FiStorageDevice::kInfoValid && extraSize >= 4 && extraSize <= sizeof(extra)) {
            FcMemoryInputArchive in(extra, extraSize);
            in.Nat32(&status);
            readable = !in.Failed();
        }
        // A save with this status gets no row and no entry in profile_names. Skipping the ++added
        // below keeps added equal to the next row's index.
        if (readable && status == 2) {
            continue;
        }
        profile_names.Add(working_name);
        // The row shows the upper-cased name, but loading and deleting need the name exactly as
        // storage lists it, so that one travels in the tag.
        const FcUnicodeString tag = node->value;
        if (readable && status == qcProfileWrapper::kProfileMarker) {
            // The longest text is ten digits, two spaces and the terminator, 13 bytes, so 16 are
            // enough for any u32.
            char count[16];
            std::snprintf(count, sizeof(count), " %u ", blocks);
            const FcString info =
                FormatSaveDate(time, true, region) + count + Localised(blocks == 1 ? "xbox_block" : "xbox_blocks");
            tape->AddIconEntry(kProfilePicture, &sProfileSelected, working_name, FcUnicodeString::FromString(info),
                               tag, FcString(), qsTapeMenuEntry::kPlain);
            // Damaged rows cannot become newest but still advance added, so the index matches the
            // tape. With a damaged save first, then one from day 3 and one from day 5, newest goes
            // from 0 to 1 and then to 2. If all are damaged it stays 0.
            if (!haveLatest || IsEarlierTime(latest, time)) {
                latest = time;
                haveLatest = true;
                newest = added;
            }
        } else {
            const FcString text =
                qcGUIStorage::SpliceMarkers(Localised("unable_to_load_file"), '<', '>', Narrow(working_name));
            tape->AddIconEntry(kProfilePicture, &sProfileSelected, working_name, FcUnicodeString::FromString(text),
                               tag, FcString(), qsTapeMenuEntry::kShaded);
        }
        ++added;
    }
    listed.Clear();
    tape->ScrollTo(newest);
    tape->SetText(FcString("no_profiles"));
    tape->SetSubText(FcString("no_profiles_sub"));
    if (added != 0) {
        // As the saved replays have them: B's place says back, X's delete
        // in the middle. In B's place X's "Delete" read as B's
        // ("Backspace X Delete").
        tape->hint_accept = FcString("gui_select");
        tape->hint_back = FcString("gui_back");
        tape->hint_extra = FcString("gui_delete_x");
    }
    // OnButtonX offers deletion only while this is set, which keeps X from acting on the rows of
    // the top menu.
    list_shown = added != 0;
}

bool qcProfileScreen::OnLoadGame()
{
    BuildProfileList();
    return tape != nullptr && tape->GetCount() != 0;
}

// Checks for kCreateBlocks of free space before any typing, so the player does not enter a name
// that cannot be saved. The keyboard starts with the localised player word in capitals, and
// finishing it calls OnNameEntered.
bool qcProfileScreen::OnCreateProfile()
{
    FiStorageDevice* storage = Storage();
    if (storage == nullptr || !storage->HasFreeSpace(qcProfileWrapper::kVolume, kCreateBlocks)) {
        OpenNotice(Localised("gui_not_enough_space"), Localised("gui_overwrite_profile"), kNotEnoughSpace, 12);
        return false;
    }
    const FcString preset = UpperCase(Localised("gui_player"));
    DestroyKeyboard();
    keyboard = qcEuropeanKeyboardWidget::Create();
    if (keyboard == nullptr) {
        return false;
    }
    keyboard->BeginEdit(preset);
    keyboard->on_done = &sNameEntered;
    if (!AddWidget(keyboard)) {
        keyboard->Destroy();
        keyboard = nullptr;
        return false;
    }
    // From here Update fades the keyboard in. Clearing the flag later does not remove it at once
    // but starts the fade out.
    keyboard_open = true;
    return true;
}

// Relies on dialog_state being none of the three states OnMessageBoxConfirm handles first; it then
// reaches the last branch, which opens the main menu and resets the database.
bool qcProfileScreen::OnContinueWithoutProfile()
{
    return OnMessageBoxConfirm();
}

// Takes the keyboard out of the widget list before destroying it, because Render walks that list
// and would otherwise use a dead pointer.
void qcProfileScreen::DestroyKeyboard()
{
    if (keyboard == nullptr) {
        return;
    }
    for (u32 i = 0; i < widgets.count; ++i) {
        if (widgets[i] == keyboard) {
            // The last widget fills the gap, so no others need to move. With the keyboard at index
            // 2 of 3 it is copied onto itself, and the count drops to 2.
            widgets[i] = widgets[widgets.count - 1];
            --widgets.count;
            break;
        }
    }
    keyboard->Destroy();
    keyboard = nullptr;
}

// The pointer leads into the tape's own entry. Copy the name before anything clears or rebuilds
// the tape.
const FcUnicodeString* qcProfileScreen::SelectedName() const
{
    if (tape == nullptr) {
        return nullptr;
    }
    const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
    return entry != nullptr ? &entry->tag : nullptr;
}

// Only starts the load; PollStorage follows it and ApplyLoadedProfile finishes it. The return
// value says whether a load is now running, and on failure the notice is already open.
bool qcProfileScreen::OnProfileSelected()
{
    const FcUnicodeString* selected = SelectedName();
    FiStorageDevice* storage = Storage();
    if (selected == nullptr) {
        return false;
    }
    working_name = *selected;
    if (loaded_profile != nullptr) {
        loaded_profile->Destroy();
        loaded_profile = nullptr;
    }
    // The record is left as it is until the loaded object proves to be a
    // profile: a damaged save must not leave a named profile behind whose
    // next save would overwrite it with default progress.
    if (storage != nullptr) {
        storage->Refresh();
        u32 extraSize = 0;
        if (storage->Load(qcProfileWrapper::kVolume, working_name, FiStorageDevice::kKindGame, loaded_profile,
                          nullptr, 0, extraSize) &&
            dynamic_cast<qcProfileWrapper*>(loaded_profile) != nullptr) {
            load_pending = true;
            return true;
        }
    }
    if (loaded_profile != nullptr) {
        loaded_profile->Destroy();
        loaded_profile = nullptr;
    }
    ShowLoadFailedMessage(working_name);
    return false;
}

// Returns true even when SaveNewProfile turns the name down. The keyboard then stays open for
// another try, since keyboard_open is cleared only when a save starts.
bool qcProfileScreen::OnNameEntered()
{
    if (Storage() == nullptr) {
        return false;
    }
    Storage()->Refresh();
    SaveNewProfile();
    return true;
}

// Starts a save of the database as it is at this moment, so callers set the name and no_profile
// first. The profile object and the extra data are members because the save goes on in PollStorage
// after this call returns.
bool qcProfileScreen::BeginProfileSave(u32 volume, const FcUnicodeString& name)
{
    FiStorageDevice* storage = Storage();
    if (storage == nullptr) {
        return false;
    }
    if (saving_profile == nullptr) {
        saving_profile = qcProfileWrapper::Create();
    }
    if (saving_profile == nullptr) {
        return false;
    }
    saving_profile->CaptureFromDatabase(qcProgress::GetProgressDatabase());
    // Without the clear, a second save would add its marker behind the first one and the extra
    // data would grow with each save.
    extra_stream.Clear();
    extra_stream.Nat32(qcProfileWrapper::kProfileMarker);
    return storage->BeginSave(volume, name, FcString("icon/championship.ico"), FiStorageDevice::kKindGame,
                              saving_profile, extra_stream.Data(), extra_stream.Size());
}

// Checks the typed name, asks before replacing an existing save, and only then touches the
// database, so a refused name leaves the current record alone.
void qcProfileScreen::SaveNewProfile()
{
    CloseMessageBox();
    FiStorageDevice* storage = Storage();
    if (storage == nullptr || keyboard == nullptr) {
        return;
    }
    const FcString name = keyboard->input_text;
    // The first six characters are compared in capitals, so the reserved prefix is refused however
    // it is typed.
    if (UpperCase(name.Left(6)) == FcString(kReservedPrefix)) {
        OpenNotice(Localised("gui_bad_profile_name"), Localised("cannot_use_name"), kNameOrLoadNotice);
        return;
    }
    // An empty name skips the loop and counts as blank too. Both cases return without a notice and
    // leave the keyboard up.
    bool blank = true;
    for (u32 i = 0; i < name.GetLength(); ++i) {
        blank = blank && name.GetChars()[i] == ' ';
    }
    if (blank) {
        return;
    }
    if (!IsAcceptableName(name)) {
        OpenNotice(Localised("gui_bad_profile_name"), Localised("cannot_use_name"), kNameOrLoadNotice);
        return;
    }
    const FcUnicodeString wide = FcUnicodeString::FromString(name);
    // The first pass ignores the case of a to z, so "Anna" collides with a listed "ANNA". The
    // second asks storage again and matches exactly, which finds a save that profile_names does
    // not hold.
    bool exists = false;
    for (const FcUnicodeString& listedName : profile_names) {
        exists = exists || UpperCase(listedName) == UpperCase(wide);
    }
    if (!exists) {
        FcList<FcUnicodeString> saves;
        storage->ListSaves(qcProfileWrapper::kVolume, FiStorageDevice::kKindGame, saves);
        for (auto* node = saves.head; node != nullptr && !exists; node = node->Next()) {
            exists = node->value == wide;
        }
        saves.Clear();
    }
    if (exists) {
        OpenQuestion("gui_save_exists", FcString(), Localised("gui_overwrite_warning"), "gui_overwrite", "gui_back",
                     kSaveExists);
        return;
    }
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // The reset comes first so that a new profile starts from default progress, with the name and
    // flag set on top of it.
    qcProgress::ResetProgressDatabase(record);
    record.SetProfileName(wide);
    // Must be false before OnMessageBoxContinue runs: that method reads it to choose the auto-save
    // notice over going straight to the main menu.
    record.no_profile = false;
    if (p_gui != nullptr && ContainsText(wide, kUnlockCode)) {
        p_gui->unlock_all = true;
    }
    working_name = wide;
    save_pending = BeginProfileSave(qcProfileWrapper::kVolume, wide);
    if (save_pending) {
        // Puts up the auto-save notice while the save is still running; PollStorage writes the
        // progress into the box's bar if it has one.
        OnMessageBoxContinue();
        keyboard_open = false;
    } else {
        ShowSaveFailedMessage();
    }
}

// Answers the kSaveExists question. The name is read from the keyboard again, so the keyboard must
// have stayed open behind the box; SaveNewProfile has already checked the name before asking.
bool qcProfileScreen::OnMessageBoxOverwrite()
{
    CloseMessageBox();
    FiStorageDevice* storage = Storage();
    if (storage == nullptr || keyboard == nullptr) {
        return false;
    }
    const FcString name = keyboard->input_text;
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    qcProgress::ResetProgressDatabase(record);
    const FcUnicodeString wide = FcUnicodeString::FromString(name.Left(200));
    record.SetProfileName(wide);
    record.no_profile = false;
    working_name = wide;
    storage->Refresh();
    FcArray<u32> volumes;
    storage->GetVolumes(volumes);
    // Takes the first volume that storage reports and falls back to kVolume when it reports none.
    const u32 volume = volumes.count != 0 ? volumes[0] : qcProfileWrapper::kVolume;
    save_pending = BeginProfileSave(volume, wide);
    if (save_pending) {
        OnMessageBoxContinue();
        keyboard_open = false;
        return true;
    }
    ShowSaveFailedMessage();
    return false;
}

// With a profile in use the notice comes first and its dismissal leads to the main menu; without
// one the main menu opens directly.
bool qcProfileScreen::OnMessageBoxContinue()
{
    CloseMessageBox();
    if (!qcProgress::GetProgressDatabase().no_profile) {
        OpenNotice(Localised("gui_auto_save"), Localised("gui_auto_save_sub"), kAutoSave);
    } else if (p_gui != nullptr) {
        p_gui->PushScreen(qcGUI::kScreenMainMenu, false);
    }
    return true;
}

// Last step of a successful load. Clearing list_shown stops X from offering deletion once the
// profile is in use.
bool qcProfileScreen::OnMessageBoxProceed()
{
    list_shown = false;
    CloseMessageBox();
    if (p_gui != nullptr) {
        p_gui->PushScreen(qcGUI::kScreenMainMenu, false);
    }
    return true;
}

bool qcProfileScreen::OnMessageBoxDismiss()
{
    switch (dialog_state) {
    case kAutoSave:
        CloseMessageBox();
        if (p_gui != nullptr) {
            p_gui->PushScreen(qcGUI::kScreenMainMenu, false);
        }
        return true;
    // Returning false without closing leaves the box up; this notice is closed by
    // OnMessageBoxConfirm instead.
    case kDeleteFailed:
        return false;
    case qcGUI::kDialogSpaceWarning:
        // Opens the storage manager with the number of blocks still needed and keeps the warning
        // up behind it.
        if (FiStorageDevice* storage = Storage()) {
            storage->OpenStorageManager(p_gui != nullptr ? p_gui->blocks_short : 0);
        }
        return false;
    case kNotEnoughSpace:
        CloseMessageBox();
        return true;
    default:
        return qiScreen::OnMessageBoxDismiss();
    }
}

// The return value is always false. If the player confirms, OnMessageBoxConfirm finds no special
// case for this state and takes its last branch, which resets the database that was prepared for
// the failed save.
bool qcProfileScreen::ShowSaveFailedMessage()
{
    CloseMessageBox();
    const FcString text = qcGUIStorage::FormatSaveFailure(Storage(), kProfileBlocks);
    OpenQuestion("gui_save_failed", FcString(), text, "continue_no_save", "xbox_free_more_blocks",
                 qcGUI::kDialogSaveFailed);
    return false;
}

void qcProfileScreen::ShowLoadFailedMessage(const FcUnicodeString& name)
{
    CloseMessageBox();
    OpenNotice(Localised("gui_load_failed"),
               qcGUIStorage::SpliceMarkers(Localised("unable_to_load_file"), '<', '>', Narrow(name)),
               kNameOrLoadNotice);
}

void qcProfileScreen::ContinueWithoutProfile()
{
    qcProgress::ResetProgressDatabase(qcProgress::GetProgressDatabase());
    ApplyPlayerSettings();
}

// dialog_state decides what was confirmed: a deletion, the notice of a failed deletion, or the
// space warning. Any other state means going on without a profile.
bool qcProfileScreen::OnMessageBoxConfirm()
{
    if (dialog_state == kDeleteQuestion) {
        // Closed before the deletion, since a failure opens a new box that a later close would
        // remove.
        CloseMessageBox();
        FiStorageDevice* storage = Storage();
        const FcUnicodeString* selected = SelectedName();
        if (tape != nullptr && storage != nullptr && selected != nullptr) {
            // A copy, because BuildProfileList clears the tape entry that selected points into.
            const FcUnicodeString name = *selected;
            if (storage->DeleteSave(qcProfileWrapper::kVolume, name)) {
                BuildProfileList();
            } else {
                OpenNotice(qcGUIStorage::SpliceMarkers(Localised("gui_profile_delete_failed"), '{', '}', Narrow(name)),
                           FcString(), kDeleteFailed);
            }
        }
        return true;
    }
    if (dialog_state == kDeleteFailed) {
        CloseMessageBox();
        return true;
    }
    if (dialog_state == qcGUI::kDialogSpaceWarning) {
        // When this screen is the current one it is restarted in place: the fades go back to zero
        // and OnLeave and OnEnter run in turn, which rebuilds the top menu. On another screen only
        // the box closes and the database is reset.
        if (p_gui != nullptr && p_gui->current_screen == this) {
            p_gui->transition = qcGUI::kFadingIn;
            p_gui->fade_accumulator = p_gui->second_fade_accumulator = p_gui->fade = 0.0f;
            OnLeave(p_gui->video_queue);
            OnEnter(p_gui->video_queue);
        }
        CloseMessageBox();
        ContinueWithoutProfile();
        return true;
    }
    if (p_gui != nullptr) {
        p_gui->PushScreen(qcGUI::kScreenMainMenu, false);
    }
    CloseMessageBox();
    ContinueWithoutProfile();
    return true;
}

// Steps back one level at a time: keyboard, save list, top menu, start screen. A tape without a
// selected entry is treated like the save list and gets the top menu again.
bool qcProfileScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (keyboard_open) {
        keyboard_open = false;
        return true;
    }
    const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    if (tape == nullptr || (entry != nullptr && entry->action != &sProfileSelected)) {
        if (p_gui != nullptr) {
            p_gui->BackToScreen(qcGUI::kScreenStart, false);
        }
        return true;
    }
    tape->Clear();
    BuildTopMenu();
    return true;
}

bool qcProfileScreen::OnButtonX(int controller, const FsInputControlState* record)
{
    // Testing the pointer rather than keyboard_open also blocks X while the keyboard is still
    // fading out.
    if (tape == nullptr || tape->GetCount() == 0 || !list_shown || keyboard != nullptr) {
        return qiScreen::OnButtonX(controller, record);
    }
    const FcUnicodeString* selected = SelectedName();
    const FcString name = selected != nullptr ? Narrow(*selected) : FcString();
    const FcString titleText = qcGUIStorage::SpliceMarkers(Localised("gui_delete_content"), '{', '}', name);
    OpenQuestion(nullptr, titleText, Localised("gui_delete_warning"), "gui_delete", "gui_cancel", kDeleteQuestion);
    return true;
}

bool qcProfileScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    // As long as the keyboard exists it takes all directions, even during its fade out, so the
    // tape below does not move.
    if (keyboard != nullptr) {
        return keyboard->OnDirection(direction, controller, AcceptState(record));
    }
    if (tape != nullptr) {
        return tape->OnDirection(direction, controller, AcceptState(record));
    }
    return false;
}

// Returns 0 when the press was handled and 1 when it was not.
int qcProfileScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    bool handled = false;
    if (keyboard != nullptr) {
        handled = keyboard->OnAccept(controller, AcceptState(record));
    } else if (tape != nullptr) {
        handled = tape->OnAccept(controller, AcceptState(record));
        // A damaged save refuses A; the notice says which and why.
        const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
        if (!handled && entry != nullptr && entry->action == &sProfileSelected &&
            entry->state == qsTapeMenuEntry::kShaded) {
            ShowLoadFailedMessage(entry->tag);
        }
    }
    return handled ? 0 : 1;
}

void qcProfileScreen::Render(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            // The keyboard is drawn with its own fade so it can come and go while the rest of the
            // screen stays visible.
            widget->Render(dt, state, widget == keyboard ? keyboard_fade : fade);
        }
    }
}

void qcProfileScreen::Update(float dt, int state, float fade)
{
    if (tape != nullptr) {
        tape->Update(dt, state, fade);
    }
    if (keyboard != nullptr) {
        keyboard->Update(dt, state, keyboard_fade);
        // The fade changes by elapsed seconds, so it takes one second either way. With dt 0.25 it
        // runs 0.25, 0.5, 0.75, 1; after closing it counts down and the keyboard is destroyed at
        // 0.
        keyboard_fade += keyboard_open ? dt : -dt;
        if (keyboard_fade <= 0.0f) {
            DestroyKeyboard();
        }
    }
    if (title != nullptr) {
        title->Update(dt, state, fade);
    }
    // While the whole screen fades, the keyboard follows it: at a screen fade of 0.5 it is also
    // drawn at 0.5 rather than standing out at full strength.
    if (fade < 0.98f && keyboard_fade > 0.0f) {
        keyboard_fade = fade;
    }
    keyboard_fade = keyboard_fade < 0.0f ? 0.0f : (keyboard_fade > 1.0f ? 1.0f : keyboard_fade);
    // Comes after the keyboard may have been destroyed, so the tape changes back from the typed
    // text to its selected row in the same update.
    if (tape != nullptr) {
        if (keyboard != nullptr) {
            tape->text = FcUnicodeString::FromString(keyboard->input_text);
            tape->sub_text = FcUnicodeString();
            tape->editing = true;
            tape->caret = keyboard->cursor;
        } else {
            tape->editing = false;
            if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
                tape->text = entry->title;
                tape->sub_text = entry->sub_title;
            }
            // The tape empties when the last listed save is deleted. With storage present the top
            // menu returns; without it the screen pops itself, but only if another screen lies
            // below, this one is current and no fade out is already running, so it does not pop
            // repeatedly.
            if (tape->GetCount() == 0) {
                if (Storage() != nullptr) {
                    BuildTopMenu();
                } else if (p_gui != nullptr && p_gui->history.count > 1 && p_gui->current_screen == this &&
                           state != qcGUI::kFadingOut) {
                    p_gui->PopScreen(false);
                }
            }
        }
    }
    PollStorage();
}

// Runs once the load is done. The name comes from the chosen save and is set after the saved data
// has been applied. PollStorage releases loaded_profile afterwards, so nothing may keep a pointer
// to it.
void qcProfileScreen::ApplyLoadedProfile()
{
    auto* wrapper = dynamic_cast<qcProfileWrapper*>(loaded_profile);
    if (wrapper == nullptr) {
        ShowLoadFailedMessage(working_name);
        return;
    }
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    wrapper->ApplyToDatabase(record);
    record.SetProfileName(working_name);
    record.no_profile = false;
    ApplyPlayerSettings();
    if (p_gui != nullptr && ContainsText(record.profile_name, kUnlockCode)) {
        p_gui->unlock_all = true;
    }
    OnMessageBoxProceed();
}

void qcProfileScreen::PollStorage()
{
    FiStorageDevice* storage = Storage();
    if (storage == nullptr || (!load_pending && !save_pending)) {
        return;
    }
    // If both flags are set, the load is polled first. A status that is neither in progress, done
    // nor failed changes nothing, and the next update asks again.
    const u32 status = load_pending ? storage->GetProgress(storage_progress) : storage->ContinueSave(storage_progress);
    qcMessageWidget* box = p_gui != nullptr ? p_gui->message_box : nullptr;
    if (status == FiStorageDevice::kSaveInProgress || status == FiStorageDevice::kSaveDone) {
        if (box != nullptr && box->bar != nullptr) {
            box->bar->progress = storage_progress;
        }
    }
    if (status == FiStorageDevice::kSaveFailed) {
        if (loaded_profile != nullptr) {
            loaded_profile->Destroy();
            loaded_profile = nullptr;
        }
        // The kind of operation is remembered before both flags are cleared. They are cleared
        // before the result is handled, so the same result is not handled twice.
        const bool wasLoad = load_pending;
        load_pending = false;
        save_pending = false;
        if (wasLoad) {
            ShowLoadFailedMessage(working_name);
        } else {
            ShowSaveFailedMessage();
        }
    } else if (status == FiStorageDevice::kSaveDone) {
        // A finished save needs nothing more here: the auto-save notice is already up, and
        // dismissing it opens the main menu.
        const bool wasLoad = load_pending;
        load_pending = false;
        save_pending = false;
        if (wasLoad) {
            ApplyLoadedProfile();
            if (loaded_profile != nullptr) {
                loaded_profile->Destroy();
                loaded_profile = nullptr;
            }
        }
    }
}

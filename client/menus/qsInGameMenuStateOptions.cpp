// The options menu of the in-race menu state: rumble, the three audio
// levels and camera shake with a reset to full volume, and for signed-in
// players the voice mask, friends, appearing offline, the players met and
// voice through the speakers. Every change takes effect at once.
#include "client/input/qiInputController.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "gui/qcGUI.h"
#include "gui/qcOverlayMenu.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiProgressDatabase.h"
#include "services/input/FiInputController.h"
#include "services/sound/FiSoundDevice.h"

#include <cstdio>

namespace {

// The sound device's volume categories.
constexpr u32 kEffects = 0;
constexpr u32 kSpeech = 1;
constexpr u32 kMusic = 2;

// The items' ids.
constexpr s32 kRumble = 0;
// The ids identify items and do not give their order on screen: the three audio levels, 7 to 9,
// are added before camera shake, 6.
constexpr s32 kVoiceMask = 1;
constexpr s32 kFriends = 2;
constexpr s32 kPlayers = 3;
constexpr s32 kSpeakers = 4;
constexpr s32 kAppearOffline = 5;
constexpr s32 kCameraShake = 6;
constexpr s32 kEffectsLevel = 7;
constexpr s32 kMusicLevel = 8;
constexpr s32 kSpeechLevel = 9;
constexpr s32 kReset = 10;

// The position of a key becomes the option's value, so callers' key order matters: {"options_on",
// "options_off"} makes 0 mean on.
FcArray<FcString> Texts(std::initializer_list<const char*> keys)
{
    FcArray<FcString> out;
    for (const char* key : keys) {
        out.Add(PopupMenuText(key));
    }
    return out;
}

FcArray<FcString> Percentages()
{
    FcArray<FcString> out;
    // Gives 21 texts from 0% to 100%, where index i stands for 5 * i percent. Level depends on
    // this step size.
    for (unsigned p = 0; p <= 100; p += 5) {
        // The longest text, "100%", takes five bytes with its terminator.
        char text[8];
        std::snprintf(text, sizeof text, "%u%%", p);
        out.Add(FcString(text));
    }
    return out;
}

void SetVolume(u32 category, float level)
{
    // Without a sound device the call does nothing, but the level stays in the settings record.
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->SetVolume(category, level);
    }
}

u32 PortOf(const qsLocalPlayer& slot)
{
    // A slot without a controller or device gives ~0u, which matches no real port.
    return slot.controller != nullptr && slot.controller->device != nullptr ? slot.controller->device->GetPort()
                                                                            : ~0u;
}

float Level(s32 option)
{
    // Turns an index of Percentages into a volume: option 13, shown as 65%, gives 0.65, and option
    // 20 gives 1.0.
    return static_cast<float>(option) * 0.05f;
}

}  // namespace

void BuildOptionsMenu(qsInGameMenuState& state, qcClient& client, bool fromFrontEnd, bool multiplayer)
{
    state.return_state = qsInGameMenuState::kIdle;
    state.state = qsInGameMenuState::kOptions;
    qcClientPlayer* owner = nullptr;
    for (const qsLocalPlayer& slot : client.local_players) {
        // The owner is found by player id among the local slots. If none matches, the port entry
        // below gets null, and UpdateOptionsMenu then does not open the players list.
        if (slot.player != nullptr && slot.player->pid == state.owner_player) {
            owner = slot.player;
        }
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    bool communicator = false;
    bool guest = false;
    if (online != nullptr) {
        const FcArray<qsOnlinePlayerInfo>& signedIn = *online->GetLoggedOnPlayers();
        for (u32 i = 0; i < signedIn.count; ++i) {
            // Several entries can share the owner's port, so the flags are gathered over them: a
            // single guest entry there is enough to hide the online items.
            if (signedIn[i].port == state.owner_port) {
                communicator = communicator || signedIn[i].communicator != 0;
                guest = guest || signedIn[i].guest != 0;
            }
        }
        online->StartFriendUpdates(0);
        // Lists are fetched for each port, not just the owner's, because ServicePort can send the
        // friends list to port 0. A list menu that is open is laid out again, since its contents
        // may have changed.
        for (u8 port = 0; port < qsInGameMenuState::kPorts; ++port) {
            online->GetFriendList(port, &state.port_entries[port].friend_list);
            if (state.list_menu != nullptr) {
                state.list_menu->Layout();
            }
        }
    }
    if (state.owner_port < qsInGameMenuState::kPorts) {
        state.port_entries[state.owner_port].client_player = owner;
    }
    if (state.options_menu == nullptr) {
        state.options_menu = NewPopupOverlayMenu(3);
    }
    // Falls back to slot 0 when no local pad is on the owner's port. UpdateOwnedMenu later
    // receives this index as the menu's owner.
    state.owner_index = 0;
    for (u8 i = 0; i < qcClient::kLocalSlots; ++i) {
        if (PortOf(client.local_players[i]) == state.owner_port) {
            state.owner_index = i;
        }
    }
    qcOverlayMenu* menu = state.options_menu;
    if (menu == nullptr) {
        return;
    }
    menu->owner = state.owner_index;
    SetOverlayMenuTitle(*menu, PopupMenuText(multiplayer ? "gui_mp_options" : "gui_options"));
    SetOverlayMenuHint(*menu, PopupMenuHint("gui_back", "gui_select"), false);
    // The settings items belong to a single-player race. A menu opened from the front end or in
    // multiplayer leaves them out.
    if (!fromFrontEnd && !multiplayer) {
        // The record is held by reference, so reading the profile fills the same record that
        // UpdateOptionsMenu changes. With no progress database it keeps the values it had.
        qsInRaceSettings& record = *qsInGameMenuState::s_settingsRecord(state.owner_port);
        // The profile's settings, where one is loaded, are what the menu shows.
        if (const qiProgressDatabase* progress = GetProgressDatabase()) {
            progress->ReadInRaceSettings(state.owner_port, record);
        }
        // On comes first, so a setting that is on has option 0. The speaker item below has the
        // opposite order.
        const FcArray<FcString> onOff = Texts({"options_on", "options_off"});
        const FcArray<FcString> levels = Percentages();
        menu->AddOptionItem(PopupMenuText("options_rumble"), kRumble, onOff, record.vibration ? 0 : 1);
        menu->AddOptionItem(PopupMenuText("options_adjust_audio_effects"), kEffectsLevel, levels,
                            LevelToOptionIndex(record.audio_levels_effects));
        menu->AddOptionItem(PopupMenuText("options_adjust_audio_music"), kMusicLevel, levels,
                            LevelToOptionIndex(record.audio_levels_music));
        menu->AddOptionItem(PopupMenuText("options_adjust_audio_speech"), kSpeechLevel, levels,
                            LevelToOptionIndex(record.audio_levels_speech));
        menu->AddOptionItem(PopupMenuText("options_camera_shake"), kCameraShake, onOff, record.camera_shake ? 0 : 1);
        menu->AddItem(PopupMenuText("options_reset"), kReset);
    }
    if (online != nullptr && !guest) {
        const bool voice = online->IsVoiceActive();
        const FcArray<FcString>* masks = online->GetVoiceMaskNames();
        // The mask item needs a voice session, at least one mask, and a communicator on the
        // owner's port.
        if (multiplayer && voice && masks != nullptr && masks->count != 0 && communicator) {
            FcArray<FcString> names;
            for (u32 i = 0; i < masks->count; ++i) {
                // The service gives text keys, which are looked up here. The order is kept,
                // because the chosen index is used on the service's own list later.
                names.Add(PopupMenuText((*masks)[i].GetChars()));
            }
            // The mask chosen earlier is remembered per port, so the item shows it when the menu
            // is built again.
            const u8 mask = state.owner_port < qsInGameMenuState::kPorts
                                ? state.port_entries[state.owner_port].voice_mask
                                : 0;
            menu->AddOptionItem(PopupMenuText("options_voice_mask"), kVoiceMask, names, mask);
        }
        if (online->IsLoggedOn() || online->IsSilentlySignedIn()) {
            menu->AddItem(PopupMenuText("options_friends"), kFriends);
            menu->AddOptionItem(PopupMenuText("options_appear_offline"), kAppearOffline,
                                Texts({"confirmation_no", "confirmation_yes"}),
                                online->IsAppearingOffline(state.owner_port) ? 1 : 0);
        }
        if (multiplayer && voice) {
            menu->AddItem(PopupMenuText("options_players"), kPlayers);
            // Off comes first, so here option 1 means on.
            menu->AddOptionItem(PopupMenuText("options_voice_through_speakers"), kSpeakers,
                                Texts({"options_off", "options_on"}), online->IsVoiceThroughSpeakers() ? 1 : 0);
        }
    }
    menu->Layout();
}

void qsInGameMenuState::UpdateOptionsMenu(qcClient& client, float dt)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && (online->IsLoggedOn() || online->IsSilentlySignedIn())) {
        // A silent sign-in is served on port 0, the same choice as ServicePort makes.
        online->RefreshMuteList(online->IsSilentlySignedIn() ? 0 : owner_port);
    }
    if (options_menu == nullptr) {
        return;
    }
    qcOverlayMenu& menu = *options_menu;
    s32 id = 0;
    const s32 answer = UpdateOwnedMenu(menu, menu.owner, dt, client.local_players, id);
    if (answer == qcOverlayMenu::kBack) {
        // Back ends the whole menu, not one level of it. The reference to the menu is dead after
        // the delete, so the function has to return here, once the GUI knows that no menu is open.
        state = kClosing;
        delete options_menu;
        options_menu = nullptr;
        if (client.app != nullptr && client.app->GetGUI() != nullptr) {
            client.app->GetGUI()->menu_open = false;
        }
        return;
    }
    if (answer != qcOverlayMenu::kAccepted) {
        return;
    }
    // Changes go straight into this record; the profile receives it at the end of the function.
    qsInRaceSettings& record = *s_settingsRecord(owner_port);
    // The index of the option shown by the accepted item. Plain items such as friends or reset do
    // not use it.
    const s32 option = menu.GetItemValue(id);
    switch (id) {
    case kRumble:
        // Option 1 is off, so any other value switches rumble on. Camera shake is read the same
        // way.
        record.vibration = option != 1;
        break;
    case kCameraShake:
        record.camera_shake = option != 1;
        break;
    case kEffectsLevel:
        // The index becomes a level and is heard at once: option 15, shown as 75%, sets 0.75.
        record.audio_levels_effects = Level(option);
        SetVolume(kEffects, record.audio_levels_effects);
        break;
    case kMusicLevel:
        record.audio_levels_music = Level(option);
        SetVolume(kMusic, record.audio_levels_music);
        break;
    case kSpeechLevel:
        record.audio_levels_speech = Level(option);
        SetVolume(kSpeech, record.audio_levels_speech);
        break;
    case kReset:
        // A default-constructed record replaces every setting. The menu items and the sound device
        // do not follow by themselves, so both are updated below.
        record = qsInRaceSettings();
        menu.SetItemValue(0, kCameraShake);
        menu.SetItemValue(0, kRumble);
        // The reverse of Level: 1.0 * 20 gives option 20, shown as 100%. The cast drops any
        // fraction.
        menu.SetItemValue(static_cast<s32>(record.audio_levels_effects * 20.0f), kEffectsLevel);
        menu.SetItemValue(static_cast<s32>(record.audio_levels_music * 20.0f), kMusicLevel);
        menu.SetItemValue(static_cast<s32>(record.audio_levels_speech * 20.0f), kSpeechLevel);
        SetVolume(kMusic, record.audio_levels_music);
        SetVolume(kEffects, record.audio_levels_effects);
        SetVolume(kSpeech, record.audio_levels_speech);
        break;
    case kSpeakers:
        if (online != nullptr) {
            online->SetVoiceThroughSpeakers(option != 0 ? 1 : 0);
        }
        break;
    case kAppearOffline:
        if (online != nullptr) {
            online->SetAppearOffline(owner_port, option != 0);
        }
        break;
    case kVoiceMask:
        if (owner_port < kPorts) {
            // Remembered even without the online service, so that BuildOptionsMenu can show the
            // choice again.
            port_entries[owner_port].voice_mask = static_cast<u8>(option);
        }
        if (online != nullptr) {
            const FcArray<FcString>* masks = online->GetVoiceMaskNames();
            // The names are fetched anew here, so the index is checked against the present count
            // before it is used.
            if (masks != nullptr && option >= 0 && static_cast<u32>(option) < masks->count) {
                online->SetVoiceMask((*masks)[static_cast<u32>(option)], owner_port);
            }
        }
        break;
    case kFriends:
        // The friends list opens over this menu, which is kept, so that CloseList can return to
        // it.
        OpenFriendsList(client);
        break;
    case kPlayers:
        // The players list is titled with the owner's name, so it opens only for a port that has a
        // player.
        if (owner_port < kPorts && port_entries[owner_port].client_player != nullptr) {
            OpenPlayersList(client);
        }
        break;
    default:
        break;
    }
    // The change lands in the profile's settings too, saved with it later.
    if (id == kRumble || id == kCameraShake || id == kEffectsLevel || id == kMusicLevel || id == kSpeechLevel ||
        id == kReset) {
        if (qiProgressDatabase* progress = GetProgressDatabase()) {
            // The whole record is written, including after a reset. The online items are not part
            // of it and do not reach this point.
            progress->WriteInRaceSettings(owner_port, record);
        }
    }
}

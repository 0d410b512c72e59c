/*
 * Lets the two halves of a split screen each pick a pilot and then automatic or manual gears, and
 * opens the track screen once the slots that have a controller are ready. Each slot has one tape
 * menu, refilled for whichever choice is being made, and player_stage says which choice that is.
 * OnEnter adds the local players and fills the tapes, OnAccept and OnBack move a slot through its
 * stages, and Update watches for the moment to go on. PreRender draws the band, blade and pilot of
 * each half, and Render puts the tapes or the waiting text over them. A refill clears the tape, so
 * the position in one menu has to be saved before the other is built.
 */
#include "screens/race/qcMultiplayerSelectScreenPS2.h"

#include "client/app/qcClientApp.h"
#include "client/input/qiInputController.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcTransform.h"
#include "core/maths/ScalarHelpers.h"
#include "core/random/FcRandom.h"
#include "core/text/CrcOfName.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "platform/input/PadCalls.h"
#include "screens/base/qcClientWiring.h"
#include "screens/progress/qcProgress.h"
#include "screens/race/qcRaceSetupLink.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"


FC_DEFINE_CLASS(qcMultiplayerSelectScreenPS2, qcPlayerSelectScreen, GetGameModule) {}

namespace {

constexpr s32 kMultiplayerGame = 26;
constexpr u32 kAutoGearsIcon = 56;
constexpr u32 kManualGearsIcon = 55;
constexpr u32 kVisibleRows = 10;
constexpr u32 kReadyPlayerState = 2;

// A fresh random rest of 1 to 3, in the same unit as dt, so the engine pulse does not keep a
// regular beat.
float NewWait()
{
    return FcRandom::Global()->Float(1.0f, 3.0f);
}

// A null entry counts as hidden, so a caller may read entry->state once this has returned false.
// It also means that an empty tape looks hidden; PreRender checks the count for that reason.
bool IsHidden(const qsTapeMenuEntry* entry)
{
    return entry == nullptr || entry->state == qsTapeMenuEntry::kHidden;
}

// A safe_bottom of zero is taken as no safe area being set, and the edge falls back to 95% of the
// height: 480 gives 456.
float SafeBottom(const qcClientApp* app, float height)
{
    if (app != nullptr && app->GetDisplayMode().safe_bottom != 0) {
        return static_cast<float>(app->GetDisplayMode().safe_bottom);
    }
    return height * 0.95f;
}

// Whether a safe area is set is decided by safe_bottom here too, so a safe_left of 0 is honoured
// when the bottom is set. Otherwise the margin is 5% of the width: 640 gives 32.
float SafeLeft(const qcClientApp* app, float width)
{
    if (app != nullptr && app->GetDisplayMode().safe_bottom != 0) {
        return static_cast<float>(app->GetDisplayMode().safe_left);
    }
    return width * 0.05f;
}

}  // namespace

// The title goes into widgets, while the tapes stay in player_menus, where this class updates,
// draws and destroys them itself. A tape that could not be created leaves a null place, which is
// why the other methods test for one.
qcMultiplayerSelectScreenPS2::qcMultiplayerSelectScreenPS2()
{
    if (qcTitleWidget* title = qcTitleWidget::Create()) {
        title->SetText(FcString("player_title_multi"));
        title->p_screen = this;
        widgets.Add(title);
    }
    for (u32 i = 0; i < kSlots; ++i) {
        player_menus[i] = qcTapeMenuWidget::Create();
        if (player_menus[i] != nullptr) {
            player_menus[i]->window_last = kVisibleRows;
            player_menus[i]->p_screen = this;
        }
        // BuildPilotMenu and BuildGearsMenu call Restore even before a first Save, so both
        // memories need a starting scroll.
        pilot_menu_memory[i].scroll = gears_menu_memory[i].scroll = qcTapeMenuWidget::HomeX();
    }
}

// The copy points at the same tapes as its source and is marked as not owning them, so that its
// destructor leaves them alone. Those pointers are good only for as long as the owning screen
// lives.
qcMultiplayerSelectScreenPS2::qcMultiplayerSelectScreenPS2(const qcMultiplayerSelectScreenPS2& other)
    : qcPlayerSelectScreen(other), m_ownsTapes(false)
{
    for (u32 i = 0; i < kSlots; ++i) {
        player_menus[i] = other.player_menus[i];
        player_stage[i] = other.player_stage[i];
    }
}

qcMultiplayerSelectScreenPS2::~qcMultiplayerSelectScreenPS2()
{
    if (m_ownsTapes) {
        for (qcTapeMenuWidget* tape : player_menus) {
            if (tape != nullptr) {
                tape->Destroy();
            }
        }
        for (qiWidget* widget : widgets) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
    }
    // Emptied for owners and copies alike, so that whatever runs after this body, the base
    // destructor included, finds no pointer to a widget that is destroyed or belongs to another
    // screen.
    widgets = FcArray<qiWidget*>();
}

qcClient* qcMultiplayerSelectScreenPS2::Client() const
{
    return qcClientWiring::Client();
}

// Refills the slot's tape with one entry per known blade folder. The folder name is stored as the
// entry's key, and OnAccept and PreRender pass that key to FindBlade to get back to the pilot. A
// pilot not yet unlocked is still added, but as hidden: OnAccept refuses it and PreRender darkens
// its half.
void qcMultiplayerSelectScreenPS2::BuildPilotMenu(u32 slot)
{
    qcTapeMenuWidget* tape = slot < kSlots ? player_menus[slot] : nullptr;
    if (tape == nullptr) {
        return;
    }
    tape->Clear();
    ListBladeFolders();
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    const bool unlockAll = p_gui != nullptr && p_gui->unlock_all;
    for (const FcString& folder : blade_names) {
        const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(folder);
        if (info == nullptr) {
            continue;
        }
        // The range test comes before the table is indexed, so an index of kCharacters or more
        // reads nothing and leaves the pilot hidden. With unlock_all set, neither the range nor
        // the unlock is looked at.
        const bool open = unlockAll || (info->character_index < qsChampionshipTable::kCharacters &&
                                        qcProgress::IsUnlockSatisfied(record, table.characters[info->character_index]));
        AddTapeMenuItem(*tape, info->character_icon, nullptr, info->player_name_key.GetChars(),
                        info->player_slogan_key.GetChars(), folder.GetChars(), "",
                        open ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kHidden);
    }
    tape->Sort(1);
    // Restored last, because a saved position means something only on a tape that is already
    // filled and sorted.
    pilot_menu_memory[slot].Restore(*tape);
}

// Works on the same tape as the pilot menu and clears it, so the pilot position must have been
// saved by then, as OnAccept does. The keys are "on" for automatic and "off" for manual; OnAccept
// compares against "on".
void qcMultiplayerSelectScreenPS2::BuildGearsMenu(u32 slot)
{
    qcTapeMenuWidget* tape = slot < kSlots ? player_menus[slot] : nullptr;
    if (tape == nullptr) {
        return;
    }
    tape->Clear();
    AddTapeMenuItem(*tape, kAutoGearsIcon, nullptr, "auto_gears", "auto_gears_sub", "on", "", qsTapeMenuEntry::kPlain);
    AddTapeMenuItem(*tape, kManualGearsIcon, nullptr, "manual_gears", "manual_gears_sub", "off", "",
                    qsTapeMenuEntry::kPlain);
    if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
        tape->text = entry->title;
        tape->sub_text = entry->sub_title;
    }
    gears_menu_memory[slot].Restore(*tape);
}

void qcMultiplayerSelectScreenPS2::OnEnter(qcGUIVideoQueue* videos)
{
    // Both halves play here: the keyboard is two pads, a half each, until
    // the main menu comes back.
    platform::GetPadCalls().ShareKeyboard(true);
    if (videos != nullptr) {
        videos->Stop();
    }
    if (p_gui != nullptr) {
        p_gui->game_type = kMultiplayerGame;
    }
    qcClient* client = Client();
    for (u32 i = 0; i < kSlots; ++i) {
        // Every entry starts from the pilot choice. If slots stayed ready from an earlier visit,
        // Update would push the track screen again at once.
        player_stage[i] = kChoosingPilot;
        // A slot that already has a player keeps it, so entering the screen again does not add a
        // second one.
        if (client != nullptr && client->local_players[i].player == nullptr) {
            FcString name;
            if (p_gui != nullptr) {
                p_gui->GetPlayerDisplayName(name, i, 0);
            }
            const u8 noId[8] = {};
            client->AddLocalPlayer(true, static_cast<u8>(i), 0, name, noId, 0);
        }
    }
    for (u32 i = 0; i < kSlots; ++i) {
        BuildPilotMenu(i);
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float height = device != nullptr ? static_cast<float>(device->GetHeight()) : 480.0f;
    const float bottom = SafeBottom(GetClientApp(), height);
    const s32 half = static_cast<s32>(height) / 2;
    // Each tape is placed the same distance above the foot of its half. With a height of 480 and
    // no safe area, bottom is 456 and half is 240, giving 216 and 456, both 24 above the foot.
    const float ys[kHalves] = {bottom - static_cast<float>(half), bottom};
    for (u32 i = 0; i < kHalves; ++i) {
        if (qcTapeMenuWidget* tape = player_menus[i]) {
            tape->x = 0.0f;
            tape->y = ys[i];
            tape->start[0] = tape->end[0] = 0;
            tape->start[1] = tape->end[1] = static_cast<u32>(ys[i]);
        }
    }
    if (p_gui != nullptr) {
        p_gui->FindLockedController();
    }
}

// While the screen is still in the history, as when another screen was pushed over it, the players
// are kept for the screens that follow. Once it is gone from there, they are taken off the server.
void qcMultiplayerSelectScreenPS2::OnLeave(qcGUIVideoQueue*)
{
    if (p_gui == nullptr || p_gui->IsInHistory(kScreenIndex)) {
        return;
    }
    qcClient* client = Client();
    if (client == nullptr || client->server == nullptr) {
        return;
    }
    for (const qsLocalPlayer& local : client->local_players) {
        // A removal is requested only if the client still lists this very player under its pid, so
        // a stale local pointer or a pid now held by another player removes nobody.
        if (local.player != nullptr && client->GetPlayer(local.player->pid) == local.player) {
            client->server->RemovePlayer(local.player->pid);
        }
    }
}

bool qcMultiplayerSelectScreenPS2::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    const u32 slot = static_cast<u32>(controller);
    // A negative controller becomes a huge unsigned slot and fails the range test. A ready slot
    // ignores directions, so the accepted gears entry stays selected.
    if (slot < kSlots && player_stage[slot] != kReady && player_menus[slot] != nullptr) {
        player_menus[slot]->OnDirection(direction, controller, record != nullptr ? &record->yoke.menu_a : nullptr);
    }
    return false;
}

// Returns 0 when the accept moved the slot on by one stage, and 1 when nothing changed: a missing
// player, client or tape, a pilot that is not open, or a slot that is already ready.
int qcMultiplayerSelectScreenPS2::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    const u32 slot = static_cast<u32>(controller);
    qcClient* client = Client();
    if (slot >= kSlots || record == nullptr || record->player == nullptr || client == nullptr ||
        player_menus[slot] == nullptr) {
        return 1;
    }
    qcTapeMenuWidget& tape = *player_menus[slot];
    const qsTapeMenuEntry* entry = tape.RingEntryFromNewest(tape.selected);
    if (player_stage[slot] == kChoosingPilot) {
        // IsHidden has to come first, since it also catches the null entry that the kLocked test
        // would otherwise read through.
        if (IsHidden(entry) || entry->state == qsTapeMenuEntry::kLocked) {
            return 1;
        }
        if (const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(TapeEntryKeyText(*entry))) {
            last_player_id = record->player->pid;
            client->SetLocalPlayerCharacter(last_player_id, info->character_index);
        }
        // Saved before BuildGearsMenu clears the shared tape; afterwards the pilot position could
        // no longer be read from it.
        pilot_menu_memory[slot].Save(tape);
        BuildGearsMenu(slot);
        player_stage[slot] = kChoosingGears;
        return 0;
    }
    if (player_stage[slot] == kChoosingGears) {
        last_player_id = record->player->pid;
        if (client->server != nullptr) {
            client->server->SetPlayerState(last_player_id, kReadyPlayerState);
        }
        // The key is compared rather than the position, so the order of the two entries can change
        // freely. A missing entry counts as manual.
        const bool autoGears = entry != nullptr && TapeEntryKeyText(*entry) == FcString("on");
        client->SetLocalPlayerAutoGears(last_player_id, autoGears);
        gears_menu_memory[slot].Save(tape);
        player_stage[slot] = kReady;
        return 0;
    }
    return 1;
}

// Steps the slot back one stage, refilling the tape for the stage it returns to. From the pilot
// choice the only step left is to leave the screen, and that is open just to the controller on the
// locked port. Every path returns false, including the one that pops the screen.
bool qcMultiplayerSelectScreenPS2::OnBack(int controller, qsLocalPlayer* record)
{
    const u32 slot = static_cast<u32>(controller);
    if (slot >= kSlots || player_menus[slot] == nullptr) {
        return false;
    }
    qcTapeMenuWidget& tape = *player_menus[slot];
    switch (player_stage[slot]) {
    case kReady:
        BuildGearsMenu(slot);
        player_stage[slot] = kChoosingGears;
        break;
    case kChoosingGears:
        // The same order as in OnAccept: save the gears position first, since BuildPilotMenu
        // clears the tape it is read from.
        gears_menu_memory[slot].Save(tape);
        BuildPilotMenu(slot);
        player_stage[slot] = kChoosingPilot;
        break;
    default: {
        // Any missing link in the chain gives -1. The port >= 0 test below then keeps it from
        // matching a locked_port that is itself -1.
        const s32 port = record != nullptr && record->controller != nullptr && record->controller->device != nullptr
                             ? static_cast<s32>(record->controller->device->GetPort())
                             : -1;
        if (p_gui != nullptr && port >= 0 && port == p_gui->locked_port) {
            pilot_menu_memory[slot].Save(tape);
            p_gui->PopScreen(false);
        }
        break;
    }
    }
    return false;
}

// Slots without a controller are passed over, so one player alone can go on: with a controller on
// slot 0 only and that slot ready, waited is 1 and the result is true. With no controllers at all
// waited stays 0, which keeps an unattended screen from moving on.
bool qcMultiplayerSelectScreenPS2::AllControlledReady() const
{
    const qcClient* client = Client();
    if (client == nullptr) {
        return false;
    }
    u32 waited = 0;
    for (u32 i = 0; i < kSlots; ++i) {
        const qsLocalPlayer& local = client->local_players[i];
        if (local.controller == nullptr) {
            continue;
        }
        if (local.player == nullptr || player_stage[i] != kReady) {
            return false;
        }
        ++waited;
    }
    return waited != 0;
}

// The range test guards both lookups, since 1 - half is a valid index only for halves 0 and 1.
// When both halves are ready neither shows the text.
bool qcMultiplayerSelectScreenPS2::ShowsWaitingText(u32 half) const
{
    return half < kHalves && player_stage[half] == kReady && player_stage[1 - half] != kReady;
}

// A half that is ready hides its tape, so the tape and the waiting text never share a half.
bool qcMultiplayerSelectScreenPS2::ShowsTape(u32 half) const
{
    return half < kHalves && player_stage[half] != kReady;
}

// Swings engine_pulse between 0 and 1 with a random rest at each end. The timer runs only while
// the pulse is at an end, so the travel time does not count towards the rest.
void qcMultiplayerSelectScreenPS2::UpdatePulse(float dt)
{
    ApproachTarget(pulse_rate, engine_pulse, pulse_target, dt, 2.0f, 2.0f, 0.0f, 1e30f, 0.02f, 1e30f);
    // Held within 0 and 1 so that an overshoot cannot reach the thrust channels.
    engine_pulse = engine_pulse < 0.0f ? 0.0f : (engine_pulse > 1.0f ? 1.0f : engine_pulse);
    // The low end counts as reached from 0.01 downwards, so the rest can begin without the pulse
    // having to arrive at exactly 0.
    if (engine_pulse >= 1.0f || engine_pulse <= 0.01f) {
        pulse_timer += dt;
        if (pulse_timer >= pulse_wait) {
            pulse_timer = 0.0f;
            pulse_target = engine_pulse >= 1.0f ? 0.0f : 1.0f;
            pulse_wait = NewWait();
        }
    }
}

void qcMultiplayerSelectScreenPS2::Update(float dt, int state, float fade)
{
    for (qcTapeMenuWidget* tape : player_menus) {
        if (tape != nullptr) {
            tape->Update(dt, state, fade);
        }
    }
    qiScreen::Update(dt, state, fade);
    UpdatePulse(dt);
    float throttle = 0.0f;
    float brake = 0.0f;
    if (p_gui != nullptr && p_gui->locked_record != nullptr) {
        throttle = p_gui->locked_record->yoke.throttle.value;
        brake = p_gui->locked_record->yoke.brake.value;
    }
    // The idle pulse and the player's throttle add up and are not capped: a pulse of 0.4 with a
    // throttle of 0.7 gives 1.1, which lights the afterburner and goes to the thrust channel as
    // 1.1. The channels are set once per frame from the locked record, so both halves show the
    // same engine.
    const float thrust = engine_pulse + throttle;
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->channels.Set(CrcOfName("afterburner"), thrust >= 1.0f ? 1.0f : 0.0f);
        media->channels.Set(CrcOfName("thrust"), thrust);
        media->channels.Set(CrcOfName("glow_channel"), thrust);
        media->channels.Set(CrcOfName("brakes"), brake);
    }
    yaw += 25.0f * dt;
    // One subtraction is enough as long as a frame adds less than a full turn, which at 25 per
    // unit of dt means a dt below 14.4.
    if (yaw > 360.0f) {
        yaw -= 360.0f;
    }
    // The slots stay ready after the push, so without the top screen test the track screen would
    // be pushed again on every update made while it is already on top.
    if (AllControlledReady() && p_gui != nullptr && p_gui->GetTopScreen() != static_cast<s32>(kScreenTrackSelect)) {
        p_gui->PushScreen(kScreenTrackSelect, false);
    }
}

void qcMultiplayerSelectScreenPS2::DrawBackground(float width, float height)
{
    // A band behind each half's menu: near black at its top, a grey blue
    // at its foot.
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    FsViewport whole;
    whole.width = static_cast<s32>(width);
    whole.height = static_cast<s32>(height);
    batch.Begin(whole, FcTransform());
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleList, FsPrimitiveList::kBlendAlpha);
    // As fractions of the height, so each band ends at the foot of its half: at 480 they run from
    // 96 to 240 and from 336 to 480.
    const float bands[2][2] = {{0.2f * height, 0.5f * height}, {0.7f * height, height}};
    for (const auto& band : bands) {
        const float top = band[0];
        const float foot = band[1];
        const auto upper = [&](float x) {
            batch.SetColour(0.015f, 0.015f, 0.02f, 1.0f);
            batch.SetTexCoord(0.0f, 0.0f);
            batch.AddVertex(x, top, 0.5f);
        };
        const auto lower = [&](float x) {
            batch.SetColour(0.3f, 0.3f, 0.4f, 0.8f);
            batch.SetTexCoord(0.0f, 0.0f);
            batch.AddVertex(x, foot, 0.5f);
        };
        // Two triangles that share the edge from the lower left to the upper right corner. Culling
        // is off, so their winding does not matter.
        upper(0.0f);
        lower(0.0f);
        upper(width);
        upper(width);
        lower(0.0f);
        lower(width);
    }
    batch.Flush();
    batch.End();
}

// Draws the blade and then the pilot into this half's part of the screen. Nothing is drawn while
// shown_pilot is null, as when the selected key matches no blade.
void qcMultiplayerSelectScreenPS2::DrawHalf(u32 half, float dt, float width, float height)
{
    qcGUIMediaManager* media = GetGUIMediaManager();
    const qsBladeDisplayInfo* info = shown_pilot[half];
    if (media == nullptr || info == nullptr) {
        return;
    }
    const int top = half == 0 ? 0 : static_cast<int>(height / 2.0f);
    media->SetPreviewViewport(0, top, static_cast<u32>(width), static_cast<u32>(height / 2.0f), 1.0f, 200.0f,
                              1.3333f);
    media->SetPreviewModelTransform(info->blade_preview, blade_camera, PreviewRotation(yaw, pitch, roll));
    media->RenderPreview(info->blade_preview, dt);
    media->SetPreviewViewport(0, top, static_cast<u32>(width), static_cast<u32>(height / 2.0f), 1.0f, 200.0f,
                              1.3333f);
    media->SetPreviewTransform(pilot_position, info->pilot_preview, FcMatrix3x3());
    media->RenderPreview(info->pilot_preview, dt);
}

// The order matters: the band goes down first, the models over it, and the darkening last, because
// it works on what has already been drawn.
void qcMultiplayerSelectScreenPS2::PreRender(float dt, int, float)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    const float height = device != nullptr ? static_cast<float>(device->GetHeight()) : 480.0f;
    if (device != nullptr) {
        DrawBackground(width, height);
    }
    bool darken[kHalves] = {};
    for (u32 half = 0; half < kHalves; ++half) {
        qcTapeMenuWidget* tape = player_menus[half];
        const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
        // Refreshed only during the pilot choice. Later the tape holds the "on" and "off" keys,
        // which name no pilot, so the last one chosen stays on show through the gears and ready
        // stages.
        if (player_stage[half] == kChoosingPilot) {
            shown_pilot[half] = entry != nullptr ? qcDisplayMaps::FindBlade(TapeEntryKeyText(*entry)) : nullptr;
        }
        // The count is tested because IsHidden is also true for the null entry of an empty tape.
        // Gears entries are added as plain, so a half choosing gears is not darkened.
        darken[half] = tape != nullptr && tape->GetCount() != 0 && IsHidden(entry);
        DrawHalf(half, dt, width, height);
    }
    if (device != nullptr && (darken[0] || darken[1])) {
        const FsViewport saved = device->GetViewport();
        FsViewport rows = saved;
        rows.x = 0;
        rows.width = static_cast<s32>(width);
        // One rectangle covers whichever halves need it. At a height of 480, the upper alone gives
        // y 0 and height 240, the lower alone y 240 and height 240, and both together y 0 and
        // height 480.
        rows.y = darken[0] ? 0 : static_cast<s32>(height / 2.0f);
        rows.height = darken[0] && darken[1] ? static_cast<s32>(height) : static_cast<s32>(height / 2.0f);
        device->SetViewport(rows);
        FlushGameFonts(GetGameFonts());
        // Blurred through and a quarter darker: a pilot not yet open.
        FsPostProcessSettings settings;
        settings.speed_blur = 0.2f;
        settings.defocus = 1.0f;
        settings.default_exposure = 0.75f;
        device->End3D();
        device->PostProcess(settings);
        device->PostProcess(settings);
        // Put back so that later drawing is not confined to the darkened rows.
        device->SetViewport(saved);
    }
    if (p_gui != nullptr) {
        p_gui->screen_effect = false;
    }
}

void qcMultiplayerSelectScreenPS2::Render(float dt, int state, float fade)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    const float height = device != nullptr ? static_cast<float>(device->GetHeight()) : 480.0f;
    const float left = SafeLeft(GetClientApp(), width);
    FcFont* font = GetGameFonts().Get(3);
    if (font != nullptr) {
        font->colour[0] = font->colour[1] = font->colour[2] = 1.0f;
        font->colour[3] = fade;
    }
    const FcString waiting = GetLocalisedStringRegistry().Lookup(FcString("lobby_waiting_split_screen"));
    qcGUIMediaManager* media = GetGUIMediaManager();
    for (u32 half = 0; half < kHalves; ++half) {
        qcTapeMenuWidget* tape = player_menus[half];
        if (tape == nullptr) {
            continue;
        }
        // A ready half without a font draws nothing, since ShowsTape is false for it as well. At
        // 640 by 480 with no safe area, the upper half's text starts at 32 across and 216 - 32 =
        // 184 down.
        if (ShowsWaitingText(half) && font != nullptr) {
            font->DrawText(left, tape->y - 32.0f, waiting.GetChars(), 0);
        } else if (ShowsTape(half)) {
            if (media != nullptr) {
                media->SetPreviewViewport(0, half == 0 ? 0 : static_cast<int>(height / 2.0f), static_cast<u32>(width),
                                          static_cast<u32>(height / 2.0f), 1.0f, 200.0f, 1.3333f);
            }
            tape->RenderCompact(dt, state, fade);
        }
    }
    if (media != nullptr) {
        // Back to the whole screen before the base class draws; otherwise the preview viewport
        // would still be that of the last half whose tape was shown.
        media->SetPreviewViewport(0, 0, static_cast<u32>(width), static_cast<u32>(height), 1.0f, 200.0f, 1.3333f);
    }
    qiScreen::Render(dt, state, fade);
}

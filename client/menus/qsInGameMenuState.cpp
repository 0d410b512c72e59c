// The in-race menu state: its per-frame update, the cable prompt, the timed
// online notices and the drawing of whatever it shows.
#include "client/menus/qsInGameMenuState.h"

#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qiClientApplication.h"
#include "core/object/FiClass.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qiScreen.h"
#include "gui/qsGameFonts.h"
#include "widgets/bars/qcTitleWidget.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/resource/FiResource.h"

#include <cmath>
#include <numbers>

namespace {

// A player's character number indexes the portraits loaded from this table, so reordering the
// names would give players the wrong pictures. A table shorter than kPortraits would leave null
// names for LoadResource.
const char* const kPortraitNames[qsInGameMenuState::kPortraits] = {
    "graphics/gui/lobby/zizor.fab",   "graphics/gui/lobby/sun.fab",     "graphics/gui/lobby/dodov.fab",
    "graphics/gui/lobby/vidod.fab",   "graphics/gui/lobby/zoz.fab",     "graphics/gui/lobby/deror.fab",
    "graphics/gui/lobby/ravovir.fab", "graphics/gui/lobby/dorova.fab",  "graphics/gui/lobby/verire.fab",
    "graphics/gui/lobby/vuvuzev.fab", "graphics/gui/lobby/rivu.fab",    "graphics/gui/lobby/vavezo.fab",
};

// A port from kPorts upwards is sent to the extra last record, so the index stays inside the array
// whatever number is passed.
qsInRaceSettings* RunSettingsRecord(u32 port)
{
    // One record per port and one for the current player, kept for the run
    // while no profile stands behind them.
    static qsInRaceSettings s_records[qsInGameMenuState::kPorts + 1];
    return &s_records[port < qsInGameMenuState::kPorts ? port : qsInGameMenuState::kPorts];
}

// Takes the pointer by reference and leaves it null, so a second call does nothing and the null
// tests elsewhere can tell that the menu is gone.
void DestroyMenu(qcOverlayMenu*& menu)
{
    delete menu;
    menu = nullptr;
}

// The screen or one of its ancestors has the class name.
bool IsScreenOfClass(const qiScreen* screen, const char* name)
{
    // A null screen starts the walk at null and answers false.
    for (const FiClass* c = screen != nullptr ? screen->GetClass() : nullptr; c != nullptr; c = c->GetParent()) {
        if (c->GetName() == name) {
            return true;
        }
    }
    return false;
}

// Null without an application or without its GUI; callers have to test for it.
qcGUI* GuiOf(const qcClient& client)
{
    return client.app != nullptr ? client.app->GetGUI() : nullptr;
}

bool FrontEndActive(const qcClient& client)
{
    return client.app != nullptr && client.app->IsFrontEndActive();
}

}  // namespace

// A replaceable hook for finding a port's settings; it starts out with the records kept for the
// run.
qsInRaceSettings* (*qsInGameMenuState::s_settingsRecord)(u32 port) = &RunSettingsRecord;

qsInGameMenuState::qsInGameMenuState()
{
    FiClass* texture = FiTextureImage::GetStaticClass();
    button_a = LoadResource(texture, "graphics/gui/a.fab");
    button_b = LoadResource(texture, "graphics/gui/b.fab");
    button_x = LoadResource(texture, "graphics/gui/x.fab");
    icon_font = LoadResource(FcFont::GetStaticClass(), "graphics/fonts/onlineicons.fab");
    for (u32 i = 0; i < kPortraits; ++i) {
        portraits[i] = LoadResource(texture, kPortraitNames[i]);
    }
}

qsInGameMenuState::~qsInGameMenuState()
{
    DestroyMenu(list_menu);
    DestroyMenu(options_menu);
    DestroyMenu(confirm_menu);
    DestroyMenu(cable_menu);
}

// Closing takes effect in two steps: the menus go now, while the state stays kClosing until the
// next Update reaches its switch and moves on to kIdle or to return_state. The confirmation and
// cable menus are not touched here.
void qsInGameMenuState::CloseMenus(bool toIdle)
{
    close_to_idle = toIdle ? 1 : 0;
    DestroyMenu(list_menu);
    DestroyMenu(options_menu);
    state = kClosing;
}

void qsInGameMenuState::CloseForLobby()
{
    // Passes the stored choice back in, so where the closing leads stays as it was.
    CloseMenus(close_to_idle != 0);
}

bool qsInGameMenuState::ShouldCheckLink(const qcClient& client) const
{
    const qcGUI* gui = GuiOf(client);
    if (!FrontEndActive(client) || gui == nullptr) {
        return false;
    }
    // A system link game depends on the cable on every front-end screen, so the exceptions below
    // do not apply to it.
    if (gui->system_link) {
        return true;
    }
    // An online game: not while a box is open, nor on the screens that
    // deal with the service themselves.
    return gui->race_settings.online != 0 && gui->message_box == nullptr && gui->current_screen != nullptr &&
           !IsScreenOfClass(gui->current_screen, "qcOnlineLogonScreen") &&
           !IsScreenOfClass(gui->current_screen, "qcRebootScreen");
}

void qsInGameMenuState::OpenCablePrompt()
{
    // The state is saved before it is overwritten, so that the cable's return can resume it. This
    // must not run while the prompt is already up, or kCablePrompt would be stored as its own
    // return state; Update sees to that.
    prompt_return_state = state;
    state = kCablePrompt;
    DestroyMenu(cable_menu);
    cable_menu = NewPopupOverlayMenu(3);
    // Without a menu the state remains kCablePrompt, and only the link coming back ends it.
    if (cable_menu == nullptr) {
        return;
    }
    cable_menu->AddItem(PopupMenuText("gui_cancel"), 0);
    cable_menu->owner = -1;
    SetOverlayMenuTitle(*cable_menu, PopupMenuText("sys_link_no_cable_title"));
    SetOverlayMenuHint(*cable_menu, PopupMenuText("sys_link_no_cable"), false);
    cable_menu->Layout();
}

namespace {

// Whether two friend lists show the same friends in the same states.
bool SameFriends(const FcArray<qsOnlinePlayerInfo>& a, const FcArray<qsOnlinePlayerInfo>& b)
{
    if (a.count != b.count) {
        return false;
    }
    // Entries are compared position by position, so the same friends in a different order count as
    // a change.
    for (u32 i = 0; i < a.count; ++i) {
        if (a[i].user_id != b[i].user_id || a[i].flags != b[i].flags || !(a[i].name == b[i].name)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void qsInGameMenuState::RefreshFriendLists()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return;
    }
    for (u8 port = 0; port < kPorts; ++port) {
        // A layout sends the selection back to the first item: only when
        // the list changed, not with each batch the service sends again
        // (the cursor would jump away under the player's press).
        FcArray<qsOnlinePlayerInfo>& list = port_entries[port].friend_list;
        // The old list is set aside first, because GetFriendList is handed the live one to fill.
        const FcArray<qsOnlinePlayerInfo> before = list;
        // The fetch stands first in the condition so that the list is refreshed even when no menu
        // is open.
        if (online->GetFriendList(port, &list) && list_menu != nullptr && !SameFriends(before, list)) {
            list_menu->Layout();
        }
    }
}

// Runs the parts common to all states first and then one step of the current state. A cable prompt
// opened at the top is therefore already stepped by the switch in the same frame.
void qsInGameMenuState::Update(qcClient& client, float dt)
{
    pulse_clock += dt;
    // Swings between 1 and 0 with a period of 2 pi / (8 pi / 3) = 0.75 seconds: 1 at the start, 0
    // after 0.375 seconds. It is used as an alpha by the notice glyph and the talking players'
    // icons.
    pulse = 0.5f * (std::cos(pulse_clock * 8.0f * std::numbers::pi_v<float> / 3.0f) + 1.0f);
    // The closing step is left out so that it can finish first, and the link itself is asked about
    // last, once the other conditions hold.
    if (ShouldCheckLink(client) && state != kCablePrompt && state != kClosing && !qcClient::s_linkUp()) {
        OpenCablePrompt();
    }
    RefreshFriendLists();
    UpdateRefusal(client, dt);
    switch (state) {
    case kIdle:
        UpdateIdle();
        break;
    case kOptions:
        UpdateOptionsMenu(client, dt);
        break;
    case kNotice:
        UpdateNotice(dt);
        break;
    case kCablePrompt:
        UpdateCablePrompt(client, dt);
        break;
    case kPlayersList:
        UpdatePlayersList(client, dt);
        break;
    case kFriendsList:
        UpdateFriendsList(client, dt);
        break;
    case kFeedbackList:
        UpdateFeedbackList(client, dt);
        break;
    case kConfirm:
        UpdateActionConfirm(client, dt);
        break;
    case kClosing:
        state = close_to_idle != 0 ? kIdle : return_state;
        break;
    default:
        break;
    }
}

void qsInGameMenuState::UpdateIdle()
{
    const qiClientOnlineManager* online = GetClientOnlineManager();
    // Either kind of sign-in is enough to look for notices; without one the state stays idle.
    if (online == nullptr || !(online->IsSilentlySignedIn() || online->IsLoggedOn())) {
        return;
    }
    qiClientOnlineManager& service = *GetClientOnlineManager();
    const FcArray<qsOnlinePlayerInfo>& players = *service.GetLoggedOnPlayers();
    u32 kind = 0;
    // The first notice found ends the search, so earlier entries come first, and on one port a
    // friend request goes before a game invitation. Guests are skipped.
    for (u32 i = 0; i < players.count && kind == 0; ++i) {
        const qsOnlinePlayerInfo& player = players[i];
        if (player.guest != 0) {
            continue;
        }
        const u8 port = static_cast<u8>(player.port);
        if (service.HasFriendRequestNotice(port)) {
            kind = kNoticeFriendRequest;
        } else if (service.HasGameInviteNotice(port)) {
            kind = kNoticeGameInvite;
        }
    }
    if (kind != 0) {
        notice_kind = kind;
        // Saved before the change, so that CloseMenus(false) at the end of the notice leads back
        // here.
        return_state = state;
        state = kNotice;
        notice_timer = kNoticeSeconds;
    }
}

void qsInGameMenuState::UpdateNotice(float dt)
{
    if (notice_kind == 0) {
        return;
    }
    notice_timer -= dt;
    // The glyph disappears as soon as the state becomes kClosing; the next Update then restores
    // return_state.
    if (notice_timer <= 0.0f) {
        CloseMenus(false);
    }
}

void qsInGameMenuState::UpdateRefusal(qcClient& client, float dt)
{
    // One refusal is shown at a time: while its timer runs, the function returns before asking the
    // service for another. Once the time is up, the next refusal can be taken in the same call.
    if (refused_call != 0) {
        refused_timer -= dt;
        if (refused_timer > 0.0f) {
            return;
        }
        refused_call = 0;
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    // The ports are asked in order and the loop stops at the first refusal, so those of later
    // ports are not taken until this one has been shown.
    for (u8 port = 0; online != nullptr && port < kPorts && refused_call == 0; ++port) {
        refused_call = online->TakeRefusedCall(port);
    }
    refused_timer = refused_call != 0 ? kNoticeSeconds : 0.0f;
    // A refused answer to a friend request leaves the request to answer.
    if (refused_call != 0) {
        answered_request = 0;
    }
    // The open list already offers what follows the call (a withdrawal
    // after an invitation): it offers again what the lists say.
    if (refused_call != 0 && list_menu != nullptr && state == kFriendsList) {
        RebuildFriendActions(*this, client, ServicePort(), *list_menu);
    } else if (refused_call != 0 && list_menu != nullptr && state == kPlayersList) {
        RebuildPlayerActions(*this, client, ServicePort(), *list_menu);
    }
}

void qsInGameMenuState::UpdateCablePrompt(qcClient& client, float dt)
{
    // The cable is back: the interrupted state resumes with its own menus, which the prompt left
    // in place.
    if (qcClient::s_linkUp()) {
        DestroyMenu(cable_menu);
        state = prompt_return_state;
        return;
    }
    if (cable_menu == nullptr) {
        return;
    }
    const s32 answer = cable_menu->Update(dt, client.local_players);
    // Outside the front end the answers are ignored, and the prompt stays until the link returns.
    // Inside it, accept and back both mean cancel.
    if (!FrontEndActive(client) || (answer != qcOverlayMenu::kAccepted && answer != qcOverlayMenu::kBack)) {
        return;
    }
    DestroyMenu(cable_menu);
    // Also destroys the list and options menus and replaces the prompt's state with kClosing, so
    // prompt_return_state is no longer followed.
    CloseMenus(false);
    if (qcGUI* gui = GuiOf(client)) {
        gui->BackToScreen(qcGUI::kScreenMainMenu, true);
        if (gui->video_queue != nullptr) {
            gui->video_queue->Enqueue(true, FcString("videos/loop"), 1, 1);
        }
    }
}

// Maps a level from 0 to 1 onto the steps 0 to 20, each worth 0.05. The small addition guards
// against truncation: 0.3499999 * 20 is 6.999998 and would drop to 6, but with it the result is 7.
// Values outside the range are clamped, so 1.2 gives 20 and -0.1 gives 0.
s32 LevelToOptionIndex(float level)
{
    const s32 index = static_cast<s32>((level + 0.000001f) * 20.0f);
    return index < 0 ? 0 : (index > 20 ? 20 : index);
}

namespace {

void DrawMenu(qcOverlayMenu* menu)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (menu == nullptr || device == nullptr) {
        return;
    }
    // The menu's text is queued in the shared fonts, so they are flushed before the batch ends.
    BeginScreenBatch(static_cast<float>(device->GetWidth()), static_cast<float>(device->GetHeight()));
    menu->Draw(1.0f);
    FlushGameFonts(GetGameFonts());
    FcPrimitiveBatch::Get().End();
}

void DrawOptions(qsInGameMenuState& state, const qcClient& client)
{
    qcOverlayMenu* menu = state.options_menu;
    if (menu == nullptr) {
        return;
    }
    // The players met are worth a list only past the player's own entry.
    const s32 players = menu->IndexOfItem(3);
    // A negative index means that the menu has no such item, and casting it to u32 would give a
    // huge position.
    if (players >= 0) {
        menu->SetItemEnabled(static_cast<u32>(players), client.players_met.count > 1);
    }
    const s32 friends = menu->IndexOfItem(2);
    if (friends >= 0) {
        menu->SetItemEnabled(static_cast<u32>(friends), true);
    }
    // The bound is tested before the item is read, which covers an empty menu. On a disabled item
    // the hint offers only the way back, as there is nothing to select.
    const bool enabled = menu->selected < menu->items.count && menu->items[menu->selected].enabled != 0;
    SetOverlayMenuHint(*menu, enabled ? PopupMenuHint("gui_back", "gui_select") : PopupMenuHint("gui_back", nullptr),
                       false);
    DrawMenu(menu);
}

void DrawNoticeGlyph(qsInGameMenuState& state, const qcClient& client)
{
    FcFont* font = static_cast<FcFont*>(state.icon_font.Get());
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (font == nullptr || device == nullptr || client.app == nullptr) {
        return;
    }
    const qsDisplayMode& mode = client.app->GetDisplayMode();
    // A safe_right of 0 counts as not set, and the display width is used instead. With safe_right
    // 1216 and safe_top 36 the glyph is drawn at x 1216 - 48 = 1168 and y 73, or y 103 while the
    // sign-in notice takes the place above.
    const float right = static_cast<float>(mode.safe_right != 0 ? mode.safe_right : device->GetWidth());
    float y = static_cast<float>(mode.safe_top) + 37.0f;
    if (client.app->IsFrontEndActive() && qcTitleWidget::IsSignInNoticeShowing()) {
        y += 30.0f;
    }
    BeginScreenBatch(static_cast<float>(device->GetWidth()), static_cast<float>(device->GetHeight()));
    font->colour[0] = 1.0f;
    font->colour[1] = 1.0f;
    font->colour[2] = 0.0f;
    font->colour[3] = state.pulse;
    // The notice kind doubles as the character code in the icon font, so the kNotice constants
    // have to match the font's glyphs.
    const u16 glyph[2] = {static_cast<u16>(state.notice_kind), 0};
    font->DrawTextW(right - 48.0f, y, glyph, FcFont::kAlignBottom);
    // Flushed before the colour goes back to white. DrawSessionPlayerList uses the same font and
    // sets only its alpha, so yellow left here would tint its icons.
    font->Flush();
    for (float& c : font->colour) {
        c = 1.0f;
    }
    FcPrimitiveBatch::Get().End();
}

void DrawCablePrompt(qsInGameMenuState& state, const qcClient& client)
{
    // Text queued so far belongs to the picture behind and has to be out before the
    // post-processing; the prompt's menu is drawn after it and stays sharp.
    FlushGameFonts(GetGameFonts());
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        // The picture behind the prompt is blurred and darkened.
        FsPostProcessSettings settings;
        settings.speed_blur = 0.2f;
        settings.defocus = 1.0f;
        settings.default_exposure = 0.75f;
        settings.flag = FrontEndActive(client);
        device->End3D();
        device->PostProcess(settings);
    }
    DrawMenu(state.cable_menu);
}

}  // namespace

void DrawRefusalNotice(const qsInGameMenuState& state)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    FcFont* font = GetGameFonts().Get(1);
    if (state.refused_call == 0 || device == nullptr || font == nullptr) {
        return;
    }
    // An invitation that reached nobody is the refusal a player meets most.
    const FcString text = PopupMenuText(state.refused_call == qiClientOnlineManager::kRefusedInvite
                                            ? "online_invite_not_sent"
                                            : "online_request_refused");
    const float width = static_cast<float>(device->GetWidth());
    // The band starts a tenth of the way down: at height 720 its top is 72. With a line spacing of
    // 24 it is 36 high, and the text at 78 has 6 units free above and below.
    const float top = static_cast<float>(device->GetHeight()) * 0.1f;
    const float band = font->line_spacing + 12.0f;
    const float black[3] = {0.0f, 0.0f, 0.0f};
    BeginScreenBatch(width, static_cast<float>(device->GetHeight()));
    DrawQuad(black, 0.0f, top, width, band, 0.6f, nullptr);
    font->colour[0] = 1.0f;
    font->colour[1] = 1.0f;
    font->colour[2] = 0.0f;
    DrawTextCentred(*font, top + 6.0f, text);
    FlushGameFonts(GetGameFonts());
    FcPrimitiveBatch::Get().End();
}

// Each branch opens and ends its own screen batch, so this must not be called inside another one.
// Idle and closing states reach the default and draw nothing, and DrawMenu ignores a menu that is
// null.
void DrawOnlineOverlay(qsInGameMenuState& state, qcClient& client)
{
    switch (state.state) {
    case qsInGameMenuState::kOptions:
        DrawOptions(state, client);
        break;
    case qsInGameMenuState::kPlayersList:
    case qsInGameMenuState::kFriendsList:
    case qsInGameMenuState::kFeedbackList:
        DrawMenu(state.list_menu);
        break;
    case qsInGameMenuState::kNotice:
        DrawNoticeGlyph(state, client);
        break;
    case qsInGameMenuState::kConfirm:
        DrawMenu(state.confirm_menu);
        break;
    case qsInGameMenuState::kCablePrompt:
        DrawCablePrompt(state, client);
        break;
    default:
        break;
    }
}

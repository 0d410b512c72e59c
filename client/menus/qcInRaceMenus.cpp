#include "client/menus/qcInRaceMenus.h"

#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"

#include <new>

namespace {

void Free(qsPopupMenu*& popup)
{
    ClosePopupMenu(popup);
    delete popup;
    popup = nullptr;
}

bool IsShown(const qsPopupMenu* popup)
{
    return popup != nullptr && popup->a != 0;
}

bool IsBuilt(const qsPopupMenu* popup)
{
    return popup != nullptr && popup->menu != nullptr;
}

}  // namespace

qcInRaceMenus::qcInRaceMenus()
    : pause_menu(new (std::nothrow) qsPopupMenu()),
      post_race_menu(new (std::nothrow) qsPopupMenu()),
      replay_save_menu(new (std::nothrow) qsPopupMenu()),
      replay_exit_menu(new (std::nothrow) qsPopupMenu()),
      confirm_menu(new (std::nothrow) qsPopupMenu())
{
}

qcInRaceMenus::~qcInRaceMenus()
{
    Free(pause_menu);
    Free(post_race_menu);
    Free(replay_save_menu);
    Free(replay_exit_menu);
    Free(confirm_menu);
}

void qcInRaceMenus::BuildPauseMenu(const qcClient& client, u8 player, bool show)
{
    if (pause_menu == nullptr) {
        return;
    }
    u8 local = 0;
    for (u8 k = 0; k < qcClient::kLocalSlots; ++k) {
        if (client.local_players[k].player != nullptr && client.local_players[k].player->pid == player) {
            local = k;
        }
    }
    pause_menu->b = local;
    if (!show) {
        pause_menu->a = 0;
        return;
    }
    ClosePopupMenu(pause_menu);
    pause_menu->a = 1;
    qcOverlayMenu* menu = NewPopupOverlayMenu("paused_title", "gui_resume");
    pause_menu->menu = menu;
    if (menu == nullptr) {
        return;
    }
    menu->AddItem(PopupMenuText("paused_resume"), kPauseResume);
    if (!client.IsNetworkGame()) {
        menu->AddItem(PopupMenuText("paused_restart"), kPauseRestart);
    }
    menu->AddItem(PopupMenuText("paused_exit"), kPauseExit);
    // In split screen the title says whose menu it is.
    u32 locals = 0;
    for (const qsLocalPlayer& slot : client.local_players) {
        locals += slot.player != nullptr ? 1 : 0;
    }
    const qcClientPlayer* owner = client.local_players[local].player;
    if (locals > 1 && owner != nullptr) {
        FcString name = owner->profile.name;
        if (name.IsEmpty()) {
            char letter[8] = {'P', static_cast<char>('1' + local), '\0'};
            name = FcString(letter);
        }
        menu->title = menu->title + " ( " + name + " )";
    }
    menu->Layout();
    menu->selected = 0;
}

s32 qcInRaceMenus::UpdatePauseMenu(qcClient& client)
{
    if (!IsBuilt(pause_menu) || pause_menu->a == 0) {
        return 0;
    }
    return ReadPopupAnswer(*pause_menu, client.local_players, kPauseResume);
}

void qcInRaceMenus::BuildQuitConfirmMenu(const char* warningKey, u8 owner)
{
    if (confirm_menu == nullptr) {
        return;
    }
    ClosePopupMenu(confirm_menu);
    confirm_menu->a = 1;
    confirm_menu->b = owner;
    qcOverlayMenu* menu = NewPopupOverlayMenu("gui_are_you_sure", "gui_back");
    confirm_menu->menu = menu;
    if (menu == nullptr) {
        return;
    }
    if (warningKey != nullptr) {
        menu->AddText(PopupMenuText(warningKey), 0, 300);
    }
    menu->AddItem(PopupMenuText("gui_no"), kConfirmNo);
    menu->AddItem(PopupMenuText("gui_yes"), kConfirmYes);
    menu->Layout();
    // The selection starts on the first answer, past the warning's lines.
    menu->selected = 0;
    while (menu->selected + 1 < menu->items.count && menu->items[menu->selected].kind == qsOverlayMenuItem::kText) {
        ++menu->selected;
    }
}

s32 qcInRaceMenus::UpdateConfirmMenu(qcClient& client)
{
    if (!IsBuilt(confirm_menu) || confirm_menu->a == 0) {
        return 0;
    }
    return ReadPopupAnswer(*confirm_menu, client.local_players, kConfirmNo);
}

bool qcInRaceMenus::IsConfirmShown() const
{
    return IsShown(confirm_menu);
}

bool qcInRaceMenus::IsAnyOpen() const
{
    return IsBuilt(post_race_menu) || IsBuilt(replay_save_menu) || IsBuilt(replay_exit_menu) || IsShown(confirm_menu);
}

bool qcInRaceMenus::IsPostRaceOpen() const
{
    return IsBuilt(post_race_menu);
}

void qcInRaceMenus::CloseAll()
{
    ClosePause();
    CloseConfirm();
}

void qcInRaceMenus::ClosePause()
{
    ClosePopupMenu(pause_menu);
}

void qcInRaceMenus::CloseConfirm()
{
    ClosePopupMenu(confirm_menu);
}

void qcInRaceMenus::Draw() const
{
    qcOverlayMenu* menu = nullptr;
    if (IsShown(confirm_menu)) {
        menu = confirm_menu->menu;
    } else if (IsShown(pause_menu)) {
        menu = pause_menu->menu;
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (menu == nullptr || device == nullptr) {
        return;
    }
    BeginScreenBatch(static_cast<float>(device->GetWidth()), static_cast<float>(device->GetHeight()));
    menu->Draw(1.0f);
    // The menu leaves its title and hint queued.
    FlushGameFonts(GetGameFonts());
    FcPrimitiveBatch::Get().End();
}

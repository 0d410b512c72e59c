#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class qcOverlayMenu;
struct qsLocalPlayer;

// An in-race popup: the overlay menu while open, and three bytes whose use
// differs per menu (visible flag, the port or local player that opened it).
struct qsPopupMenu {
    qcOverlayMenu* menu = nullptr;
    u8 a = 0;
    u8 b = 0;
    u8 c = 0;
};

// The localised text of a menu key.
FcString PopupMenuText(const char* key);
// A new popup's overlay menu: back allowed, the game's small font, a border
// of 30; the title's text and a hint line of which button goes back and
// which chooses. Null when memory runs out.
qcOverlayMenu* NewPopupOverlayMenu(const char* titleKey, const char* backKey);
// Destroys the popup's menu and clears its visible byte (null does nothing).
void ClosePopupMenu(qsPopupMenu* popup);
// This frame's answer of an open popup driven by its owner's controller
// (byte b): the chosen item's id, backAnswer when backed out of, 0 for none
// yet.
s32 ReadPopupAnswer(qsPopupMenu& popup, qsLocalPlayer* players, s32 backAnswer);

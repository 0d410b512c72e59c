#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class qcOverlayMenu;
struct qsLocalPlayer;

// One in-race popup: its overlay menu (null while none exists) and three
// bytes whose roles differ by popup: pause (visible, the pausing player's
// local index), post-race (owner, visible, exit only), replay save and
// replay exit (owner), quit confirmation (visible, owner).
struct qsPopupMenu {
    qcOverlayMenu* menu = nullptr;
    u8 value1 = 0;
    u8 value2 = 0;
    u8 value3 = 0;
};

// The localised text of a menu key (the key itself when it has none).
FcString PopupMenuText(const char* key);
// A hint line: "{b} " + the B text + eight blanks + the A text + " {a}";
// without an A key, "{b} " + the B text alone.
FcString PopupMenuHint(const char* backKey, const char* selectKey);
// A new overlay menu of the in-race kind: back allowed, the given font,
// line spacing 0, border 30. Null when memory runs out.
qcOverlayMenu* NewPopupOverlayMenu(s32 font);
// The title, laid out again when the menu already has a size.
void SetOverlayMenuTitle(qcOverlayMenu& menu, const FcString& title);
// The hint line, laid out again unless keepLayout or the menu has no size.
void SetOverlayMenuHint(qcOverlayMenu& menu, const FcString& text, bool keepLayout);
// Selection 0, moved past leading text lines (stops at the last item).
void SelectFirstSelectableItem(qcOverlayMenu& menu);
// Destroys the popup's menu (the pointer becomes null); bytes kept.
void DestroyPopupMenu(qsPopupMenu& popup);
// Draws the popup's menu at fade 1.0 when it exists; the visible variant
// only while value1 is set.
void DrawPopupMenu(const qsPopupMenu* popup);
void DrawVisiblePopupMenu(const qsPopupMenu* popup);
// Updates a menu for its owning local player and answers 0 nothing, 1
// accepted (id: the selected item's id, 0 when the menu has none) or 2
// back.
s32 UpdateOwnedMenu(qcOverlayMenu& menu, s32 owner, float dt, qsLocalPlayer* players, s32& id);

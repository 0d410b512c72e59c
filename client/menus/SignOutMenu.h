#pragma once

#include "core/CoreTypes.h"

struct qsLocalPlayer;
struct qsPopupMenu;

// The online sign-in screen's sign-out question, held in a popup record
// whose value1 is the owning local player and value2 the visible flag.
// UpdateSignOutMenu's answers:
constexpr s32 kSignOutNothing = 0;
constexpr s32 kSignOutSilent = 1;
constexpr s32 kSignOutAll = 2;
constexpr s32 kSignOutBack = 3;

// Show: a new menu (a shown one is replaced) asking "are_you_sure" with
// "sign_out_silent_in" where the console allows automatic sign-in, then
// "sign_out_all"; the first of them selected; visible. Hide: not visible,
// the menu kept.
void BuildSignOutMenu(bool show, qsPopupMenu& popup);
// One step of 1.0 for the owner's controller: kSignOutBack for B,
// kSignOutSilent or kSignOutAll for the chosen item, else kSignOutNothing.
s32 UpdateSignOutMenu(qsPopupMenu& popup, qsLocalPlayer* players);

#pragma once

#include "core/CoreTypes.h"

struct qsLocalPlayer;
struct qsPopupMenu;

// The event list's popup (Y): change the blade or the options before the
// next event. Its menu is built on the first show and kept; every show
// starts again on the first item. Any controller drives it.
class qcChampionshipOptionsPopup {
public:
    // UpdateChampionshipOptionsMenu's answers.
    static constexpr int kNothing = 0;
    static constexpr int kChangeBlade = 1;
    static constexpr int kChangeOptions = 2;
    static constexpr int kBack = 3;
    // The items' ids.
    static constexpr s32 kBladeItem = 0;
    static constexpr s32 kOptionsItem = 1;

    static void ShowChampionshipOptionsMenu(bool show, qsPopupMenu& popup);
    // players: the four local controller records (null: none).
    static int UpdateChampionshipOptionsMenu(qsPopupMenu& popup, qsLocalPlayer* players);
    static void DrawChampionshipOptionsMenu(qsPopupMenu& popup);
    static bool IsVisible(const qsPopupMenu& popup);
};

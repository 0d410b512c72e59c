#pragma once

#include "core/CoreTypes.h"

// The race set-up screens' places in the GUI's table; they are registered
// with the screen installer before main runs.
class qcRaceScreens {
public:
    static constexpr u32 kSingleplayerSelect = 4;
    static constexpr u32 kTrackSelect = 8;
    static constexpr u32 kRaceSelect = 9;
    static constexpr u32 kEventSelect = 20;

    // Registers the four (again; tests that cleared the installer).
    static void Register();
};

#pragma once

#include "core/CoreTypes.h"

class qcClientApp;
class qcGUI;
class qiScreen;

// Fills the GUI's slots: each screen index with its screen's class, made by
// name from the class registry, and a "still to come" stand-in where that
// class is not linked, so that no push lands on an empty slot. The application runs it once it has made its
// GUI (through qcGUI's installer hook, which this sets at start-up).
class qcScreenInstaller {
public:
    // Fills every empty slot; answers how many screens it put in.
    static u32 Install(qcGUI& gui, qcClientApp* app);

    // What makes a built screen; the screen areas register theirs before
    // main runs, and Install puts each into its slot.
    using tFactory = qiScreen* (*)();
    static void Register(u32 slot, tFactory factory);
    // Whether a built screen is registered for the slot.
    static bool IsRegistered(u32 slot);
};

#pragma once

#include "core/CoreTypes.h"

class qcClientApp;
class qcGUI;
class qiScreen;

// Until the screen table exists: puts the built screens into the GUI's
// slots and a "still to come" stand-in into every other slot, so that no
// push lands on an empty slot. The application runs it once it has made its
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

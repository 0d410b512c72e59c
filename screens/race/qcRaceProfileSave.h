#pragma once

#include "core/archive/FcMemoryOutputArchive.h"
#include "core/CoreTypes.h"
#include "screens/progress/qcProfileWrapper.h"

class qiScreen;

// The profile save of a screen shown again after a race it started. A save
// the storage service finishes at once needs nothing more; one still running
// opens the saving box (dialog state 11) and is pumped by the screen's
// Update until it ends, at most kTimeLimit seconds; a save that fails or
// runs out of time shows the save-failed question (dialog state 9). The
// wrapper and its stream live here while the save runs.
class qcRaceProfileSave {
public:
    static constexpr float kTimeLimit = 20.0f;
    static constexpr int kDialogSaving = 11;
    static constexpr int kDialogSaveFailed = 9;

    qcRaceProfileSave() = default;
    // A copy (a cloned screen) has no save of its own running.
    qcRaceProfileSave(const qcRaceProfileSave&) {}
    qcRaceProfileSave& operator=(const qcRaceProfileSave&) = delete;

    // Starts the save of the loaded profile; nothing without a storage
    // service or without a profile. The screen's GUI holds the boxes.
    void Start(qiScreen& screen);
    // While the saving box is open (dialog state 11): one step of the save.
    // The box fills and closes itself when the save ends well.
    void Pump(qiScreen& screen, float dt);
    bool IsRunning() const { return m_running; }
    // Saves started (whether or not they ended well), for the checks.
    u32 started = 0;

private:
    void Fail(qiScreen& screen);

    qcProfileWrapper m_wrapper;
    FcMemoryOutputArchive m_extra;
    bool m_running = false;
    float m_elapsed = 0.0f;
};

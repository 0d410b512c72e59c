#pragma once

#include "client/input/qiInputController.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"

class FiInputController;
struct FsGuid;

// The client's set of game controllers: one controller for every usable
// entry of the input device, configured from the saved settings of the
// player of the entry's place in the device's list. The client session owns
// one, read from "input.ini" or made empty, rescans it every frame and
// removes the controllers whose entries have gone.
//
// Only the controllers' entry names are stored, and a set read from a file
// ends exactly like an empty set after one scan: the controllers of the file
// are discarded and every present entry gets a new one.
class qcInput : public FiObject {
    FC_DECLARE_CLASS(qcInput);

public:
    // The input settings file, looked up through the file volumes.
    static constexpr const char* kSettingsFile = "input.ini";

    // Product identifiers of the entries served.
    static const FsGuid kPadGuid;
    static const FsGuid kAdapterGuid;

    // Owned; order of creation, disturbed by removals (the last controller
    // moves into a freed place).
    FcPOD32Array<qiInputController*> controllers;
    // The most controllers a saved set holds: the console's four ports, a
    // few kinds of controller each. A file with more is damaged.
    static constexpr u32 kMaxSavedControllers = 16;
    // How many controllers the file read last held (before the scan).
    u32 loaded_controllers = 0;

    qcInput() = default;
    // Copies every controller: a copy shares none with its original.
    qcInput(const qcInput& other);
    qcInput& operator=(const qcInput&) = delete;
    // Destroys the controllers.
    ~qcInput() override;

    // The file's controllers go, then a scan (ScanAfterLoad).
    void PostLoad() override;

    // Makes a controller for every entry of the input device that no
    // controller serves yet and whose kind it knows; false without an input
    // device.
    bool ScanDevices();
    // Discards every controller without a device (they go only once every
    // object of a file being loaded has had its PostLoad), then ScanDevices.
    bool ScanAfterLoad();
    // True when the controller's device is one of the input device's
    // entries now.
    bool IsDeviceConnected(const qiInputController* controller) const;
    // Destroys a controller of the set; false (nothing destroyed) for one
    // that is not in it.
    bool RemoveController(qiInputController* controller);

    // The set of the session's start: read from kSettingsFile (its text
    // object form), or a new empty set when the file is missing, damaged or
    // holds something else; null only when memory runs out. The caller
    // destroys it.
    static qcInput* LoadSettings();

    // The factory of the controller class for an entry of that type and
    // product; null for an entry no class serves.
    using ControllerFactory = qiInputController* (*)();
    static ControllerFactory ClassFor(u32 type, const FsGuid& product);

    bool CopiedWhole() const { return m_copiedWhole; }

private:
    // True when a controller's device has the entry's instance identifier.
    bool IsServed(const FiInputController& entry) const;
    // Takes the controller at index out of the list (the last moves in).
    void TakeOut(u32 index);

    bool m_copiedWhole = true;
};

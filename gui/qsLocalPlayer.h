#pragma once

#include "core/CoreTypes.h"
#include "graphics/camera/FsCameraFrame.h"
#include "sim/controls/qcYoke.h"

struct FsViewport;
class qcClientPlayer;
class qcVisorEffects;
class qiInputController;

// One of the four local controller slots; all zero when free. The client
// session owns the four and fills them; the GUI is handed them and reads
// only the kind, the controller and the yoke (the other members point into
// the race, which the GUI never follows).
struct qsLocalPlayer {
    static constexpr u32 kFree = 0;
    static constexpr u32 kControllerBound = 1;
    static constexpr u32 kWaiting = 2;
    static constexpr u32 kJoined = 3;

    struct sView {
        u32 x = 0;
        u32 y = 0;
        u32 width = 0;
        u32 height = 0;
        float aspect = 0.0f;
        float near_distance = 0.0f;
        float far_distance = 0.0f;
        u32 camera = 0;

        // The device's viewport of this view.
        FsViewport ToViewport() const;
    };

    u32 kind = kFree;
    qiInputController* controller = nullptr;
    qcYoke yoke;
    qcClientPlayer* player = nullptr;
    sView view;
    // The camera frame the view was drawn with this frame (the HUD projects
    // its markers through it).
    FsCameraFrame camera_frame;
    qcVisorEffects* visor = nullptr;  // owned
};

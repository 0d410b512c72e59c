#pragma once

#include "cameras/items/qiBladeMountedCam.h"

// The first-person camera in the cockpit; its glance turns at most a quarter turn.
class qcCockpitCam : public qiBladeMountedCam {
    FC_DECLARE_CLASS(qcCockpitCam);

public:
    static constexpr const char* kType = "CAM_Cockpit";

    qcCockpitCam();
    qcCockpitCam(const qcCockpitCam& other) = default;

    static Family MakeFamily();
};

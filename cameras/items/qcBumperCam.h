#pragma once

#include "cameras/items/qiBladeMountedCam.h"

// The first-person camera on the blade's nose.
class qcBumperCam : public qiBladeMountedCam {
    FC_DECLARE_CLASS(qcBumperCam);

public:
    static constexpr const char* kType = "CAM_Bumper";

    qcBumperCam();
    qcBumperCam(const qcBumperCam& other) = default;

    static Family MakeFamily();
};

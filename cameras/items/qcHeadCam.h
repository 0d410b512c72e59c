#pragma once

#include "cameras/items/qiBladeMountedCam.h"

// The first-person camera at the pilot's head (its type comes from the scene file); the glance turns it about a point ahead of the eye.
class qcHeadCam : public qiBladeMountedCam {
    FC_DECLARE_CLASS(qcHeadCam);

public:
    static constexpr const char* kType = "CAM_Unknown";

    qcHeadCam();
    qcHeadCam(const qcHeadCam& other) = default;

    static Family MakeFamily();
};

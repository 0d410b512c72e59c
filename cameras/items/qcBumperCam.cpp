/*
 * Supplies the settings that make a blade-mounted camera the bumper view.
 */
#include "cameras/items/qcBumperCam.h"

FC_DEFINE_CLASS(qcBumperCam, qiCameraItem, GetGameModule)
{
    QV_BLADE_MOUNTED_CAM_FIELDS;
}

qiBladeMountedCam::Family qcBumperCam::MakeFamily()
{
    Family family;
    family.damage_shake = false;
    family.limit_glance = false;
    family.glance_pivot = FcVector{0.0f, -0.75f, 0.0f};
    family.half_screen_limit = 0.2f;
    return family;
}

// MakeFamily is static because it runs before the base class is constructed.
qcBumperCam::qcBumperCam() : qiBladeMountedCam(kType, MakeFamily()) {}

#include "cameras/items/qcCockpitCam.h"

FC_DEFINE_CLASS(qcCockpitCam, qiCameraItem, GetGameModule)
{
    QV_BLADE_MOUNTED_CAM_FIELDS;
}

qiBladeMountedCam::Family qcCockpitCam::MakeFamily()
{
    Family family;
    family.damage_shake = true;
    family.limit_glance = true;
    family.glance_pivot = FcVector{0.0f, -0.75f, 0.0f};
    family.half_screen_limit = 0.2f;
    return family;
}

qcCockpitCam::qcCockpitCam() : qiBladeMountedCam(kType, MakeFamily()) {}

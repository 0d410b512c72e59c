#include "cameras/items/qcHeadCam.h"

FC_DEFINE_CLASS(qcHeadCam, qiCameraItem, GetGameModule)
{
    QV_BLADE_MOUNTED_CAM_FIELDS;
}

qiBladeMountedCam::Family qcHeadCam::MakeFamily()
{
    Family family;
    family.damage_shake = true;
    family.limit_glance = false;
    family.glance_pivot = FcVector{0.0f, 0.0f, 1.0f};
    family.half_screen_limit = 0.3f;
    return family;
}

qcHeadCam::qcHeadCam() : qiBladeMountedCam(kType, MakeFamily()) {}

#include "cameras/items/qiTrackCam.h"

FC_DEFINE_ABSTRACT_CLASS(qiTrackCam, qiCameraItem, GetGameModule) {}

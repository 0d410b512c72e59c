/*
 * Supplies the camera option's settings; choosing and drawing are left to the base class.
 */
#include "widgets/options/qcDefaultCameraWidget.h"

FC_DEFINE_CLASS(qcDefaultCameraWidget, qiPictureChooserWidget, GetGameModule) {}

qcDefaultCameraWidget::qcDefaultCameraWidget() : qiPictureChooserWidget("options_camera_", 183, 192.0f, 128.0f) {}

qcDefaultCameraWidget::~qcDefaultCameraWidget() = default;

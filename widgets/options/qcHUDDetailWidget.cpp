/*
 * Supplies the HUD option's settings; all other behaviour comes from the base class.
 */
#include "widgets/options/qcHUDDetailWidget.h"

FC_DEFINE_CLASS(qcHUDDetailWidget, qiPictureChooserWidget, GetGameModule) {}

qcHUDDetailWidget::qcHUDDetailWidget() : qiPictureChooserWidget("options_hud_", 179, 160.0f, 120.0f) {}

qcHUDDetailWidget::~qcHUDDetailWidget() = default;

#pragma once

#include "widgets/options/qiPictureChooserWidget.h"

// Chooses the default in-game camera, shown by its name and a picture of the view.
class qcDefaultCameraWidget : public qiPictureChooserWidget {
    FC_DECLARE_CLASS(qcDefaultCameraWidget);

public:
    qcDefaultCameraWidget();
    qcDefaultCameraWidget(const qcDefaultCameraWidget& other) = default;
    ~qcDefaultCameraWidget() override;
};

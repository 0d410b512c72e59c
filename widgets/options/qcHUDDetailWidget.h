#pragma once

#include "widgets/options/qiPictureChooserWidget.h"

// Chooses the HUD detail level, shown by its name and a picture of the HUD.
class qcHUDDetailWidget : public qiPictureChooserWidget {
    FC_DECLARE_CLASS(qcHUDDetailWidget);

public:
    qcHUDDetailWidget();
    qcHUDDetailWidget(const qcHUDDetailWidget& other) = default;
    ~qcHUDDetailWidget() override;
};

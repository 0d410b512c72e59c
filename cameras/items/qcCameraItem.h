#pragma once

#include "cameras/items/qiCameraItem.h"

// A plain camera placed by content: it looks along its node with the first
// key of its field of view.
class qcCameraItem : public qiCameraItem {
    FC_DECLARE_CLASS(qcCameraItem);

public:
    qcCameraItem();
    qcCameraItem(const qcCameraItem& other) = default;

    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
};

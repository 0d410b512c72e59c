#pragma once

#include "gui/qiWidget.h"

// A horizontal progress bar: a faint track 300 pixels wide centred on x,
// its top 20 pixels above y, with a solid fill whose length follows
// progress (0..1). Its owner writes progress every frame.
class qcStatusBarWidget : public qiWidget {
    FC_DECLARE_CLASS(qcStatusBarWidget);

public:
    static constexpr float kTrackWidth = 300.0f;
    static constexpr float kTrackAlpha = 0.2f;
    static constexpr float kFillAlpha = 0.8f;

    qcStatusBarWidget();
    qcStatusBarWidget(const qcStatusBarWidget& other) = default;
    ~qcStatusBarWidget() override = default;

    void Render(float dt, int state, float fade) override;

    // A bar made by name starts empty.
    float progress = 0.0f;
};

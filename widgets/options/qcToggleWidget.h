#pragma once

#include "gui/qiWidget.h"
#include "services/resource/FcResourcePtr.h"

// An on/off setting: a framed panel with the setting's title (the widget's
// text, a text key) and an ON and an OFF box, the current one highlighted.
// Left and right both flip the value.
class qcToggleWidget : public qiWidget {
    FC_DECLARE_CLASS(qcToggleWidget);

public:
    qcToggleWidget();
    qcToggleWidget(const qcToggleWidget& other) = default;
    ~qcToggleWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;

    // The frame's 30-pixel border from 15 outside to 15 inside the box.
    void DrawBox(float left, float top, float w, float h) const;
    void DrawHighlight(float boxLeft, float boxTop, float boxWidth, float boxHeight, float fade) const;
    // The width of both boxes: the wider word, at least 30.
    float BoxWidth() const;

    bool value = false;
    FcResourcePtr highlight;
    float pulse_time = 0.0f;
    float pulse = 0.0f;
    bool focused = false;
};

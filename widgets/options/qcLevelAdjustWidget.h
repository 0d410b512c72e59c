#pragma once

#include "gui/qiWidget.h"
#include "services/resource/FcResourcePtr.h"

// A volume level of the audio options: a bar with the level's name (the
// widget's text, a text key), the level as a percentage and 20 notches lit
// up to the level. Left and right step it by 5 % within 0 to 100 % and play
// a sample, no more often than the cue interval. Level widgets stack down
// the screen in the order they are made.
class qcLevelAdjustWidget : public qiWidget {
    FC_DECLARE_CLASS(qcLevelAdjustWidget);

public:
    static constexpr s32 kSteps = 20;
    static constexpr float kFirstTop = 92.0f;
    static constexpr float kSpacing = 42.0f;

    qcLevelAdjustWidget();
    qcLevelAdjustWidget(const qcLevelAdjustWidget& other);
    ~qcLevelAdjustWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;

    void DrawBar(float fade) const;
    void DrawNotches(float fade) const;
    // The percentage as drawn: the digits and "%".
    FcString PercentText() const;

    s32 cue = -1;
    float cue_interval = 0.0f;
    float level_value = 0.0f;
    s32 level = 0;
    FcResourcePtr highlight;
    bool focused = false;
    float pulse_time = 0.0f;
    float pulse = 0.0f;
    float time_since_cue = 0.0f;

    // Shared by every level widget.
    static u32 live_count;
    static float label_width;
    static float notch_start;
};

// One untextured quad on the 2D batch: (x1, y1), (x1, y2), (x2, y1), (x2, y2)
// with the alpha clamped.
void DrawSolidQuad(float x1, float y1, float x2, float y2, float alpha, float r, float g, float b);

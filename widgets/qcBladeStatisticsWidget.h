#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"

// The panel that compares one blade with the others: six labelled bars of
// ten segments, lit the better the blade stands among all blades seen. One
// animation, shared by every panel, fills the bars one after the other.
class qcBladeStatisticsWidget : public qiWidget {
    FC_DECLARE_CLASS(qcBladeStatisticsWidget);

public:
    static constexpr u32 kStatCount = 6;
    static constexpr u32 kSegments = 10;
    // The labels' distance from the panel's left edge.
    static constexpr float kLabelInset = 14.0f;

    struct qsBar {
        FcString label;
        FcString note;
        float value = 0.0f;
        u32 spare = 0;
        const float* lower = nullptr;
        const float* upper = nullptr;
        // (value - lower) / (upper - lower), read now so that later blades
        // move it; 0 while the bounds are equal.
        float Normalised() const;
    };

    // The animation every panel shares.
    struct qsAnimation {
        u32 current_bar = 0;
        u32 state = 0;    // 0 idle, 1 start, 2 sweep up, 3 settle, 4 next bar
        u32 finished = 0; // 1 while running, 4 once every bar played, 0 reset
        u32 level = 0;
    };

    qcBladeStatisticsWidget();
    qcBladeStatisticsWidget(const qcBladeStatisticsWidget& other) = default;
    ~qcBladeStatisticsWidget() override;

    // The six bars from the blade's simulation template; false, with no
    // bars, when the blade has none.
    bool SetBlade(u32 blade);
    // The same from the six statistics (speed, armour, weight, thrust,
    // handling, skid): widens the shared bounds and adds the bars.
    void SetStatistics(const float (&values)[kStatCount]);
    void AddBar(const FcString& label, const FcString& note, float value, u32 spare, const float* lower,
                const float* upper);

    static void RestartBarAnimation();
    static void ResetBarAnimation();
    static qsAnimation& GetAnimation();
    // The shared bounds back to lower 10, upper 0 and the widest label to
    // 0 (a new set of blades).
    static void ResetSharedState();
    static float GetLowerBound(u32 stat);
    static float GetUpperBound(u32 stat);

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;

    // Segments a finished bar lights: normalised x 6 + 4, at least 1.
    static u32 FinishedSegments(float normalised);

    FcArray<qsBar> bars;

private:
    void DrawSegments(float rowY, float rowStep, u32 lit, u32 dim) const;
};

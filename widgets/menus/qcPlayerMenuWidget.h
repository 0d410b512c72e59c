#pragma once

#include "widgets/menus/qcItemMenuWidget.h"

// The pilot chooser of one player's slot on the split-screen select
// screen: the selected pilot's portrait panel with the pilot's name. Also
// draws the prompts of a slot without a chooser.
class qcPlayerMenuWidget : public qcItemMenuWidget {
    FC_DECLARE_CLASS(qcPlayerMenuWidget);

public:
    static constexpr float kSlotWidth = 268.0f;
    static constexpr float kSlotHeight = 145.0f;

    qcPlayerMenuWidget();
    qcPlayerMenuWidget(const qcPlayerMenuWidget&) = default;

    void Render(float dt, int state, float fade) override;

    // Prompts for a slot with its top-left corner at (x, y).
    // The join prompt of the pad in a port, naming that pad's button.
    static void DrawJoinPrompt(float x, float y, float alpha, u32 port);
    static FcString JoinPromptText(u32 port);
    static void DrawNoControllerPrompt(float x, float y, float alpha);
    static void DrawNotLoggedOnPrompt(float x, float y, float alpha);
    static void DrawNoSlotsPrompt(float x, float y, float alpha);

    u32 player = 0;
    u32 slot = 0;
};

#pragma once

#include "gui/qiWidget.h"

// The bar across the bottom of a menu screen with one line of text, most
// often the description of the highlighted menu item. It takes no input;
// the base Update slides its text in from the left edge as the screen fades
// in, while the bar stays put.
class qcFooterWidget : public qiWidget {
    FC_DECLARE_CLASS(qcFooterWidget);

public:
    static constexpr float kY = 406.0f;
    static constexpr const char* kTextureName = "graphics/gui/title_back.fab";

    qcFooterWidget();
    qcFooterWidget(const qcFooterWidget&) = default;

    void Render(float dt, int state, float fade) override;

    // Each byte widened; an empty string hides the text.
    void SetText(const FcString& s) { qiWidget::SetText(s); }
};

#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"

class qiInputController;

// The options panel of one controller port's button layout: a picture of
// the controller, the action of each control in the chosen configuration,
// and the configuration's name between selector arrows. Left and right
// select the previous or next configuration at once, wrapping round. With
// no controller on the port only "options_no_controller" is shown.
class qcControllerConfigWidget : public qiWidget {
    FC_DECLARE_CLASS(qcControllerConfigWidget);

public:
    static constexpr u32 kConfigurations = 3;
    static constexpr u32 kLabelSlots = 14;
    struct sLabelSlot {
        float x;  // from the centre
        float y;  // from the top edge
        bool right_aligned;
    };
    static const sLabelSlot kLabelSlotPlaces[kLabelSlots];
    // Text keys by configuration and slot; null for none.
    static const char* const ControllerActionLabels[kConfigurations][kLabelSlots];

    qcControllerConfigWidget();
    qcControllerConfigWidget(const qcControllerConfigWidget& other) = default;
    ~qcControllerConfigWidget() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;

    // The first local player's controller whose device is on `port`.
    qiInputController* FindController() const;
    void DrawPicture(float centreX, float top, float scale, float pictureAlpha) const;
    // The configuration as a row of the label table: a damaged stored value
    // is clamped into it.
    u32 LabelRow() const;

    s32 configuration = 0;
    FcArray<u32> pictures;
    float pulse_time = 0.0f;
    float pulse = 0.0f;
    bool focused = false;
    u32 port = 0;
    // Set by the owner when the port's controller is the menu controller.
    bool menu_controller = false;
};

// The band behind an option's name: across the whole display at the
// widget's height, rising into a tab of the given width with 64-pixel
// slopes, centred on the widget. Drawn with the widget's texture.
void DrawOptionBand(const qiWidget& widget, float left, float top, float width, float height, float tabWidth);
// The option pulse shared by the option widgets: while focused the pulse
// runs, otherwise it is 1 and its clock stands.
void StepOptionPulse(bool focused, float dt, float& pulseTime, float& pulse);
// The option name centred on the band, the selector arrows around it.
void DrawOptionName(const qiWidget& widget, const FcUnicodeString& name, float nameWidth, float pulse, float fade);

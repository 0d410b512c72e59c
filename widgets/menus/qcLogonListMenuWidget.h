#pragma once

#include "widgets/menus/qcBasicListMenuWidget.h"

// The account chooser the sign-in screen shows once per controller: a
// framed panel with a prompt or the account being chosen, with pulsing
// arrows while the choice is open. Left and right move like up and down.
class qcLogonListMenuWidget : public qcBasicListMenuWidget {
    FC_DECLARE_ABSTRACT_CLASS(qcLogonListMenuWidget);

public:
    // render_state values.
    static constexpr u32 kNoController = 0;
    static constexpr u32 kSelectAccount = 1;
    static constexpr u32 kChoosing = 2;
    static constexpr u32 kChosen = 3;
    static constexpr u32 kFrameOnly = 4;

    qcLogonListMenuWidget();
    qcLogonListMenuWidget(const qcLogonListMenuWidget&) = default;
    // Not creatable by name, but the sign-in screen makes and copies them.
    FiObject* Clone() const override;

    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;
    bool OnBack(int, const FsInputControlState*) override { return true; }
    void AddRow(const FcString& label, qiMenuAction* action, bool disabled) override;

    void DrawMessage(const FcString& text, const FcString& sub_text, float r, float g, float b, float alpha,
                     bool arrows);

    u32 controller = 0;
    u32 render_state = kNoController;
};

#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class qcGUI;
class qcGUIVideoQueue;
class qiWidget;
struct FsInputControlState;
struct qsLocalPlayer;

// The base of every GUI screen: it owns its widgets and drives them. The
// GUI manager updates and draws the current screen; the base forwards the
// frame's drawing and the Y and X buttons to every widget in order. This is
// its least form: the widget list, the owner and the dialog state.
class qiScreen : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiScreen);

public:
    ~qiScreen() override;

    // Each widget's Update with the screen's own (dt, state, fade).
    virtual void Update(float dt, int state, float fade);
    virtual void PreRender(float dt, int state, float fade);
    virtual void Render(float dt, int state, float fade);
    // Every widget's answer; the last one counts (false without widgets).
    virtual bool OnButtonY(int controller, const FsInputControlState* record);
    virtual bool OnButtonX(int controller, const FsInputControlState* record);

    // The GUI manager's calls on the current screen; the base does nothing
    // and takes no press. record is the controller's local player record.
    virtual bool OnDirection(int direction, int controller, qsLocalPlayer* record) { return false; }
    // 0 plays the select sound, 1 the error sound, anything else none.
    virtual int OnAccept(int controller, qsLocalPlayer* record) { return 2; }
    virtual bool OnBack(int controller, qsLocalPlayer* record) { return false; }
    virtual void OnEnter(qcGUIVideoQueue* videos) {}
    virtual void OnLeave(qcGUIVideoQueue* videos) {}
    // A message box's answer, chosen by the dialog state.
    virtual void OnMessageBoxAccept() {}
    virtual void OnMessageBoxOverwrite() {}
    virtual void OnMessageBoxContinue() {}
    virtual void OnMessageBoxProceed() {}
    virtual void OnMessageBoxKeep() {}
    virtual void OnMessageBoxDismiss() {}
    virtual void OnMessageBoxConfirm() {}
    virtual void OnMessageBoxDecline() {}

    // Takes the widget over and makes itself its screen; false when the list
    // cannot grow (the widget is then not taken).
    bool AddWidget(qiWidget* widget);

    qcGUI* p_gui = nullptr;
    FcArray<qiWidget*> widgets;
    // The message box this screen has open (0 none).
    int dialog_state = 0;

protected:
    qiScreen() = default;
};

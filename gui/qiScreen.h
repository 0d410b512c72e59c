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
// frame's drawing and the Y and X buttons to every widget in order, and
// answers the message boxes that its dialog state routes to it (the box
// numbers several screens share: 9 the save-failed question, 11 a running
// save's progress box, 15 the memory unit's space warning).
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
    // A message box's answer, chosen by the dialog state (the GUI does not
    // use the result). Accept, Overwrite and Proceed leave the box open;
    // the others close it and clear the dialog state.
    virtual bool OnMessageBoxAccept() { return false; }
    virtual bool OnMessageBoxOverwrite() { return false; }
    virtual bool OnMessageBoxContinue();
    virtual bool OnMessageBoxProceed() { return false; }
    // Also has the race server drop the local players it refused.
    virtual bool OnMessageBoxKeep();
    // On the space warning (15) it first leaves for the storage manager
    // with the blocks the GUI found missing.
    virtual bool OnMessageBoxDismiss();
    // The save-failed question (dialog state 9).
    virtual bool ShowSaveFailedMessage();
    virtual bool OnMessageBoxUnrouted();
    virtual bool OnMessageBoxConfirm();
    virtual bool OnMessageBoxDecline();

    // Keep's part beyond the box: removing the refused local players, which
    // only a screen that knows the client session can do.
    virtual void RemoveRefusedPlayers() {}

    // While the saving box (11) is open: true while the save runs or has
    // ended well, false when it failed (or without a storage service, which
    // also clears the dialog state); the caller then shows the save-failed
    // question.
    bool PollSaveProgress();
    // Destroys the GUI's open box (nothing when none is open); dialog state 0.
    void CloseMessageBox();

    // Takes the widget over and makes itself its screen; false when the list
    // cannot grow (the widget is then not taken).
    bool AddWidget(qiWidget* widget);

    qcGUI* p_gui = nullptr;
    FcArray<qiWidget*> widgets;
    // The controller whose accept the screen handled last (0-3).
    int controller_index = 0;
    // The message box this screen has open (0 none).
    int dialog_state = 0;

protected:
    qiScreen() = default;
};

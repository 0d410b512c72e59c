#pragma once

// A screen for the GUI manager's tests: it writes every call the GUI makes
// into a shared log as "<index>:<call>" and answers as the test says; a
// test can hang an action on accept, back or a message-box answer (a push,
// a pop) to see what the GUI does when a handler changes screens.
#include "gui/qiScreen.h"

#include <functional>
#include <string>
#include <vector>

class tsRecordingScreen : public qiScreen {
    FC_DECLARE_CLASS(tsRecordingScreen);

public:
    struct sFrame {
        std::string call;
        int state = 0;
        float fade = 0.0f;
    };

    void Update(float dt, int state, float fade) override;
    void PreRender(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    bool OnButtonY(int controller, const FsInputControlState* record) override;
    bool OnButtonX(int controller, const FsInputControlState* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxAccept() override;
    bool OnMessageBoxOverwrite() override;
    bool OnMessageBoxContinue() override;
    bool OnMessageBoxProceed() override;
    bool OnMessageBoxKeep() override;
    bool OnMessageBoxDismiss() override;
    bool OnMessageBoxConfirm() override;
    bool OnMessageBoxDecline() override;

    int index = 0;
    std::vector<std::string>* log = nullptr;
    // Update's (state, fade) of every frame.
    std::vector<sFrame> frames;
    int accept_answer = 0;
    bool direction_answer = true;
    bool back_answer = true;
    bool x_answer = true;
    bool y_answer = true;
    std::function<void()> on_accept;
    std::function<void()> on_back;
    std::function<void()> on_answer;
    // Runs at the end of each Update (a screen that hands over by itself).
    std::function<void()> on_update;
    // Draws the screen's picture in Render.
    std::function<void()> on_render;

private:
    void Log(const std::string& call);
};

/*
 * Input handlers write their call to the log first, then run the test's hook if they have one, and
 * answer last. A hook therefore finds its own call already logged, and whatever a screen change
 * inside it logs comes after. Update stands apart: it records into frames instead of the log and
 * is the one override that passes on to qiScreen.
 */
#include "tests/gui/RecordingScreen.h"

FC_DEFINE_CLASS(tsRecordingScreen, qiScreen, GetGameModule) {}

// Without a log the screen stays silent. The index tells apart screens that share one: entering
// screen 2 writes "2:OnEnter".
void tsRecordingScreen::Log(const std::string& call)
{
    if (log != nullptr) {
        log->push_back(std::to_string(index) + ":" + call);
    }
}

void tsRecordingScreen::Update(float dt, int state, float fade)
{
    frames.push_back({"Update", state, fade});
    qiScreen::Update(dt, state, fade);
    // Comes after the base update, so a hook that changes screens does not cut into it.
    if (on_update) {
        on_update();
    }
}

void tsRecordingScreen::PreRender(float, int, float)
{
    Log("PreRender");
}

void tsRecordingScreen::Render(float, int, float)
{
    Log("Render");
    if (on_render) {
        on_render();
    }
}

bool tsRecordingScreen::OnDirection(int direction, int controller, qsLocalPlayer*)
{
    Log("OnDirection" + std::to_string(direction) + "/" + std::to_string(controller));
    return direction_answer;
}

int tsRecordingScreen::OnAccept(int controller, qsLocalPlayer*)
{
    Log("OnAccept/" + std::to_string(controller));
    if (on_accept) {
        on_accept();
    }
    // Read after the hook, so on_accept can still change the answer.
    return accept_answer;
}

bool tsRecordingScreen::OnBack(int controller, qsLocalPlayer*)
{
    Log("OnBack/" + std::to_string(controller));
    if (on_back) {
        on_back();
    }
    return back_answer;
}

bool tsRecordingScreen::OnButtonY(int controller, const FsInputControlState*)
{
    Log("OnButtonY/" + std::to_string(controller));
    return y_answer;
}

bool tsRecordingScreen::OnButtonX(int controller, const FsInputControlState*)
{
    Log("OnButtonX/" + std::to_string(controller));
    return x_answer;
}

void tsRecordingScreen::OnEnter(qcGUIVideoQueue*)
{
    Log("OnEnter");
}

void tsRecordingScreen::OnLeave(qcGUIVideoQueue*)
{
    Log("OnLeave");
}

// All the message-box answers share on_answer and return false, so only the stringized name in the
// log, such as "0:OnMessageBoxKeep", tells them apart.
#define TS_ANSWER(Name)                       \
    bool tsRecordingScreen::Name()            \
    {                                         \
        Log(#Name);                           \
        if (on_answer) {                      \
            on_answer();                      \
        }                                     \
        return false;                         \
    }

TS_ANSWER(OnMessageBoxAccept)
TS_ANSWER(OnMessageBoxOverwrite)
TS_ANSWER(OnMessageBoxContinue)
TS_ANSWER(OnMessageBoxProceed)
TS_ANSWER(OnMessageBoxKeep)
TS_ANSWER(OnMessageBoxDismiss)
TS_ANSWER(OnMessageBoxConfirm)
TS_ANSWER(OnMessageBoxDecline)
